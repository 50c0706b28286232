#pragma once

#include "SongFileImport.h"

#include <Platform/Library/DeckConverter.h>

#include <QFuture>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QThreadPool;

namespace vesperon {

class LibraryStore;

// The control window's import of song files and decks, with the two pieces of
// feedback the window shows: the progress line of the slide area and the
// "가져오기 실패" alert. Song files are copied into the songs folder under a
// free name, decks and folders of slide images become picture songs, a picture
// or video goes on air as the background. Copies and conversions run on a
// pool of this object's own, several at once; their results come back here
// and the library is rescanned after each. While any conversion runs the
// progress line names one that does, and failures wait in line, so none is
// replaced before the operator has read it. Destroying the importer stops
// every conversion (LibreOffice and the PDF page program included) and waits
// for its workers.
// Lives on the main thread.
class SongImporter : public QObject {
    Q_OBJECT

public:
    // Where pages of converted decks go; read when a conversion starts,
    // because the media root can move between two.
    using FolderSource = std::function<QString()>;

    SongImporter(LibraryStore& library, FolderSource slideImagesRoot, DeckConverter converter = DeckConverter(),
                 QObject* parent = nullptr);
    ~SongImporter() override;

    // Present while a conversion runs or for 4 s after one succeeded.
    std::optional<QString> importProgress() const;
    // The oldest failure the operator has not dismissed.
    std::optional<QString> importFailure() const;
    // The alert was closed: the next waiting failure, if any, takes its place.
    void dismissImportFailure();
    int runningConversions() const { return int(m_running.size()); }
    const DeckConverter& converter() const { return *m_converter; }

    // Files chosen in the song list's panel: song files are copied, decks
    // converted, anything else refused with the drop's text. One rescan after
    // the copies, even when nothing was copied.
    void addChosenFiles(const QList<QUrl>& urls);
    // A drop on the song list: only song files and decks are used; a drop
    // with neither is refused.
    void acceptDroppedFiles(const QList<QUrl>& urls);
    // Every file on its own: song files copied, decks converted, pictures and
    // videos handed to `onMediaFile`; the rest left alone.
    void importSongFiles(const QList<QUrl>& urls);
    void copySongFile(const QUrl& url);
    void convertDeck(const QUrl& url);

    // The settings window's import pane, which keeps feedback of its own.
    // `done` runs on the main thread unless `context` is gone by then; the
    // library is rescanned either way, so a conversion carries on when the
    // pane is closed.
    void convertDeckFor(const QUrl& url, QObject* context, std::function<void(const QString& text, bool failed)> done);
    struct CopyCount {
        int copied = 0;
        int nameTaken = 0;
        int failed = 0;
    };
    // Copies each file under its own name; a name already in the songs
    // folder is skipped, never replaced.
    void copyKeepingNames(const QList<QUrl>& urls, QObject* context, std::function<void(CopyCount)> done);

    // A picture, video or audio file handed to the import.
    std::function<void(const QUrl&)> onMediaFile;

    static QString refusalText()
    {
        return QStringLiteral("곡 목록에는 키노트·파워포인트·PDF·pro6·pro7 파일만 넣을 수 있습니다.");
    }
    static constexpr int kResultMs = 4000;

signals:
    void importProgressChanged();
    void importFailureChanged();
    // A copy or conversion finished and the library was asked to rescan.
    void finished();

private:
    struct Running {
        quint64 id;
        QString text;
    };

    // One task for the list, one rescan after it.
    void copyFiles(const QList<QUrl>& urls);
    void addFailure(const QString& text);
    void setFlash(const std::optional<QString>& text);
    void endConversion(quint64 id);
    QFuture<SongFileImport::Conversion> startConversion(const QUrl& url);

    LibraryStore& m_library;
    FolderSource m_slideImagesRoot;
    std::shared_ptr<const DeckConverter> m_converter;
    std::unique_ptr<QThreadPool> m_pool;
    std::stop_source m_stop;
    QList<Running> m_running;
    quint64 m_nextID = 1;
    std::optional<QString> m_flash;
    QTimer m_flashTimer;
    QStringList m_failures;
};

} // namespace vesperon

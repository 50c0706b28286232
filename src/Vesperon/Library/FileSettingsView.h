#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace vesperon {

class LibraryStore;
class SongImporter;

// The settings window's File tab: one deck converted into a picture song, a
// new song from the lyrics on the clipboard, ProPresenter documents and song
// files copied into the songs folder (a name already there is skipped, never
// replaced), and where songs, media, slide images and backups are kept, each
// shown in the file manager on request. Its results show in a status line and
// an orange failure line. The work itself belongs to the SongImporter, which
// outlives the window: a conversion started here carries on when the window
// closes, and the song still lands in the library. Main thread.
class FileSettingsView : public QWidget {
    Q_OBJECT

public:
    FileSettingsView(LibraryStore& library, SongImporter& importer, std::function<void()> onImportLyrics,
                     QWidget* parent = nullptr);

    // The open panels and the file manager; tests replace them.
    std::function<std::optional<QUrl>()> chooseDeck;
    std::function<QList<QUrl>()> chooseSongFiles;
    std::function<void(const QString& path)> reveal;

    const std::optional<QString>& status() const { return m_status; }
    const std::optional<QString>& failure() const { return m_failure; }
    bool isImporting() const { return m_isImporting; }

    void convertDeck();
    void importLyrics();
    void importSongFiles();

    // A folder as the rows show it: the home folder as "~".
    static QString displayPath(const QString& path);
    static QString copiedText(int count)
    {
        return QString::number(count) + QStringLiteral("개를 라이브러리에 넣었습니다");
    }
    static QString skippedText() { return QStringLiteral("이미 있는 이름은 건너뛰었습니다"); }
    static QString copyFailedText(int count)
    {
        return QString::number(count) + QStringLiteral("개는 복사하지 못했습니다");
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showState();
    void showDeckCaption();

    LibraryStore& m_library;
    SongImporter& m_importer;
    std::function<void()> m_onImportLyrics;
    std::optional<QString> m_status;
    std::optional<QString> m_failure;
    bool m_isImporting = false;
    QPushButton* m_chooseDeck = nullptr;
    QLabel* m_deckCaption = nullptr;
    QLabel* m_statusLine = nullptr;
    QLabel* m_failureLine = nullptr;
};

} // namespace vesperon

#pragma once

#include <MediaKit/MediaBin/MediaItem.h>

#include <Platform/Storage/StoreFile.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <MediaKit/MediaBin/MediaRelocation.h>

#include <functional>
#include <optional>

namespace vesperon {

// Title, artist and the operator's note for every audio file the media bin has
// shown, kept in "audio-details.json" in the support folder. details() answers
// at once and reads a file's own tags in the background, once per path;
// `generation` rises each time a read lands, so rows can redraw. Notes are
// saved 0.6 s after the last edit. A file that exists but cannot be read is
// never overwritten in this run. Lives on the main thread; only the tag reads
// run elsewhere.
class AudioDetails : public QObject {
    Q_OBJECT

public:
    struct Details {
        std::optional<QString> title;
        std::optional<QString> artist;
        QString note;
        bool operator==(const Details&) const = default;
    };

    struct TitleAndArtist {
        QString title;
        std::optional<QString> artist;
        bool operator==(const TitleAndArtist&) const = default;
    };

    // Reads a file's title (else `fallbackTitle`) and artist. Called on a pool
    // thread, so it must touch nothing shared.
    using Reader = std::function<TitleAndArtist(const QUrl& url, const QString& fallbackTitle)>;

    static constexpr int saveDelayMs = 600;

    // No file given: "audio-details.json" in the support folder. No reader
    // given: the file's tags. Reads nothing yet.
    explicit AudioDetails(const std::optional<QUrl>& fileURL = std::nullopt, Reader reader = nullptr,
                          QObject* parent = nullptr);
    // Writes a note save that is still waiting, so that no typed note is lost.
    ~AudioDetails() override;

    const QHash<QString, Details>& entries() const { return m_entries; }
    const QSet<QString>& loading() const { return m_loading; }
    quint64 generation() const { return m_generation; }
    bool isUnreadable() const { return m_isUnreadable; }
    const QUrl& fileURL() const { return m_fileURL; }

    void load();
    // The stored details, or the file name as title while nothing is known;
    // starts a tag read when the title is not known and none runs.
    Details details(const MediaItem& item);
    void setNote(const QString& note, const MediaItem& item);

    // Points every stored path the relocation maps at its new place and saves
    // at once. False when the change did not reach the disk (it holds for this run).
    bool relocate(const MediaRelocation& relocation);

    // The file's own title (else the fallback) and artist, through its tags.
    static TitleAndArtist readTitleAndArtist(const QUrl& url, const QString& fallbackTitle);
    static QUrl defaultFileURL();

signals:
    void entriesChanged();
    void loadingChanged();
    void generationChanged();
    void isUnreadableChanged();

private:
    void beginTitleRead(const MediaItem& item);
    void titleReadLanded(const QString& key, const TitleAndArtist& read);
    void scheduleSave();
    bool save();
    void setIsUnreadable(bool unreadable);

    QHash<QString, Details> m_entries;
    QSet<QString> m_loading;
    quint64 m_generation = 0;
    bool m_isUnreadable = false;
    QTimer m_pendingSave;
    QUrl m_fileURL;
    Reader m_reader;
    StoreFile m_file;
};

} // namespace vesperon

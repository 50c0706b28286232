#pragma once

#include <SongKit/Values/MediaCue.h>

#include <Platform/Storage/StoreFile.h>

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include "MediaRelocation.h"

#include <optional>

namespace vesperon {

// How the operator last chose to show each media file (fit, end of a video,
// mute), kept per absolute path in "media-settings.json" in the support folder
// and laid over every cue that goes to the outputs. A file that exists but
// cannot be decoded is never overwritten: the store keeps working in memory
// for the rest of the run. Lives on the main thread.
class MediaSettings : public QObject {
    Q_OBJECT

public:
    struct Entry {
        std::optional<MediaCue::Fit> fit;
        std::optional<MediaCue::EndBehavior> endBehavior;
        std::optional<bool> isMuted;
        bool operator==(const Entry&) const = default;
    };

    // No file given: "media-settings.json" in the support folder. Reads nothing.
    explicit MediaSettings(const std::optional<QUrl>& fileURL = std::nullopt, QObject* parent = nullptr);

    const QHash<QString, Entry>& entries() const { return m_entries; }
    const QUrl& fileURL() const { return m_fileURL; }
    bool isUnreadable() const { return m_file.isUnreadable(); }

    void load();
    std::optional<Entry> entry(const QUrl& url) const;
    void setFit(MediaCue::Fit fit, const QUrl& url);
    void setEndBehavior(MediaCue::EndBehavior behavior, const QUrl& url);
    void setMuted(bool muted, const QUrl& url);
    // The cue with the stored fit, end behaviour and mute laid over it.
    MediaCue apply(const MediaCue& cue) const;

    // Points every stored path the relocation maps at its new place and saves
    // at once. False when the change did not reach the disk (it holds for this run).
    bool relocate(const MediaRelocation& relocation);

    static QUrl defaultFileURL();

signals:
    void entriesChanged();
    void isUnreadableChanged();

private:
    void update(const QUrl& url, const std::function<void(Entry&)>& change);
    bool save() const;

    QHash<QString, Entry> m_entries;
    QUrl m_fileURL;
    StoreFile m_file;
};

} // namespace vesperon

#pragma once

#include <MediaKit/MediaBin/MediaRelocation.h>
#include <MediaKit/MediaBin/MigrationResult.h>

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

class AudioDetails;
class MediaLibrary;
class MediaPlaylists;
class MediaSettings;

// Moves the media folder for the storage tab: one move at a time, never
// while output is live, the files moved off the main thread, then every
// stored path that pointed into the old folder pointed at the new one, and
// the media library reloaded. Reports through one status line. Main thread.
class MediaMove : public QObject {
    Q_OBJECT

public:
    // A store that keeps media paths: its name for the operator and how it follows a move.
    struct Reference {
        QString name;
        std::function<bool(const MediaRelocation&)> relocate;
    };

    MediaMove(MediaLibrary* library, std::function<bool()> hasLiveOutput, QObject* parent = nullptr);

    // The stores that follow the media; the per-file settings, media playlists
    // and audio details are the usual ones.
    void addReference(Reference reference);
    void addReferences(MediaSettings& settings, MediaPlaylists& playlists, AudioDetails& audio);

    // Starts moving into target; the refusal's text when it cannot start.
    std::optional<QString> start(const QUrl& target);
    bool isRunning() const { return m_running; }
    // The line under the location; none hides it.
    const std::optional<QString>& statusText() const { return m_statusText; }

    static QString progressText();
    // None when nothing was carried out and nothing failed (the target already was the media root).
    static std::optional<QString> resultText(const MigrationResult& result);

signals:
    void statusTextChanged();
    void finished();

private:
    void moveFinished(const QString& oldRoot, const MigrationResult& result);
    void setStatusText(const std::optional<QString>& text);

    MediaLibrary* m_library;
    std::function<bool()> m_hasLiveOutput;
    QList<Reference> m_references;
    bool m_running = false;
    std::optional<QString> m_statusText;
};

} // namespace vesperon

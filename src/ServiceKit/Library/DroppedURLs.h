#pragma once

#include <QList>
#include <QMutex>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QObject;

namespace vesperon {

// One dragged item of a drop, which may deliver a file URL later, on a thread
// of its own choosing.
class DroppedItemProvider {
public:
    virtual ~DroppedItemProvider() = default;
    virtual bool canLoadURL() const = 0;
    // Calls `done` exactly once, on any thread: with the URL, or with none when
    // the load failed.
    virtual void loadURL(std::function<void(std::optional<QUrl>)> done) = 0;
};
using DroppedItemProviderPtr = std::shared_ptr<DroppedItemProvider>;

// Gathers the file URLs of one drop into one list on the main thread once
// every item has answered. The song list, the slide grid, the media bin and
// the playlists hand their drops to it the same way. Each collection has its
// own object, so two drops in quick succession are collected apart.
class DroppedURLs {
public:
    // Starts every load and returns at once. `completion` runs at most once,
    // queued on the main thread after the last load, with the local file URLs
    // in the order their loads finished; never when none was loaded, nor once
    // `context` is gone. Main thread.
    static void collect(const QList<DroppedItemProviderPtr>& providers, QObject* context,
                        std::function<void(const QList<QUrl>&)> completion);

    // One provider per URL of a Qt drop; those that are no local file cannot load.
    static QList<DroppedItemProviderPtr> providers(const QMimeData& data);

    // Any thread.
    void append(const QUrl& url);

private:
    QList<QUrl> take();

    QMutex m_lock;
    QList<QUrl> m_urls;
};

} // namespace vesperon

#include "DroppedURLs.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QMutexLocker>
#include <QPointer>

#include <atomic>

namespace vesperon {

namespace {

// A URL that a drop carried in its data: there at once.
class MimeURLProvider : public DroppedItemProvider {
public:
    explicit MimeURLProvider(QUrl url) : m_url(std::move(url)) {}
    bool canLoadURL() const override { return m_url.isLocalFile(); }
    void loadURL(std::function<void(std::optional<QUrl>)> done) override { done(m_url); }

private:
    QUrl m_url;
};

struct Collection {
    DroppedURLs urls;
    // Loads not yet answered, plus one for the start itself, so that loads
    // answering while others are still being started cannot finish early.
    std::atomic<int> pending{1};
    QPointer<QObject> context; // read on the main thread only
    std::function<void(const QList<QUrl>&)> completion;
};

} // namespace

void DroppedURLs::append(const QUrl& url)
{
    const QMutexLocker locker(&m_lock);
    m_urls.append(url);
}

QList<QUrl> DroppedURLs::take()
{
    const QMutexLocker locker(&m_lock);
    return std::exchange(m_urls, {});
}

void DroppedURLs::collect(const QList<DroppedItemProviderPtr>& providers, QObject* context,
                          std::function<void(const QList<QUrl>&)> completion)
{
    auto collection = std::make_shared<Collection>();
    collection->context = context;
    collection->completion = std::move(completion);
    const auto leave = [collection] {
        if (--collection->pending != 0)
            return;
        // qApp lives on: the queued call itself checks on the main thread
        // whether the asker still does.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [collection] {
                if (!collection->context)
                    return;
                const QList<QUrl> urls = collection->urls.take();
                if (!urls.isEmpty())
                    collection->completion(urls);
            },
            Qt::QueuedConnection);
    };
    for (const DroppedItemProviderPtr& provider : providers) {
        if (!provider || !provider->canLoadURL())
            continue;
        ++collection->pending;
        provider->loadURL([collection, leave](std::optional<QUrl> url) {
            if (url && url->isLocalFile())
                collection->urls.append(*url);
            leave();
        });
    }
    leave();
}

QList<DroppedItemProviderPtr> DroppedURLs::providers(const QMimeData& data)
{
    QList<DroppedItemProviderPtr> result;
    for (const QUrl& url : data.urls())
        result.append(std::make_shared<MimeURLProvider>(url));
    return result;
}

} // namespace vesperon

#include "ProcessPools.h"

#include <Platform/Log/Log.h>

#include <QCoreApplication>
#include <QSemaphore>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace vesperon::ProcessPools {
namespace {

struct Entry {
    QThreadPool* pool = nullptr;
    std::chrono::milliseconds endingWait{0};
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
    // Post routines run once per application object; a later one (tests make
    // several) needs the drain registered again.
    bool drainRegistered = false;
};

// Never destroyed, like the pools it lists: drain() may run during exit.
Registry& registry()
{
    static auto* made = new Registry;
    return *made;
}

void drainAtApplicationEnd()
{
    {
        std::lock_guard lock(registry().mutex);
        registry().drainRegistered = false;
    }
    drain();
}

// A pool hands a job to an idle thread before it makes another, so every job
// is held until all have started.
void startEveryThread(QThreadPool& pool)
{
    const int count = pool.maxThreadCount();
    auto started = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i)
        pool.start([started, release] {
            started->release();
            release->acquire();
        });
    started->acquire(count);
    release->release(count);
}

} // namespace

QThreadPool& make(const Options& options)
{
    auto* pool = new QThreadPool;
    pool->setObjectName(QString::fromLatin1(options.name));
    pool->setMaxThreadCount(options.maxThreads);
    pool->setThreadPriority(options.priority);
    pool->setExpiryTimeout(options.threadsUpFront ? -1 : options.expiryMs);
    if (options.threadsUpFront)
        startEveryThread(*pool);
    Registry& list = registry();
    std::lock_guard lock(list.mutex);
    list.entries.push_back({pool, options.endingWait});
    // Registered even before the application object exists: Qt runs the
    // routine when the next one goes.
    if (!list.drainRegistered) {
        qAddPostRoutine(drainAtApplicationEnd);
        list.drainRegistered = true;
    }
    return *pool;
}

QThreadPool& background()
{
    static QThreadPool& pool =
        make({.name = "vesperon.background", .maxThreads = std::max(2, QThread::idealThreadCount())});
    return pool;
}

void drain()
{
    std::vector<Entry> entries;
    {
        std::lock_guard lock(registry().mutex);
        entries = registry().entries;
    }
    for (const Entry& entry : entries) {
        entry.pool->clear();
        if (!entry.pool->waitForDone(int(entry.endingWait.count())))
            qCWarning(lcPlatform) << "pool" << entry.pool->objectName()
                                  << "still busy at the end; its job is left behind";
    }
}

} // namespace vesperon::ProcessPools

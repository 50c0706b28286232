#include "SongReading.h"

#include <MediaKit/Playback/FutureHandoff.h>
#include <Platform/Core/Error.h>
#include <Platform/Processes/ProcessPools.h>
#include <SongKit/Authoring/SongLoader.h>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace vesperon {

namespace {

QThreadPool* readPool()
{
    // Never destroyed: a read stuck on a hung file system must not hold up the
    // end of the process. One thread: an open overtaken by a later one is
    // simply read and dropped.
    static QThreadPool& shared = ProcessPools::make({.name = "SongRead", .maxThreads = 1});
    return &shared;
}

} // namespace

SongReading::SongReading()
    : m_reader([](const QUrl& url) { return QtConcurrent::run(readPool(), [url] { return readNow(url); }); })
{
}

SongReading::SongRead SongReading::readNow(const QUrl& url)
{
    SongRead read;
    try {
        read.song = SongLoader::load(url);
    } catch (const Error& error) {
        read.failure = error.description();
        read.detail = QString::fromUtf8(error.what());
    }
    return read;
}

void SongReading::read(const LibraryItemPtr& item, QObject* context,
                       std::function<void(const std::optional<SongRead>& read)> done)
{
    const quint64 request = ++m_request;
    whenFinished(context, m_reader(item->info.url), [this, request, done = std::move(done)](const SongRead& read) {
        done(request == m_request ? std::optional<SongRead>(read) : std::nullopt);
    });
}

} // namespace vesperon

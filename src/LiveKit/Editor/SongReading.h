#pragma once

#include <SongKit/Model/LibraryItem.h>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

// Reads song files for the open song off the main thread, the latest request
// winning: a read overtaken by a later one (or by an open that needed no
// read) is dropped when it ends, and its handler is never called. Reads run
// one at a time on a pool of their own that is never drained, so a read stuck
// on a hung file system cannot hold up the end of the program.
// Lives on the main thread; the reads themselves run on the pool.
class SongReading {
public:
    // What a worker read from a song file: the song, or the reader's Korean
    // description of why not (and its detail for the log).
    struct SongRead {
        SongPtr song;
        QString failure;
        QString detail;
    };
    // Starts reading a song file off the main thread. Tests hold reads back
    // and finish them in the order they choose.
    using Reader = std::function<QFuture<SongRead>(const QUrl& url)>;

    SongReading();

    void setReader(Reader reader) { m_reader = std::move(reader); }
    // Reads the item's file and hands the result to `done` on the main
    // thread, through the event loop — none when a later request came
    // meanwhile — unless `context` went away.
    void read(const LibraryItemPtr& item, QObject* context,
              std::function<void(const std::optional<SongRead>& read)> done);
    // A request that reads nothing overtakes every read still running.
    void overtake() { ++m_request; }

    // Reads the file on the calling thread: the song, or the reader's error.
    static SongRead readNow(const QUrl& url);

private:
    Reader m_reader;
    // Counts requests; a read's result applies only while it is the latest.
    quint64 m_request = 0;
};

} // namespace vesperon

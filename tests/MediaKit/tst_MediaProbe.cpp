// Reading the size, format, duration, frame rate and rotation of media files,
// from files the test writes: pictures through Qt, videos muxed here with
// libavformat; and the song layer asking through the installed probe. Hostile
// files (playlists named like videos, FIFOs) answer as unplayable, in time,
// opening nothing else and holding no thread of Qt's global pool.
#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/Probe/MediaProbe.h>

#include <SongKit/Values/MediaCue.h>
#include <SongKit/Values/MediaProbing.h>
#include <SongKit/ProPresenter/Pro6Document.h>

#include <Platform/Processes/ProcessPools.h>
#include <Platform/Processes/ThreadPriority.h>

#include <Support/FixedMediaProber.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

using namespace vesperon;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(MediaFacts)

namespace {

// A short MPEG-4 video of grey frames, encoded and muxed as a real writer
// would (the container follows the extension), optionally with a display
// matrix that turns it clockwise.
bool writeVideo(const QString& path, int width, int height, int fps, int frames, double clockwise = 0)
{
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, name.constData()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    AVStream* stream = avformat_new_stream(out, nullptr);
    bool ok = encoder && frame && packet && stream;
    if (ok) {
        encoder->width = width;
        encoder->height = height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->time_base = AVRational{1, fps};
        encoder->framerate = AVRational{fps, 1};
        encoder->gop_size = 10;
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    }
    if (ok) {
        stream->time_base = encoder->time_base;
        stream->avg_frame_rate = encoder->framerate;
        if (clockwise != 0) {
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            av_display_rotation_set(matrix, clockwise);
        }
        frame->format = encoder->pix_fmt;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0 && avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(out, nullptr) >= 0;
    }
    const auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(out, packet) < 0)
                return false;
        }
        return true;
    };
    for (int i = 0; ok && i < frames; ++i) {
        ok = av_frame_make_writable(frame) >= 0;
        for (int plane = 0; ok && plane < 3; ++plane)
            memset(frame->data[plane], 128, size_t(frame->linesize[plane]) * (plane ? height / 2 : height));
        frame->pts = i;
        ok = ok && avcodec_send_frame(encoder, frame) >= 0 && drain();
    }
    ok = ok && avcodec_send_frame(encoder, nullptr) >= 0 && drain() && av_write_trailer(out) >= 0;
    if (out->pb)
        avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(out);
    return ok;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

MediaFacts facts(std::optional<QSize> size, const QString& format, std::optional<double> duration, double frameRate)
{
    MediaFacts made;
    made.pixelSize = size;
    made.format = format;
    made.durationSeconds = duration;
    made.frameRate = frameRate;
    return made;
}

// A live HLS playlist: no end mark, so a reader that follows it waits for more
// segments for ever. 49 bytes, named like a video.
const QByteArray neverEndingPlaylist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nab.ts\n";

// Far beyond the probe's own time limit: a probe that has not answered by then
// never will.
constexpr auto answerBound = 30s;

using Answer = std::pair<MediaFacts, std::optional<double>>;

// Both probes of a file, on a thread of their own that the test can leave
// behind when they never answer (a std::async future would wait for it).
std::shared_future<Answer> probeAside(const QString& path)
{
    auto promise = std::make_shared<std::promise<Answer>>();
    std::shared_future<Answer> answer = promise->get_future().share();
    std::thread([promise, url = QUrl::fromLocalFile(path)] {
        MediaFacts facts = MediaProbe::probe(url);
        promise->set_value(Answer(std::move(facts), MediaProbe::duration(url)));
    }).detach();
    return answer;
}

bool makeFifo(const QString& path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Watches a folder for files being opened, and a FIFO for a reader: opening
// it for writing without blocking succeeds only while a reader has it open,
// and closing it again lets that reader's read end.
class OpenWatch {
public:
    OpenWatch(const QString& folder, const QString& fifo) : m_fifo(QFile::encodeName(fifo))
    {
        m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_watch >= 0)
            inotify_add_watch(m_watch, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_watch >= 0)
            close(m_watch);
    }
    bool isWatching() const { return m_watch >= 0; }

    // The names of the folder's files opened since the last call, and the
    // FIFO's name when a reader had it open.
    QStringList opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        while ((length = read(m_watch, buffer, sizeof buffer)) > 0) {
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if ((event->mask & IN_OPEN) && event->len > 0)
                    names << QFile::decodeName(event->name);
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        if (!m_fifo.isEmpty()) {
            const int writer = open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                names << QFileInfo(QFile::decodeName(m_fifo)).fileName();
                close(writer);
            }
        }
        return names;
    }

private:
    int m_watch = -1;
    QByteArray m_fifo;
};

Pro6Document oneSlideDocument()
{
    return Pro6Document("<RVPresentationDocument><array rvXMLIvarName=\"groups\"><RVSlideGrouping uuid=\"G\">"
                        "<array rvXMLIvarName=\"slides\"><RVDisplaySlide UUID=\"S\"><array "
                        "rvXMLIvarName=\"displayElements\"/></RVDisplaySlide></array></RVSlideGrouping></array>"
                        "</RVPresentationDocument>",
                        std::nullopt);
}

// The media element of the slide's background cue.
XMLElement backgroundElement(const Pro6Slide& slide)
{
    for (const XMLElement& child : slide.xml().childElements()) {
        if (child.attribute("rvXMLIvarName") == std::optional(QStringLiteral("backgroundMediaCue")))
            return child.childElements().value(0);
    }
    return XMLElement();
}

} // namespace

class tst_MediaProbe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("qtFormat");
        QTest::addColumn<QString>("format");
        QTest::newRow("png") << "still.png" << QByteArray("PNG") << "PNG image";
        QTest::newRow("jpeg, upper-case extension") << "photo.JPG" << QByteArray("JPEG") << "JPEG image";
        QTest::newRow("bmp: named by its extension") << "scan.bmp" << QByteArray("BMP") << "BMP image";
    }
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, qtFormat);
        QFETCH(QString, format);
        QTemporaryDir dir;
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QVERIFY(image.save(dir.filePath(name), qtFormat.constData()));
        const QUrl url = QUrl::fromLocalFile(dir.filePath(name));
        QCOMPARE(MediaProbe::probe(url), facts(QSize(64, 48), format, std::nullopt, 30));
        // A picture has no playing time; its file is not even read for one.
        QCOMPARE(MediaProbe::duration(url), std::nullopt);
    }

    void videos_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("clockwise");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("format");
        QTest::newRow("landscape") << "clip.mp4" << 0.0 << QSize(320, 240) << 0 << "'mp4v'";
        QTest::newRow("portrait: turned a quarter") << "clip.mp4" << 90.0 << QSize(240, 320) << 90 << "'mp4v'";
        QTest::newRow("upside down") << "clip.mp4" << 180.0 << QSize(320, 240) << 180 << "'mp4v'";
        QTest::newRow("turned three quarters") << "clip.mov" << 270.0 << QSize(240, 320) << 270 << "'mp4v'";
        QTest::newRow("Matroska: the QuickTime code of its codec")
            << "clip.mkv" << 0.0 << QSize(320, 240) << 0 << "'mp4v'";
        QTest::newRow("AVI: the container's own code") << "clip.avi" << 0.0 << QSize(320, 240) << 0 << "'FMP4'";
    }
    void videos()
    {
        QFETCH(QString, name);
        QFETCH(double, clockwise);
        QFETCH(QSize, size);
        QFETCH(int, rotation);
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeVideo(path, 320, 240, 25, 50, clockwise));
        const QUrl url = QUrl::fromLocalFile(path);
        const MediaFacts probed = MediaProbe::probe(url);
        QCOMPARE(probed.pixelSize, std::optional(size));
        QCOMPARE(probed.rotationDegrees, rotation);
        QCOMPARE(probed.format, format);
        QVERIFY(probed.durationSeconds);
        QVERIFY2(std::abs(*probed.durationSeconds - 2.0) < 0.05, qPrintable(QString::number(*probed.durationSeconds)));
        QCOMPARE(probed.frameRate, 25.0);
        // The duration alone reads less of the file but gives the same length.
        const std::optional<double> duration = MediaProbe::duration(url);
        QVERIFY(duration);
        QVERIFY2(std::abs(*duration - *probed.durationSeconds) < 1e-9, qPrintable(QString::number(*duration)));
    }

    // Durations are asked from worker threads, with no event loop anywhere.
    void durationsFromWorkerThreads()
    {
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (int seconds : {1, 2, 3, 4}) {
            const QString path = dir.filePath(QStringLiteral("clip%1.mp4").arg(seconds));
            QVERIFY(writeVideo(path, 64, 48, 10, seconds * 10));
            urls << QUrl::fromLocalFile(path);
        }
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        const QList<std::optional<double>> durations =
            QtConcurrent::blockingMapped(&pool, urls, [](const QUrl& url) { return MediaProbe::duration(url); });
        QCOMPARE(durations.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QVERIFY(durations[i]);
            QVERIFY2(std::abs(*durations[i] - (i + 1)) < 0.05, qPrintable(QString::number(*durations[i])));
        }
    }

    // Nothing readable gives the fallbacks the slide records: no size, no
    // format, no duration, 30 frames per second.
    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("video that is text") << "broken.mp4" << QByteArray("not a video at all");
        QTest::newRow("picture that is text") << "broken.png" << QByteArray("not a picture");
        QTest::newRow("empty video") << "empty.mov" << QByteArray();
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        writeBytes(dir.filePath(name), bytes);
        const QUrl url = QUrl::fromLocalFile(dir.filePath(name));
        QCOMPARE(MediaProbe::probe(url), MediaFacts());
        QCOMPARE(MediaProbe::duration(url), std::nullopt);
    }

    void missingFileAndRemoteURL()
    {
        QTemporaryDir dir;
        const QUrl gone = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.mp4")));
        const QUrl remote(QStringLiteral("http://127.0.0.1:9/clip.mp4"));
        QCOMPARE(MediaProbe::probe(gone), MediaFacts());
        QCOMPARE(MediaProbe::probe(remote), MediaFacts());
        QCOMPARE(MediaProbe::duration(gone), std::nullopt);
        QCOMPARE(MediaProbe::duration(remote), std::nullopt);
        // A folder named like a video is no video.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.mp4")));
        QCOMPARE(MediaProbe::probe(QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder.mp4")))), MediaFacts());
    }

    // A file that is a playlist must not make the probe reach the network.
    void playlistDoesNotReachTheNetwork()
    {
        // A listening socket on a free local port, polled without blocking.
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(listen(listener, 4) == 0);
        QVERIFY(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.m3u8"));
        writeBytes(path, QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:%1/a.ts\n"
                                        "#EXT-X-ENDLIST\n")
                             .arg(ntohs(address.sin_port))
                             .toUtf8());
        auto probed = std::async(std::launch::async, [&] {
            return std::pair(MediaProbe::probe(QUrl::fromLocalFile(path)),
                             MediaProbe::duration(QUrl::fromLocalFile(path)));
        });
        bool contacted = false;
        // Hang up on any caller, so that a probe that did connect still returns.
        while (probed.wait_for(10ms) != std::future_status::ready) {
            const int caller = accept(listener, nullptr, nullptr);
            if (caller >= 0) {
                contacted = true;
                close(caller);
            }
        }
        const int late = accept(listener, nullptr, nullptr);
        if (late >= 0) {
            contacted = true;
            close(late);
        }
        close(listener);
        QVERIFY(!contacted);
        const auto [read, duration] = probed.get();
        QVERIFY(!read.pixelSize);
        QVERIFY(!duration);
    }

    // A file named like a video that is really a playlist or a FIFO reads as
    // no playable file, and the probe answers instead of waiting on it.
    void hostileFilesAnswerAsUnplayable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fifo");
        QTest::newRow("never-ending HLS playlist named .mp4") << "live.mp4" << neverEndingPlaylist << false;
        QTest::newRow("never-ending HLS playlist named .mov") << "live.mov" << neverEndingPlaylist << false;
        QTest::newRow("FIFO named .mp4") << "pipe.mp4" << QByteArray() << true;
    }
    void hostileFilesAnswerAsUnplayable()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (fifo)
            QVERIFY(makeFifo(path));
        else
            writeBytes(path, bytes);
        QCOMPARE(neverEndingPlaylist.size(), 49);
        const std::shared_future<Answer> answer = probeAside(path);
        QVERIFY2(answer.wait_for(answerBound) == std::future_status::ready, "the probe did not answer");
        QCOMPARE(answer.get().first, MediaFacts());
        QCOMPARE(answer.get().second, std::nullopt);
    }

    // A playlist (concat or HLS) named like a video may name other local
    // files, a real video or a FIFO beside it: none of them is opened.
    void playlistsOpenNoOtherFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("concat list naming a video")
            << "list.mp4" << QByteArray("ffconcat version 1.0\nfile 'clip.mp4'\n");
        QTest::newRow("concat list naming a FIFO")
            << "list.mp4" << QByteArray("ffconcat version 1.0\nfile 'pipe.mp4'\n");
        QTest::newRow("HLS list naming a video")
            << "list.mp4" << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nclip.mp4\n#EXT-X-ENDLIST\n");
        QTest::newRow("HLS list naming a FIFO")
            << "list.mkv" << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\npipe.mp4\n#EXT-X-ENDLIST\n");
    }
    void playlistsOpenNoOtherFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, list);
        QTemporaryDir dir;
        QVERIFY(writeVideo(dir.filePath(QStringLiteral("clip.mp4")), 64, 48, 10, 20));
        QVERIFY(makeFifo(dir.filePath(QStringLiteral("pipe.mp4"))));
        const QString path = dir.filePath(name);
        writeBytes(path, list);
        OpenWatch watch(dir.path(), dir.filePath(QStringLiteral("pipe.mp4")));
        QVERIFY(watch.isWatching());

        const std::shared_future<Answer> answer = probeAside(path);
        QStringList opened;
        const auto until = std::chrono::steady_clock::now() + answerBound;
        while (answer.wait_for(10ms) != std::future_status::ready && std::chrono::steady_clock::now() < until)
            opened << watch.opened();
        opened << watch.opened();
        opened.removeAll(name);
        QCOMPARE(opened, QStringList());
        QVERIFY2(answer.wait_for(0s) == std::future_status::ready, "the probe did not answer");
        QCOMPARE(answer.get().first, MediaFacts());
        QCOMPARE(answer.get().second, std::nullopt);
    }

    // Background probes run on the probe's own pool, never on Qt's global
    // pool and never on the main thread, even when the main thread waits for
    // one that has not started yet (QtConcurrent would run it right there).
    void backgroundWorkRunsOnTheProbesOwnPool()
    {
        QVERIFY(MediaProbe::pool() != QThreadPool::globalInstance());
        QSemaphore release;
        QSemaphore started;
        const int threads = MediaProbe::pool()->maxThreadCount();
        QList<QFuture<void>> holding;
        for (int i = 0; i < threads; ++i) {
            holding << MediaProbe::run([&] {
                started.release();
                release.acquire();
            });
        }
        QVERIFY(started.tryAcquire(threads, 10000));
        // Every thread of the pool is busy: this one is queued when it is waited for.
        QFuture<QThread*> queued = MediaProbe::run([] { return QThread::currentThread(); });
        std::thread([&release, threads] {
            std::this_thread::sleep_for(100ms);
            release.release(threads);
        }).detach();
        QThread* const ranOn = queued.result();
        QVERIFY(ranOn != QThread::currentThread());
        for (QFuture<void>& future : holding)
            future.waitForFinished();
    }

    // A probe job runs below the GUI thread's priority, however many the
    // pool's threads; the program's shared pool, which runs every other kind
    // of job, is left as the GUI thread has it.
    void probesGiveWayAndLeaveTheSharedPoolAlone()
    {
        const auto nice = [] {
            errno = 0;
            const int value = getpriority(PRIO_PROCESS, id_t(gettid()));
            return errno == 0 ? value : -100;
        };
        const int guiNice = nice();
        if (guiNice >= ThreadPriority::kBackgroundNice)
            QSKIP("the test already runs at the background's nice value");
        const int threads = MediaProbe::pool()->maxThreadCount();
        QSemaphore started;
        QSemaphore release;
        QList<QFuture<int>> probes;
        // Held until all have started, so that every thread of the pool answers.
        for (int i = 0; i < threads; ++i)
            probes << MediaProbe::run([&started, &release, nice] {
                started.release();
                release.acquire();
                return nice();
            });
        QVERIFY(started.tryAcquire(threads, 10000));
        release.release(threads);
        for (QFuture<int>& probe : probes)
            QCOMPARE(probe.result(), ThreadPriority::kBackgroundNice);
        for (int i = 0; i < 2 * threads; ++i)
            QCOMPARE(QtConcurrent::run(&ProcessPools::background(), nice).result(), guiNice);
        QCOMPARE(nice(), guiNice);
    }

    // Media durations asked in the background, eight hostile files at once,
    // leave Qt's global pool free: drawing waits on that pool.
    void hostileProbesLeaveTheGlobalPoolFree()
    {
        QTemporaryDir dir;
        QList<QFuture<std::optional<double>>> durations;
        const int globalThreads = std::max(8, QThreadPool::globalInstance()->maxThreadCount());
        for (int i = 0; i < globalThreads; ++i) {
            const QString path = dir.filePath(QStringLiteral("live%1.mp4").arg(i));
            writeBytes(path, neverEndingPlaylist);
            const std::optional<MediaItem> item = MediaItem::make(QUrl::fromLocalFile(path));
            QVERIFY(item);
            durations << item->duration();
        }
        std::promise<void> ran;
        std::future<void> running = ran.get_future();
        QVERIFY(QThreadPool::globalInstance()->tryStart([&ran] { ran.set_value(); }));
        QVERIFY(running.wait_for(answerBound) == std::future_status::ready);
        for (QFuture<std::optional<double>>& duration : durations) {
            QTRY_VERIFY_WITH_TIMEOUT(duration.isFinished(), int(std::chrono::milliseconds(answerBound).count()));
            QCOMPARE(duration.result(), std::nullopt);
        }
    }

    // The song layer asks whichever prober is installed: once this probe is,
    // a slide's new background records what the video says of itself.
    void slideBackgroundsAskTheInstalledProbe()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Loop.mp4"));
        QVERIFY(writeVideo(path, 320, 240, 25, 75, 90));
        MediaProbe::install();
        QCOMPARE(MediaProbing::installed(), MediaProbe::prober());
        Pro6Document document = oneSlideDocument();
        Pro6Slide slide = document.slides().first();
        slide.setBackground(MediaCue::background(QUrl::fromLocalFile(path)));
        const XMLElement media = backgroundElement(slide);
        QCOMPARE(media.name(), QStringLiteral("RVVideoElement"));
        QCOMPARE(media.attribute("naturalSize"), std::optional(QStringLiteral("{240, 320}")));
        QCOMPARE(media.attribute("format"), std::optional(QStringLiteral("'mp4v'")));
        QCOMPARE(media.attribute("frameRate"), std::optional(QStringLiteral("25.000000")));
        QCOMPARE(media.attribute("endPoint"), std::optional(QStringLiteral("3000")));
        MediaProbing::install(nullptr);
    }

    // Without a prober, or with one that knows nothing, a background takes
    // the fallbacks; a prober's facts are written as they come.
    void slideBackgroundsTakeWhatTheProberSays_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<MediaFacts>("answer");
        QTest::addColumn<QString>("naturalSize");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("endPoint");
        QTest::addColumn<QString>("frameRate");
        QTest::newRow("none installed") << false << MediaFacts() << "{1920, 1080}"
                                        << ""
                                        << "0"
                                        << "30.000000";
        QTest::newRow("nothing known") << true << MediaFacts() << "{1920, 1080}"
                                       << ""
                                       << "0"
                                       << "30.000000";
        QTest::newRow("everything known") << true << facts(QSize(1280, 720), "'avc1'", 12.3456, 29.97) << "{1280, 720}"
                                          << "'avc1'"
                                          << "12345"
                                          << "29.970000";
    }
    void slideBackgroundsTakeWhatTheProberSays()
    {
        QFETCH(bool, installed);
        QFETCH(MediaFacts, answer);
        QFETCH(QString, naturalSize);
        QFETCH(QString, format);
        QFETCH(QString, endPoint);
        QFETCH(QString, frameRate);
        const auto prober = std::make_shared<test::FixedMediaProber>(answer);
        MediaProbing::install(installed ? prober : nullptr);
        Pro6Document document = oneSlideDocument();
        Pro6Slide slide = document.slides().first();
        slide.setBackground(MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/nowhere/Loop.mov"))));
        MediaProbing::install(nullptr);
        const XMLElement media = backgroundElement(slide);
        QCOMPARE(prober->asked(), installed ? 1 : 0);
        QCOMPARE(media.attribute("naturalSize"), std::optional(naturalSize));
        QCOMPARE(media.attribute("format"), std::optional(format));
        QCOMPARE(media.attribute("endPoint"), std::optional(endPoint));
        QCOMPARE(media.attribute("outPoint"), std::optional(endPoint));
        QCOMPARE(media.attribute("frameRate"), std::optional(frameRate));
    }
};

QTEST_GUILESS_MAIN(tst_MediaProbe)
#include "tst_MediaProbe.moc"

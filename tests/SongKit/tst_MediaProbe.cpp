// Reading the size, format, duration and frame rate of media files placed on
// slides, from files the test writes: pictures through Qt, videos muxed here
// with libavformat.
#include <SongKit/MediaProbe.h>

#include <Support/TestFiles.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

using namespace vesperon;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(MediaProbe::Result)

namespace {

// A short MPEG-4 video of grey frames, encoded and muxed as a real writer
// would, optionally with a display matrix that turns it.
bool writeVideo(const QString& path, int width, int height, int fps, int frames, double rotation = 0)
{
    // The libav functions take a plain C string, so the path is converted to the encoding the file
    // system uses.
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* out = nullptr;
    // The container format is guessed from the file extension, so the path has to end in something
    // like .mp4. Nothing else is allocated yet, which is why this failure can return directly.
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, name.constData()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    AVStream* stream = avformat_new_stream(out, nullptr);
    // From here on a failure only clears ok. The later steps are then skipped and control still
    // reaches the cleanup at the end.
    bool ok = encoder && frame && packet && stream;
    if (ok) {
        encoder->width = width;
        encoder->height = height;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick lasts one frame, so the frame number can serve as the timestamp: at 25 fps,
        // frame 50 would start at 2 seconds.
        encoder->time_base = AVRational{1, fps};
        encoder->framerate = AVRational{fps, 1};
        encoder->gop_size = 10;
        // MP4 keeps the codec's setup data in the file header instead of in the stream. The flag
        // must be set before the encoder is opened, and the parameters are copied after that, when
        // the setup data exists.
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    }
    if (ok) {
        // This is only a request. Writing the header may replace it with a time base the muxer
        // prefers, which is why drain rescales.
        stream->time_base = encoder->time_base;
        stream->avg_frame_rate = encoder->framerate;
        if (rotation != 0) {
            // The display matrix is nine 32-bit integers. It has to be attached before the header
            // is written, because the header stores it; the frames themselves are not turned.
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            av_display_rotation_set(matrix, rotation);
        }
        frame->format = encoder->pix_fmt;
        frame->width = width;
        frame->height = height;
        // The buffer is sized from the format, width and height set just above, and the file must
        // be open before the header can go into it.
        ok = av_frame_get_buffer(frame, 0) >= 0 && avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(out, nullptr) >= 0;
    }
    const auto drain = [&] {
        // A negative result ends the loop normally: the encoder wants more input or, after the
        // flush, has nothing left. Only a failed write makes drain return false.
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            // With a stream time base of 1/12800, for example, timestamp 1 at 1/25 becomes 512.
            // Without this the clip would play at the wrong speed.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // can be used for the next round.
            if (av_interleaved_write_frame(out, packet) < 0)
                return false;
        }
        return true;
    };
    for (int i = 0; ok && i < frames; ++i) {
        // The encoder may still hold the buffer of the previous frame; in that case this gives the
        // frame a copy of its own before it is overwritten.
        ok = av_frame_make_writable(frame) >= 0;
        // The first plane holds brightness and the other two colour at half the height, so 240
        // rows are followed by 120 and 120. The value 128 is mid grey in the first and neutral in
        // the others.
        for (int plane = 0; ok && plane < 3; ++plane)
            memset(frame->data[plane], 128, size_t(frame->linesize[plane]) * (plane ? height / 2 : height));
        frame->pts = i;
        ok = ok && avcodec_send_frame(encoder, frame) >= 0 && drain();
    }
    // A null frame tells the encoder to hand over what it still holds. The trailer comes last,
    // since it completes the index a reader needs to open the MP4.
    ok = ok && avcodec_send_frame(encoder, nullptr) >= 0 && drain() && av_write_trailer(out) >= 0;
    // pb is set only if the file was opened. The free functions below accept null, so a
    // half-finished setup is released the same way, and the stream goes with its format context.
    if (out->pb)
        avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(out);
    return ok;
}

// A braced list written directly inside QCOMPARE would be cut at its commas by the preprocessor; a
// call in parentheses is not.
MediaProbe::Result result(std::optional<QSize> size, const QString& format, std::optional<double> duration,
                          double frameRate)
{
    return MediaProbe::Result{size, format, duration, frameRate};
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
        // Stills have no duration, and their frame rate is the fallback of 30.
        QCOMPARE(MediaProbe::probe(QUrl::fromLocalFile(dir.filePath(name))),
                 result(QSize(64, 48), format, std::nullopt, 30));
    }

    void videos_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QSize>("size");
        QTest::newRow("landscape") << 0.0 << QSize(320, 240);
        // The clip is encoded as 320 by 240 in each row. The probe must report the size as shown,
        // so a quarter turn swaps the sides and a half turn does not.
        QTest::newRow("portrait: turned a quarter") << 90.0 << QSize(240, 320);
        QTest::newRow("upside down") << 180.0 << QSize(320, 240);
    }
    void videos()
    {
        QFETCH(double, rotation);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(writeVideo(path, 320, 240, 25, 50, rotation));
        const MediaProbe::Result probed = MediaProbe::probe(QUrl::fromLocalFile(path));
        QCOMPARE(probed.pixelSize, std::optional(size));
        QCOMPARE(probed.format, QStringLiteral("'mp4v'"));
        // Checked before it is dereferenced below; a failed QVERIFY leaves the function.
        QVERIFY(probed.durationSeconds);
        // 50 frames at 25 fps last 2 seconds. The tolerance is slightly more than one frame of
        // 0.04 seconds.
        QVERIFY2(std::abs(*probed.durationSeconds - 2.0) < 0.05, qPrintable(QString::number(*probed.durationSeconds)));
        QCOMPARE(probed.frameRate, 25.0);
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
        QVERIFY(test::writeFile(dir.filePath(name), bytes));
        QCOMPARE(MediaProbe::probe(QUrl::fromLocalFile(dir.filePath(name))), MediaProbe::Result());
    }

    void missingFileAndRemoteURL()
    {
        QTemporaryDir dir;
        QCOMPARE(MediaProbe::probe(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.mp4")))),
                 MediaProbe::Result());
        QCOMPARE(MediaProbe::probe(QUrl(QStringLiteral("http://127.0.0.1:9/clip.mp4"))), MediaProbe::Result());
    }

    // A file that is a playlist must not make the probe reach the network.
    void playlistDoesNotReachTheNetwork()
    {
        // A listening socket on a free local port, polled without blocking.
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays zero from the initialization, which asks the system for any free one.
        // Binding to loopback keeps the listener off outside interfaces.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        // Listening starts before the probe, so the system completes and queues a connection even
        // while no accept() is running.
        QVERIFY(listen(listener, 4) == 0);
        // Fills in the port that was actually assigned; the playlist needs it for its segment
        // address.
        QVERIFY(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.m3u8"));
        QVERIFY(test::writeFile(path, QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
                                                     "http://127.0.0.1:%1/a.ts\n#EXT-X-ENDLIST\n")
                                          .arg(ntohs(address.sin_port))
                                          .toUtf8()));
        // The probe runs on its own thread so that this one can answer callers meanwhile. The
        // lambda borrows path, which outlives it because the loop below waits for the result.
        auto probed = std::async(std::launch::async, [&] { return MediaProbe::probe(QUrl::fromLocalFile(path)); });
        bool contacted = false;
        // Hang up on any caller, so that a probe that did connect still returns.
        while (probed.wait_for(10ms) != std::future_status::ready) {
            // The socket does not block, so this returns -1 at once when nobody is waiting. The 10
            // ms wait sets the pace of the loop.
            const int caller = accept(listener, nullptr, nullptr);
            if (caller >= 0) {
                contacted = true;
                close(caller);
            }
        }
        // A connection may have been queued after the last accept() and before the probe finished;
        // this last look catches it.
        const int late = accept(listener, nullptr, nullptr);
        if (late >= 0) {
            contacted = true;
            close(late);
        }
        // Closed ahead of the checks, because a failing QVERIFY returns at once and would leave
        // the socket open.
        close(listener);
        QVERIFY(!contacted);
        QVERIFY(!probed.get().pixelSize);
    }
};

QTEST_GUILESS_MAIN(tst_MediaProbe)
#include "tst_MediaProbe.moc"

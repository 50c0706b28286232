// Decoding for background work runs below the GUI thread, and never leaves
// the output's decoding lowered: GLib's shared streaming threads are made at
// the GUI thread's priority even when a lowered thread plays first, and a
// background player's tasks run on threads that end with it.
#include <MediaKit/Playback/PlayerSource.h>
#include <MediaKit/Playback/StreamingThreads.h>

#include <QDir>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVideoSink>

#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using namespace vesperon;

namespace {

constexpr int kLoweredNice = 5;

int niceOf(int tid)
{
    return getpriority(PRIO_PROCESS, id_t(tid));
}

QString threadName(int tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().trimmed()) : QString();
}

// Nanoseconds the thread has run so far (the kernel's scheduler statistics).
qint64 runNs(int tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toLongLong();
}

QList<int> threadIds()
{
    QList<int> ids;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks)
        ids.append(task.toInt());
    return ids;
}

// The threads that ran meanwhile, with their nice values: the ones doing the
// playing (idle helpers a library starts on first use do not count).
QMap<int, int> busyThreads(int windowMs)
{
    QMap<int, qint64> before;
    for (const int tid : threadIds())
        before.insert(tid, runNs(tid));
    QTest::qWait(windowMs);
    QMap<int, int> busy;
    for (const int tid : threadIds()) {
        errno = 0;
        const int nice = niceOf(tid);
        if (errno == 0 && runNs(tid) > before.value(tid, 0))
            busy.insert(tid, nice);
    }
    return busy;
}

// A player on a thread of its own, like the grab thread's: made, played and
// destroyed there.
class PlayerThread {
public:
    explicit PlayerThread(bool lowered)
    {
        m_thread.start();
        m_home.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_home,
            [this, lowered] {
                m_tid = int(gettid());
                if (lowered)
                    setpriority(PRIO_PROCESS, id_t(m_tid), kLoweredNice);
            },
            Qt::BlockingQueuedConnection);
    }
    ~PlayerThread()
    {
        stop();
        m_thread.quit();
        m_thread.wait();
    }

    void play(const QUrl& url, PlayerSource::Work work)
    {
        QMetaObject::invokeMethod(
            &m_home,
            [this, url, work] {
                m_sink = std::make_unique<QVideoSink>();
                m_player = std::make_unique<QMediaPlayer>();
                m_player->setVideoSink(m_sink.get());
                QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
                                 [this] { m_frames.fetchAndAddRelaxed(1); });
                PlayerSource::set(*m_player, url, work);
                m_player->setLoops(QMediaPlayer::Infinite);
                m_player->play();
            },
            Qt::BlockingQueuedConnection);
    }
    void stop()
    {
        QMetaObject::invokeMethod(
            &m_home,
            [this] {
                if (m_player)
                    m_player->stop();
                m_player.reset();
                m_sink.reset();
            },
            Qt::BlockingQueuedConnection);
    }
    int tid() const { return m_tid; }
    int frames() const { return m_frames.loadRelaxed(); }

private:
    QThread m_thread;
    QObject m_home;
    int m_tid = 0;
    QAtomicInt m_frames;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QMediaPlayer> m_player;
};

} // namespace

class TestStreamingThreads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void backgroundDecodingIsLoweredAndOutputDecodingIsNot();

private:
    QTemporaryDir m_dir;
    QUrl m_clip;
};

void TestStreamingThreads::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("clip.webm"));
    const int result = QProcess::execute(
        QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=60"), QStringLiteral("!"),
         QStringLiteral("video/x-raw,width=320,height=180,framerate=30/1"), QStringLiteral("!"),
         QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"), QStringLiteral("webmmux"),
         QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
    QCOMPARE(result, 0);
    m_clip = QUrl::fromLocalFile(path);
    // What the program does on its GUI thread before any player starts: the
    // media layer, with its own threads, and the shared streaming threads.
    QMediaDevices::audioOutputs();
    StreamingThreads::prepare();
    QVERIFY2(niceOf(int(gettid())) < kLoweredNice, "the test itself runs lowered");
}

void TestStreamingThreads::backgroundDecodingIsLoweredAndOutputDecodingIsNot()
{
    const int guiNice = niceOf(int(gettid()));

    // A thumbnail's player, started first, from a lowered thread.
    {
        PlayerThread background(true);
        background.play(m_clip, PlayerSource::Work::background);
        QTRY_VERIFY_WITH_TIMEOUT(background.frames() > 5, 10000);
        int lowered = 0;
        for (auto [tid, nice] : busyThreads(1000).asKeyValueRange()) {
            if (tid != background.tid() && nice >= kLoweredNice)
                ++lowered;
        }
        // Demuxing and decoding, at least.
        QVERIFY2(lowered >= 2, qPrintable(QStringLiteral("%1 lowered streaming threads").arg(lowered)));
    }

    // Then an output's player on a thread at the GUI's priority: nothing that
    // plays it may be a lowered thread kept from before.
    PlayerThread output(false);
    output.play(m_clip, PlayerSource::Work::onAir);
    QTRY_VERIFY_WITH_TIMEOUT(output.frames() > 5, 10000);
    const QMap<int, int> busy = busyThreads(1000);
    QVERIFY(busy.size() >= 2);
    for (auto [tid, nice] : busy.asKeyValueRange()) {
        QVERIFY2(nice == guiNice,
                 qPrintable(QStringLiteral("thread %1 (%2) runs at nice %3").arg(tid).arg(threadName(tid)).arg(nice)));
    }
}

QTEST_GUILESS_MAIN(TestStreamingThreads)
#include "tst_StreamingThreads.moc"

// The FFmpeg reader of the media probe is a module loaded on first use: a
// program that links the media kit maps no FFmpeg library until it probes a
// video or audio file, and a missing or foreign module is a clear error. The
// module is found only where the program stands, and a probe keeps to its time.
#include <MediaKit/Probe/ContainerProbeModule.h>
#include <MediaKit/Probe/MediaProbe.h>

#include <Platform/Storage/FileIO.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace vesperon;

namespace {

bool mapped(const QByteArray& library)
{
    QByteArray maps;
    FileIO::readAll(QStringLiteral("/proc/self/maps"), maps);
    return maps.contains(library);
}

} // namespace

class tst_ContainerProbeModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs first: nothing before it in this program has probed a container.
    void ffmpegIsMappedOnlyWhenAContainerIsProbed()
    {
        QVERIFY(!mapped("libavformat"));
        QVERIFY(!mapped("libavcodec"));

        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("배경.png"));
        QImage image(32, 16, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));
        QCOMPARE(MediaProbe::probe(QUrl::fromLocalFile(picture)).pixelSize, QSize(32, 16));
        QVERIFY(!mapped("libavformat"));

        // Not a real video: the module loads, FFmpeg opens nothing, the facts stay empty.
        const QString notAVideo = dir.filePath(QStringLiteral("영상.mp4"));
        FileIO::writeAtomically(notAVideo, "no video here");
        QCOMPARE(MediaProbe::probe(QUrl::fromLocalFile(notAVideo)), MediaFacts());
        QVERIFY(mapped("libavformat"));
        QVERIFY(ContainerProbeModule::shared()->path().endsWith(ContainerProbeModule::fileName()));
        QCOMPARE(ContainerProbeModule::shared(), ContainerProbeModule::shared());
    }

    void modulesThatCannotBeLoadedAreErrors_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("reasonNames");
        QTest::newRow("missing") << QByteArray() << ContainerProbeModule::fileName();
        QTest::newRow("not a library") << QByteArray("plain text") << QString();
    }
    void modulesThatCannotBeLoadedAreErrors()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reasonNames);
        QTemporaryDir dir;
        const QString path = dir.filePath(ContainerProbeModule::fileName());
        if (!contents.isEmpty())
            FileIO::writeAtomically(path, contents);
        try {
            ContainerProbeModule::load({path});
            QFAIL("loaded");
        } catch (const ContainerProbeModule::Error& error) {
            QVERIFY(error.description().startsWith(
                QStringLiteral("동영상과 소리 파일의 정보를 읽는 모듈을 불러오지 못했습니다: ")));
            QVERIFY(!error.reason().isEmpty());
            QVERIFY(error.reason().contains(reasonNames));
        }
    }

    // The program looks beside itself, then in an installation's library
    // folder (lib/vesperon beside bin), never at a path of the build that
    // made it; the build put a copy beside this test.
    void modulesAreLookedForOnlyWithTheProgram()
    {
        const QString folder = QCoreApplication::applicationDirPath();
        const QString name = ContainerProbeModule::fileName();
        const QStringList paths = ContainerProbeModule::searchPaths();
        QCOMPARE(paths.size(), 2);
        QCOMPARE(paths.first(), folder + QLatin1Char('/') + name);
        QVERIFY2(paths.last().startsWith(QDir::cleanPath(folder + QStringLiteral("/..")) + QLatin1Char('/')),
                 qPrintable(paths.last()));
        QVERIFY2(paths.last().endsWith(QStringLiteral("/vesperon/") + name), qPrintable(paths.last()));
        QCOMPARE(ContainerProbeModule::shared()->path(), paths.first());
    }

    // A probe that runs out of time answers as for an unreadable file, even
    // for a good clip; the same clip reads within the probe's own limit.
    void probesGiveUpWhenTheirTimeRunsOut()
    {
        const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        if (gst.isEmpty())
            QSKIP("gst-launch-1.0 is not installed; it makes the test clip");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.webm"));
        QCOMPARE(QProcess::execute(gst, {"-q", "videotestsrc", "num-buffers=30", "!",
                                         "video/x-raw,width=160,height=90,framerate=30/1", "!", "vp8enc", "deadline=1",
                                         "!", "webmmux", "!", "filesink", "location=" + path}),
                 0);
        const std::shared_ptr<const ContainerProbeModule> module = ContainerProbeModule::shared();
        VesperonContainerFacts facts{};
        QVERIFY(module->probeContainer(path, facts, MediaProbe::timeLimit));
        QCOMPARE(facts.hasPixelSize, 1);
        QCOMPARE(facts.width, 160);
        QVERIFY(module->duration(path, MediaProbe::timeLimit));

        QVERIFY(!module->probeContainer(path, facts, std::chrono::milliseconds(0)));
        QCOMPARE(facts.hasPixelSize, 0);
        QCOMPARE(module->duration(path, std::chrono::milliseconds(0)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(tst_ContainerProbeModule)
#include "tst_ContainerProbeModule.moc"

// The FFmpeg reader of the media probe is a module loaded on first use: a
// program that links the media kit maps no FFmpeg library until it probes a
// video or audio file, and a missing or foreign module is a clear error.
#include <MediaKit/ContainerProbeModule.h>
#include <MediaKit/MediaProbe.h>

#include <Platform/FileIO.h>

#include <QFile>
#include <QImage>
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

    // The program looks beside itself first, then in the build.
    void searchPathsEndWithTheBuiltModule()
    {
        const QStringList paths = ContainerProbeModule::searchPaths();
        QVERIFY(!paths.isEmpty());
        QVERIFY(QFile::exists(paths.last()));
        for (const QString& path : paths)
            QVERIFY(path.endsWith(QLatin1Char('/') + ContainerProbeModule::fileName()));
    }
};

QTEST_GUILESS_MAIN(tst_ContainerProbeModule)
#include "tst_ContainerProbeModule.moc"

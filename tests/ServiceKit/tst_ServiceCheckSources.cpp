#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/ServiceCheckSources.h>
#include <SongKit/Model/SongCodec.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class ServiceCheckSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void displaysComeFromTheLiveController_data();
    void displaysComeFromTheLiveController();
    void playlistFilesAreReadFromDisk();
    void mediaFoldersAreLookedUpOnDisk();
    void installedFamiliesAreLowerCased();
};

void ServiceCheckSourcesTest::displaysComeFromTheLiveController_data()
{
    QTest::addColumn<int>("screens");
    QTest::addColumn<bool>("outputOpen");
    QTest::newRow("one screen") << 1 << false;
    QTest::newRow("two screens, none open") << 2 << false;
    QTest::newRow("two screens, audience open") << 2 << true;
}

void ServiceCheckSourcesTest::displaysComeFromTheLiveController()
{
    QFETCH(int, screens);
    QFETCH(bool, outputOpen);
    LiveRig rig;
    for (int i = 0; i < screens; ++i)
        rig.outputs->screens.append({quint32(100 + i), QStringLiteral("화면 %1").arg(i), QSizeF(1920, 1080)});
    rig.outputs->openOutputs = outputOpen;
    QCOMPARE(ServiceCheckSources::readDisplays(*rig.live), (DisplayReading{screens, outputOpen}));
}

void ServiceCheckSourcesTest::playlistFilesAreReadFromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("은혜.vesperon"));
    SongPtr song = songOfSlides(2);
    SongCodec::write(*song, QUrl::fromLocalFile(path));
    QFile broken(dir.filePath(QStringLiteral("깨진.vesperon")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{ not a song");
    broken.close();

    const ServiceCheckSources::DiskPlaylistFiles files;
    QVERIFY(files.exists(path));
    QVERIFY(files.exists(dir.path()));
    QVERIFY(!files.exists(dir.filePath(QStringLiteral("없음.vesperon"))));
    QVERIFY(!files.exists(QString()));
    QCOMPARE(files.loadSong(QUrl::fromLocalFile(path))->slides().size(), 2);
    QVERIFY_THROWS_EXCEPTION(Error, files.loadSong(QUrl::fromLocalFile(broken.fileName())));

    // A readable song with a missing background, through the whole check.
    SongPtr withBackground = songOfSlides(1);
    withBackground->slides().first()->background =
        MediaCue(QUrl::fromLocalFile(dir.filePath(QStringLiteral("없는 배경.mp4"))), MediaCue::Kind::video, false, 1,
                 MediaCue::EndBehavior::loop, MediaCue::Fit::fill);
    const QString second = dir.filePath(QStringLiteral("배경.vesperon"));
    SongCodec::write(*withBackground, QUrl::fromLocalFile(second));
    ServiceCheck check;
    PlaylistStore::Playlist playlist{
        QUuid::createUuid(),
        QStringLiteral("주일"),
        {{QUuid::createUuid(), PlaylistStore::Item::Kind::song, second, QStringLiteral("배경 곡"), {}},
         {QUuid::createUuid(), PlaylistStore::Item::Kind::song, broken.fileName(), QStringLiteral("깨진 곡"), {}}},
        std::nullopt};
    check.checkPlaylist(playlist, files);
    QCOMPARE(check.findings.size(), 1);
    QCOMPARE(check.findings.first().title, QStringLiteral("배경 곡: 배경 1개를 찾을 수 없습니다"));
    QCOMPARE(check.findings.first().detail, QStringLiteral("없는 배경.mp4"));
}

void ServiceCheckSourcesTest::mediaFoldersAreLookedUpOnDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QUrl present = QUrl::fromLocalFile(dir.path());
    const QUrl absent = QUrl::fromLocalFile(dir.filePath(QStringLiteral("빠진 폴더")));
    const ServiceCheckSources::DiskMediaStorage media({present, absent});
    QCOMPARE(media.linkedFolders(), (QList<QUrl>{present, absent}));
    QVERIFY(!media.isMissing(present));
    QVERIFY(media.isMissing(absent));
    // The media root has not been moved off the data root here.
    QVERIFY(!media.mediaRootIsMissing());
}

void ServiceCheckSourcesTest::installedFamiliesAreLowerCased()
{
    const QStringList families = QFontDatabase::families();
    if (families.isEmpty())
        QSKIP("this machine reports no font families");
    const ServiceCheckSources::InstalledFontProbe fonts;
    QVERIFY(fonts.lowercasedFamilies().contains(families.first().toLower()));
    for (const QString& family : fonts.lowercasedFamilies())
        QCOMPARE(family, family.toLower());
}

QTEST_MAIN(ServiceCheckSourcesTest)
#include "tst_ServiceCheckSources.moc"

/*
 * Exercises the sources that feed the service check from the live controller, the disk and the
 * installed fonts, some alone and some through a complete ServiceCheck run. The complete runs
 * write a song into a temporary folder, wrap its path in a playlist, let the check load it back
 * from disk, and then read the findings it collected. One font test swaps the process-wide font
 * lookup and face source, so it has to hand both back before the later tests ask about this
 * machine's real fonts. Titles and details of findings are compared as whole Korean strings, which
 * means a change of wording fails here as well.
 */
#include <LiveKit/LiveFixtures.h>
#include <RenderKit/Slides/AttributedTextLayout.h>
#include <ServiceKit/NewSong/NewSongSheet.h>
#include <ServiceKit/Control/ServiceCheckSources.h>
#include <SongKit/Bible/BibleSlides.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/FontCatalog.h>
#include <Support/DefaultFace.h>
#include <Support/SongFixtures.h>

#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class ServiceCheckSourcesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first test, so that Qt's organisation-based settings and standard paths
    // resolve under this test name.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void displaysComeFromTheLiveController_data();
    void displaysComeFromTheLiveController();
    void playlistFilesAreReadFromDisk();
    void mediaFoldersAreLookedUpOnDisk();
    void installedFamiliesAreLowerCased();
    void fontsAreJudgedByTheInstalledFaces_data();
    void fontsAreJudgedByTheInstalledFaces();
    void madeSongsNameAnInstalledFace_data();
    void madeSongsNameAnInstalledFace();
    void missingFaceIsNamedAsTheOutputsDrawIt();
};

namespace {

// Saves the song before building the playlist, because the item carries only a path and the check
// loads the song through DiskPlaylistFiles. The folder of that path therefore has to outlive the
// check.
PlaylistStore::Playlist playlistOfSong(const SongPtr& song, const QString& path)
{
    SongCodec::write(*song, QUrl::fromLocalFile(path));
    return {QUuid::createUuid(),
            QStringLiteral("주일"),
            {{QUuid::createUuid(), PlaylistStore::Item::Kind::song, path, QStringLiteral("곡"), {}}},
            std::nullopt};
}

} // namespace

void ServiceCheckSourcesTest::displaysComeFromTheLiveController_data()
{
    QTest::addColumn<int>("screens");
    QTest::addColumn<bool>("outputOpen");
    QTest::newRow("one screen") << 1 << false;
    // The two rows with two screens differ only in the flag, so a reading that took a second
    // screen for an open output would fail here.
    QTest::newRow("two screens, none open") << 2 << false;
    QTest::newRow("two screens, audience open") << 2 << true;
}

void ServiceCheckSourcesTest::displaysComeFromTheLiveController()
{
    QFETCH(int, screens);
    QFETCH(bool, outputOpen);
    LiveRig rig;
    // With two screens the loop makes ids 100 and 101. The expected reading holds only the number
    // of screens and the open flag, so ids, names and sizes do not matter to it.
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
    // A file that is there but does not parse, to tell "exists" apart from "can be loaded".
    QFile broken(dir.filePath(QStringLiteral("깨진.vesperon")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{ not a song");
    // Closing flushes the buffered bytes, so the load below sees the whole text.
    broken.close();

    const ServiceCheckSources::DiskPlaylistFiles files;
    QVERIFY(files.exists(path));
    // A folder counts as existing too, whereas the empty path below does not.
    QVERIFY(files.exists(dir.path()));
    QVERIFY(!files.exists(dir.filePath(QStringLiteral("없음.vesperon"))));
    QVERIFY(!files.exists(QString()));
    QCOMPARE(files.loadSong(QUrl::fromLocalFile(path))->slides().size(), 2);
    // An unreadable song is reported by throwing Error, not by returning a null song.
    QVERIFY_THROWS_EXCEPTION(Error, files.loadSong(QUrl::fromLocalFile(broken.fileName())));

    // A readable song with a missing background, through the whole check.
    SongPtr withBackground = songOfSlides(1);
    // The cue points at a file that is not created, so the song itself loads and only its
    // background is missing.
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
    // Two items go in and one finding comes out: the broken song adds none here, and its failed
    // load does not stop the check.
    check.checkPlaylist(playlist, files);
    QCOMPARE(check.findings.size(), 1);
    // The title starts with the playlist item's own title, not the file name, and counts the
    // missing backgrounds. The detail gives the file name without its folder.
    QCOMPARE(check.findings.first().title, QStringLiteral("배경 곡: 배경 1개를 찾을 수 없습니다"));
    QCOMPARE(check.findings.first().detail, QStringLiteral("없는 배경.mp4"));
}

void ServiceCheckSourcesTest::mediaFoldersAreLookedUpOnDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QUrl present = QUrl::fromLocalFile(dir.path());
    const QUrl absent = QUrl::fromLocalFile(dir.filePath(QStringLiteral("빠진 폴더")));
    // The absent folder stays in the list of linked folders, in the given order; being missing is
    // a separate question.
    const ServiceCheckSources::DiskMediaStorage media({present, absent});
    QCOMPARE(media.linkedFolders(), (QList<QUrl>{present, absent}));
    QVERIFY(!media.isMissing(present));
    QVERIFY(media.isMissing(absent));
    // The media root has not been moved off the data root here.
    QVERIFY(!media.mediaRootIsMissing());
}

// Every family of this machine, as the font menus list it.
void ServiceCheckSourcesTest::installedFamiliesAreLowerCased()
{
    const QStringList& families = FontCatalog::families();
    if (families.isEmpty())
        QSKIP("this machine reports no font families");
    const ServiceCheckSources::InstalledFontProbe fonts;
    // The first loop proves that each catalogue family is found once lower-cased, the second that
    // the probe's own list holds nothing but lower-case names. Callers have to lower-case a name
    // before they look it up.
    for (const QString& family : families)
        QVERIFY2(fonts.lowercasedFamilies().contains(family.toLower()), qPrintable(family));
    for (const QString& family : fonts.lowercasedFamilies())
        QCOMPARE(family, family.toLower());
}

// The three tests of an installed font, asked of the font lookup and of the
// font catalogue the menus read: the name itself, the name without its
// spaces, a catalogue family in any letter case. A font passing none is
// named in the one font finding.
void ServiceCheckSourcesTest::fontsAreJudgedByTheInstalledFaces_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<bool>("missing");
    QTest::newRow("installed under its own name") << "Pretendard" << false;
    // The lookup knows only "NanumGothic", so this name is found after its space is removed.
    QTest::newRow("installed only without spaces") << "Nanum Gothic" << false;
    // The lookup has this family neither with nor without the space; only the catalogue's "Nanum
    // Myeongjo", compared without regard to case, lets it pass.
    QTest::newRow("a family in another case") << "NANUM MYEONGJO" << false;
    QTest::newRow("none of the three") << "Gone Sans" << true;
}

void ServiceCheckSourcesTest::fontsAreJudgedByTheInstalledFaces()
{
    QFETCH(QString, font);
    QFETCH(bool, missing);
    // Set up before the replacements, so it runs on every way out of the function, including the
    // early return below and a failed QCOMPARE, which returns as well.
    const auto restore = qScopeGuard([] {
        FontAvailability::setLookup({});
        FontCatalog::setFaceSource({});
    });
    FontAvailability::setLookup(installedFonts({QStringLiteral("Pretendard"), QStringLiteral("NanumGothic")}));
    // The catalogue gets a face the lookup lacks, so that each of the passing rows depends on a
    // different one of the three tests.
    FontCatalog::setFaceSource([] {
        return QList<InstalledFont>{{QStringLiteral("Nanum Myeongjo"), QStringLiteral("Regular"),
                                     QStringLiteral("Nanum Myeongjo"), QStringLiteral("NanumMyeongjo"), 400, false}};
    });

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("글꼴.vesperon"));
    // One group, one slide and one text box whose single run carries the font under test, so a
    // finding can only come from that name.
    const SongPtr song = songWith(
        {groupWith({slideWith({SlideElement(textBox({StyledRun{QStringLiteral("가사"), textStyle(font)}}))})})});
    SongCodec::write(*song, QUrl::fromLocalFile(path));
    const PlaylistStore::Playlist playlist{
        QUuid::createUuid(),
        QStringLiteral("주일"),
        {{QUuid::createUuid(), PlaylistStore::Item::Kind::song, path, QStringLiteral("글꼴 곡"), {}}},
        std::nullopt};

    ServiceCheck check;
    check.checkFonts(playlist, ServiceCheckSources::DiskPlaylistFiles(), ServiceCheckSources::InstalledFontProbe());
    // An installed font leaves the list empty, and the checks after this block read its first
    // entry.
    if (!missing) {
        QCOMPARE(check.findings.size(), 0);
        return;
    }
    QCOMPARE(check.findings.size(), 1);
    QCOMPARE(check.findings.first().title, QStringLiteral("설치되지 않은 글꼴 1개"));
    // The replacement is asked of AttributedTextLayout instead of being spelled out, as the family
    // drawn depends on the machine's fonts.
    QCOMPARE(check.findings.first().detail, font + QStringLiteral(" — ") + AttributedTextLayout::drawnFamily(font) +
                                                QStringLiteral("(으)로 대체되어 크기와 모양이 달라집니다."));
}

// What the program makes itself never shows up as a missing font on this
// machine: a new song and a Bible passage are written in an installed face.
void ServiceCheckSourcesTest::madeSongsNameAnInstalledFace_data()
{
    QTest::addColumn<SongPtr>("song");
    // Gives the sheet a clipboard without text, so the lyrics come from setLyrics() and not from
    // whatever the desktop holds.
    struct NoClipboard {
        static NewSongSheet::Clipboard port()
        {
            return {[] { return std::optional<QString>(); }, [] { return 1ULL; }};
        }
    };
    NewSongSheet sheet(NoClipboard::port(), false);
    sheet.title = QStringLiteral("주 은혜");
    // Two blocks parted by an empty line, each opening with a heading line: first verse and
    // refrain.
    sheet.setLyrics(QStringLiteral("1절\n주 은혜 놀라워\n\n후렴\n할렐루야"));
    QTest::newRow("new song") << sheet.buildSong(std::nullopt, {});
    const BibleBook john{QStringLiteral("JHN"), QStringLiteral("요한복음"), QStringLiteral("요")};
    const QList<Bible::Verse> verses{Bible::Verse{john, 3, 16, 16, QStringLiteral("하나님이 세상을 이처럼 사랑하사")}};
    QTest::newRow("Bible passage") << BibleSlides::makeSong(QStringLiteral("요한복음 3장 16절"), verses, 60, true,
                                                            QSizeF(1920, 1080));
}

void ServiceCheckSourcesTest::madeSongsNameAnInstalledFace()
{
    QFETCH(SongPtr, song);
    // Without this a null song would crash the loop, and a song without slides would pass with
    // nothing checked.
    QVERIFY(song && !song->slides().isEmpty());
    for (const SlidePtr& slide : song->slides()) {
        for (const TextElementPtr& element : slide->textElements())
            QVERIFY2(isBoldNotoKorean(element->style().fontName), qPrintable(element->style().fontName));
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ServiceCheck check;
    check.checkFonts(playlistOfSong(song, dir.filePath(QStringLiteral("곡.vesperon"))),
                     ServiceCheckSources::DiskPlaylistFiles(), ServiceCheckSources::InstalledFontProbe());
    QCOMPARE(check.findings.size(), 0);
}

// A song from a Mac names its face, which this machine lacks: the check names
// the face whose glyphs the slide renderer actually draws, never a guess.
void ServiceCheckSourcesTest::missingFaceIsNamedAsTheOutputsDrawIt()
{
    const QString macFace = QStringLiteral("AppleSDGothicNeo-Bold");
    // Where the face is installed nothing is replaced, so there would be no substitute to name.
    if (FontAvailability::isInstalled(macFace))
        QSKIP("this machine has the Mac's Korean face");
    TextAttributes attributes;
    attributes.font = AttributedFont{macFace, 84, false, false};
    const AttributedTextLayout layout(AttributedString(QStringLiteral("주 은혜 놀라워"), attributes), 1600);
    // The family is taken from the glyph runs of a real layout of Korean text, which shows the
    // font that supplies the glyphs and not merely the one requested.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    const QString drawn = runs.first().rawFont().familyName();
    // Two steps: the layout must fall back to this family, and the probe must then give the same
    // answer for the bare name. Otherwise the operator would read one font in the finding and see
    // another on the screen.
    QCOMPARE(drawn, QStringLiteral("Noto Sans CJK KR"));
    QCOMPARE(ServiceCheckSources::InstalledFontProbe().drawnFamily(macFace), drawn);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SongPtr song = songWith(
        {groupWith({slideWith({SlideElement(textBox({StyledRun{QStringLiteral("가사"), textStyle(macFace)}}))})})});
    ServiceCheck check;
    check.checkFonts(playlistOfSong(song, dir.filePath(QStringLiteral("맥.vesperon"))),
                     ServiceCheckSources::DiskPlaylistFiles(), ServiceCheckSources::InstalledFontProbe());
    // The same family must also reach the text of the finding, after the song has been written to
    // disk and loaded back.
    QCOMPARE(check.findings.size(), 1);
    QCOMPARE(check.findings.first().detail,
             macFace + QStringLiteral(" — ") + drawn + QStringLiteral("(으)로 대체되어 크기와 모양이 달라집니다."));
}

// The font and layout tests need a GUI application object, which this macro creates. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ServiceCheckSourcesTest)
#include "tst_ServiceCheckSources.moc"

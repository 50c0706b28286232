/*
 * Checks how ServiceCheck gathers findings on outputs, media storage, the playlist and its fonts
 * before a service. The data-driven tests turn short text rows into fakes for disk, playlist files
 * and fonts, run a single check on a fresh ServiceCheck, and compare the findings as text lines
 * through describe(). Because whole lists are compared, the order and number of findings matter as
 * much as their wording. Two later tests look at findings together: one runs all four checks
 * through run(), the other compares the identifiers of several findings.
 */
#include "ServiceCheckFakes.h"

#include <ServiceKit/Control/ServiceCheck.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Expected findings are written as severity, title and detail with bars between them; W marks a
// warning and F a failure. The texts must match the check's wording exactly.
const QString missingDisplay =
    QStringLiteral("W|외부 디스플레이가 없습니다|프로젝터를 연결하지 않으면 회중 화면으로 내보낼 수 없습니다.");
const QString notStarted =
    QStringLiteral("W|송출이 시작되지 않았습니다|하단의 '송출 시작'에서 회중 화면을 지정하세요.");
const QString noPlaylist = QStringLiteral(
    "W|플레이리스트가 선택되지 않았습니다|무엇을 점검할지 알 수 없습니다. 왼쪽에서 오늘 쓸 목록을 고르세요.");
// The face the outputs draw instead is named: the fake answers "Stand In Sans".
const QString fontTail = QStringLiteral(" — Stand In Sans(으)로 대체되어 크기와 모양이 달라집니다.");

// Builds a check whose findings differ only in severity and identifier, which is all worst()
// needs. The raw values must be 0 to 2: severityFromRawValue() returns an empty optional for
// others, and dereferencing that is undefined.
ServiceCheck withSeverities(const QList<int>& rawValues)
{
    ServiceCheck check;
    for (int raw : rawValues)
        check.findings.append({QUuid::createUuid(), *ServiceCheck::severityFromRawValue(raw), QString(), QString()});
    return check;
}

} // namespace

class ServiceCheckTest : public QObject {
    Q_OBJECT

private slots:
    void severityFromRawValue_data();
    void severityFromRawValue();
    void worstIsTheHighestSeverity_data();
    void worstIsTheHighestSeverity();
    void outputs_data();
    void outputs();
    void mediaStorage_data();
    void mediaStorage();
    void playlist_data();
    void playlist();
    void fonts_data();
    void fonts();
    void listNames_data();
    void listNames();
    void runKeepsTheOrderOfTheChecks();
    void everyFindingHasItsOwnIdentifier();
};

void ServiceCheckTest::severityFromRawValue_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("expected"); // -1: refused
    QTest::newRow("ok") << 0 << int(ServiceCheck::Severity::ok);
    QTest::newRow("warning") << 1 << int(ServiceCheck::Severity::warning);
    QTest::newRow("failure") << 2 << int(ServiceCheck::Severity::failure);
    // -1 and 3 sit just outside the valid range 0 to 2, so both ends of the range are tested. The
    // expected -1 is a marker for refusal and not a severity.
    QTest::newRow("below") << -1 << -1;
    QTest::newRow("above") << 3 << -1;
}

void ServiceCheckTest::severityFromRawValue()
{
    QFETCH(int, raw);
    QFETCH(int, expected);
    const std::optional<ServiceCheck::Severity> severity = ServiceCheck::severityFromRawValue(raw);
    QCOMPARE(severity.has_value(), expected >= 0);
    // A refused value holds no severity to compare, so the number is read only when one is
    // present.
    if (severity)
        QCOMPARE(int(*severity), expected);
}

void ServiceCheckTest::worstIsTheHighestSeverity_data()
{
    QTest::addColumn<QList<int>>("severities");
    QTest::addColumn<int>("worst");
    // With no findings the worst severity is 0, which is ok, so an empty check counts as passed.
    QTest::newRow("none") << QList<int>{} << 0;
    QTest::newRow("one warning") << QList<int>{1} << 1;
    QTest::newRow("warning and failure") << QList<int>{1, 2} << 2;
    // The failure comes first here and last in the row above, so neither taking the first finding
    // nor taking the last would pass both.
    QTest::newRow("failure first") << QList<int>{2, 1, 1} << 2;
}

void ServiceCheckTest::worstIsTheHighestSeverity()
{
    QFETCH(QList<int>, severities);
    QFETCH(int, worst);
    QCOMPARE(int(withSeverities(severities).worst()), worst);
}

void ServiceCheckTest::outputs_data()
{
    QTest::addColumn<int>("screens");
    QTest::addColumn<bool>("live");
    QTest::addColumn<QStringList>("expected");
    // One finding is expected although the output is not open either: with the display missing,
    // the hint to start the output is left out.
    QTest::newRow("no screen") << 0 << false << QStringList{missingDisplay};
    // An open output does not make up for a missing second screen. The count includes the
    // operator's own screen, so the check needs at least two.
    QTest::newRow("one screen, output open") << 1 << true << QStringList{missingDisplay};
    QTest::newRow("two screens, none open") << 2 << false << QStringList{notStarted};
    QTest::newRow("two screens, output open") << 2 << true << QStringList{};
    QTest::newRow("three screens, output open") << 3 << true << QStringList{};
}

void ServiceCheckTest::outputs()
{
    QFETCH(int, screens);
    QFETCH(bool, live);
    QFETCH(QStringList, expected);
    ServiceCheck check;
    check.checkOutputs({screens, live});
    QCOMPARE(describe(check), expected);
}

void ServiceCheckTest::mediaStorage_data()
{
    QTest::addColumn<bool>("rootMissing");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("expected");
    // The detail of this finding is the root path that the fake storage reports.
    const QString root = QStringLiteral("F|미디어 디스크가 연결되어 있지 않습니다|/media/usb/Vesperon 미디어");
    QTest::newRow("all there") << false << QStringList{"/a", "/b"} << QStringList{} << QStringList{};
    QTest::newRow("root only") << true << QStringList{} << QStringList{} << QStringList{root};
    // The missing set is given as /m, /z but the findings come as /z, /m, following the linked
    // folders /z, /a, /m. The root comes before both, and /a is present and gives nothing.
    QTest::newRow("unplugged disk and two folders, in linked order")
        << true << QStringList{"/z", "/a", "/m"} << QStringList{"/m", "/z"}
        << QStringList{root, "F|연결한 폴더를 찾을 수 없습니다|/z", "F|연결한 폴더를 찾을 수 없습니다|/m"};
}

void ServiceCheckTest::mediaStorage()
{
    QFETCH(bool, rootMissing);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, expected);
    FakeMediaStorage media;
    media.rootMissing = rootMissing;
    for (const QString& folder : folders)
        media.folders << QUrl::fromLocalFile(folder);
    // A set has no order of its own, so the order of the findings can only come from the folder
    // list.
    media.missingFolders = QSet<QString>(missing.begin(), missing.end());
    ServiceCheck check;
    check.checkMediaStorage(media);
    QCOMPARE(describe(check), expected);
}

// An entry reads kind, title and path. A song row starts with its path, followed by one part per
// slide, where commas separate the media or fonts of that slide. A path counts as present only
// when it is listed in existing.
void ServiceCheckTest::playlist_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("songs");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no playlist") << false << QStringList{} << QStringList{} << QStringList{} << QStringList{noPlaylist};
    // A selected playlist without entries is a different case from no playlist at all: it gets its
    // own warning, which names the playlist.
    QTest::newRow("empty playlist")
        << true << QStringList{} << QStringList{} << QStringList{}
        << QStringList{"W|'주일 1부'이 비어 있습니다|곡과 영상을 순서대로 담아두면 예배 중에 검색하지 않아도 됩니다."};
    QTest::newRow("all in place") << true << QStringList{"song|은혜|/s/a.vesperon", "media|영상|/m/v.mp4"}
                                  << QStringList{"/s/a.vesperon|bg:/m/bg.mp4,pic:/m/p.png"}
                                  << QStringList{"/s/a.vesperon", "/m/v.mp4", "/m/bg.mp4", "/m/p.png"} << QStringList{};
    // The song still describes a missing background, but its file is not in existing, so only the
    // file is reported and the background is not.
    QTest::newRow("deleted song file: its absence only")
        << true << QStringList{"song|은혜|/s/a.vesperon"} << QStringList{"/s/a.vesperon|bg:/m/gone.mp4"}
        << QStringList{} << QStringList{"F|파일이 없습니다: 은혜|/s/a.vesperon"};
    // The first entry has a missing background, yet its finding comes last. Absent files of the
    // whole playlist are listed first, in playlist order, and the backgrounds follow.
    QTest::newRow("missing files before missing backgrounds")
        << true << QStringList{"song|은혜|/s/a.vesperon", "media|광고|/m/ad.mp4", "song|찬양|/s/gone.vesperon"}
        << QStringList{"/s/a.vesperon|bg:/m/x.mp4"} << QStringList{"/s/a.vesperon"}
        << QStringList{"F|파일이 없습니다: 광고|/m/ad.mp4", "F|파일이 없습니다: 찬양|/s/gone.vesperon",
                       "F|은혜: 배경 1개를 찾을 수 없습니다|x.mp4"};
    // The third slide uses another folder but the same file name. Names are collected without
    // their folders, so /m/x.mp4 and /other/x.mp4 count as one.
    QTest::newRow("one background used by three slides counts once")
        << true << QStringList{"song|은혜|/s/a.vesperon"}
        << QStringList{"/s/a.vesperon|bg:/m/x.mp4|bg:/m/x.mp4|bg:/other/x.mp4"} << QStringList{"/s/a.vesperon"}
        << QStringList{"F|은혜: 배경 1개를 찾을 수 없습니다|x.mp4"};
    // The title carries the full count of 6 while the detail stops after four names. Unlike the
    // font finding, it does not say how many were left out.
    QTest::newRow("six names: the first four sorted, no suffix")
        << true << QStringList{"song|은혜|/s/a.vesperon"}
        << QStringList{"/s/a.vesperon|bg:/m/f.mp4,pic:/m/b.png|bg:/m/e.mp4,pic:/m/a.png|pic:/m/d.png,pic:/m/c.png"}
        << QStringList{"/s/a.vesperon"}
        << QStringList{"F|은혜: 배경 6개를 찾을 수 없습니다|a.png, b.png, c.png, d.png"};
    QTest::newRow("pictures count as backgrounds")
        << true << QStringList{"song|은혜|/s/a.vesperon"} << QStringList{"/s/a.vesperon|pic:/m/logo.png"}
        << QStringList{"/s/a.vesperon"} << QStringList{"F|은혜: 배경 1개를 찾을 수 없습니다|logo.png"};
    // The outputs draw only media named by file URLs; one named by a bare
    // path shows nothing, so the check names it even though the path exists.
    QTest::newRow("media named without the file scheme")
        << true << QStringList{"song|은혜|/s/a.vesperon"}
        << QStringList{"/s/a.vesperon|bgurl:/m/bg.mp4,picurl:/m/%EB%A1%9C%EA%B3%A0.png"}
        << QStringList{"/s/a.vesperon", "/m/bg.mp4", "/m/로고.png"}
        << QStringList{"F|은혜: 배경 2개를 찾을 수 없습니다|bg.mp4, 로고.png"};
    // The file exists but no song content is set up for it, so there are no backgrounds to look at
    // and no finding is made.
    QTest::newRow("an unreadable song that exists is passed over")
        << true << QStringList{"song|은혜|/s/broken.vesperon"} << QStringList{} << QStringList{"/s/broken.vesperon"}
        << QStringList{};
    // Song content with a missing background is registered under the media file's own path. A
    // finding would show that the check had opened a media entry as a song.
    QTest::newRow("media entries are not read as songs")
        << true << QStringList{"media|영상|/m/v.mp4"} << QStringList{"/m/v.mp4|bg:/m/gone.mp4"}
        << QStringList{"/m/v.mp4"} << QStringList{};
}

void ServiceCheckTest::playlist()
{
    QFETCH(bool, selected);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, songs);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, expected);
    FakePlaylistFiles files;
    files.addSongs(songs);
    files.existing = QSet<QString>(existing.begin(), existing.end());
    // Left empty when nothing is selected, which is how the check tells no playlist from an empty
    // one.
    std::optional<PlaylistStore::Playlist> playlist;
    if (selected)
        playlist = playlistOf(QStringLiteral("주일 1부"), entries);
    ServiceCheck check;
    check.checkPlaylist(playlist, files);
    QCOMPARE(describe(check), expected);
}

void ServiceCheckTest::fonts_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("songs");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QStringList>("expected");

    // Without a playlist the font check stays silent even though a song with a missing font is set
    // up; checkPlaylist() already warns about the missing selection.
    QTest::newRow("no playlist") << false << QStringList{"/s/a.vesperon|font:Gone"} << QStringList{} << QStringList{}
                                 << QStringList{};
    QTest::newRow("all installed") << true << QStringList{"/s/a.vesperon|font:Noto Sans CJK KR|font:Arial"}
                                   << QStringList{"Noto Sans CJK KR", "Arial"} << QStringList{} << QStringList{};
    // Nanum Gothic is accepted when only NanumGothic is installed, so spaces in the song's font
    // name must not make it count as missing.
    QTest::newRow("installed only without spaces") << true << QStringList{"/s/a.vesperon|font:Nanum Gothic"}
                                                   << QStringList{"NanumGothic"} << QStringList{} << QStringList{};
    // Nothing is in installed here; the family list alone is enough, and its comparison ignores
    // case.
    QTest::newRow("installed only as a family in another case")
        << true << QStringList{"/s/a.vesperon|font:NANUM Myeongjo"} << QStringList{} << QStringList{"nanum myeongjo"}
        << QStringList{};
    // Gone Sans appears three times over two songs but gives a count of 1, because names are
    // gathered across the playlist before they are counted.
    QTest::newRow("one missing, counted once over songs")
        << true << QStringList{"/s/a.vesperon|font:Gone Sans|font:Gone Sans", "/s/b.vesperon|font:Gone Sans"}
        << QStringList{} << QStringList{} << QStringList{"W|설치되지 않은 글꼴 1개|Gone Sans" + fontTail};
    QTest::newRow("five missing: no suffix")
        << true << QStringList{"/s/a.vesperon|font:E|font:D|font:C|font:B|font:A"} << QStringList{} << QStringList{}
        << QStringList{"W|설치되지 않은 글꼴 5개|A, B, C, D, E" + fontTail};
    // Five names are shown and 7 - 5 = 2 are counted in the suffix. Together with the row above,
    // which has exactly five names, this fixes the limit at five.
    QTest::newRow("seven missing: five and the rest counted")
        << true << QStringList{"/s/a.vesperon|font:G|font:F|font:E|font:D|font:C|font:B|font:A"} << QStringList{}
        << QStringList{} << QStringList{"W|설치되지 않은 글꼴 7개|A, B, C, D, E 외 2개" + fontTail};
    // Only myfont is installed. My Font without its space is still MyFont, so the difference in
    // case leaves it missing, and the finding shows the name as the song spells it.
    QTest::newRow("a missing name keeps its spaces and case")
        << true << QStringList{"/s/a.vesperon|font:My Font"} << QStringList{"myfont"} << QStringList{}
        << QStringList{"W|설치되지 않은 글꼴 1개|My Font" + fontTail};
}

void ServiceCheckTest::fonts()
{
    QFETCH(bool, selected);
    QFETCH(QStringList, songs);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, families);
    QFETCH(QStringList, expected);
    FakePlaylistFiles files;
    files.addSongs(songs);
    QStringList entries;
    // Each song row also becomes a playlist entry and an existing file, so the data table needs no
    // columns for these. A song that was not in the playlist would have no fonts checked.
    for (const QString& song : songs) {
        // The part before the first bar is the path: "/s/a.vesperon|font:Gone" gives
        // "/s/a.vesperon".
        const QString path = song.section(QLatin1Char('|'), 0, 0);
        files.existing.insert(path);
        entries << QStringLiteral("song|곡|") + path;
    }
    // A missing song entry gives no font finding.
    entries << QStringLiteral("song|없는 곡|/s/gone.vesperon");
    FakeFonts fonts;
    // Installed names and families are kept apart in the fake, so a row can make a font known by
    // one route and not by the other.
    fonts.installed = QSet<QString>(installed.begin(), installed.end());
    fonts.families = QSet<QString>(families.begin(), families.end());
    std::optional<PlaylistStore::Playlist> playlist;
    if (selected)
        playlist = playlistOf(QStringLiteral("주일"), entries);
    ServiceCheck check;
    check.checkFonts(playlist, files, fonts);
    QCOMPARE(describe(check), expected);
}

void ServiceCheckTest::listNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << 5 << QString();
    // B is U+0042, Z is U+005A, a is U+0061 and b is U+0062, so capitals come before small letters
    // and Hangul follows. The result does not depend on the system's locale.
    QTest::newRow("code-point order, not a collation")
        << QStringList{"b", "B", "a", "나눔", "Z"} << 5 << QStringLiteral("B, Z, a, b, 나눔");
    // The limit itself is still allowed: three names with a limit of 3 get no suffix.
    QTest::newRow("exactly the limit") << QStringList{"c", "b", "a"} << 3 << QStringLiteral("a, b, c");
    // Two of four names are shown, and the suffix counts the other 4 - 2 = 2.
    QTest::newRow("beyond the limit") << QStringList{"d", "c", "b", "a"} << 2 << QStringLiteral("a, b 외 2개");
    // A decomposed 가 (U+1100 U+1161) sorts as the composed one, after 'z'.
    QTest::newRow("decomposed names sort as composed")
        << QStringList{QString::fromUtf8("\xE1\x84\x80\xE1\x85\xA1"), "z"} << 5
        << QStringLiteral("z, ") + QString::fromUtf8("\xE1\x84\x80\xE1\x85\xA1");
    // In UTF-16, U+1F600 starts with the surrogate 0xD83D, which is below 0xE000. Comparing code
    // units would put it first, whereas code-point order puts U+E000 first.
    QTest::newRow("private use before the supplementary planes")
        << QStringList{QString::fromUcs4(U"\U0001F600"), QString(QChar(0xE000))} << 5
        << QString(QChar(0xE000)) + QStringLiteral(", ") + QString::fromUcs4(U"\U0001F600");
}

void ServiceCheckTest::listNames()
{
    QFETCH(QStringList, names);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    // The names pass through a set, which drops duplicates and the order of the row, so the
    // expected order can only come from listNames() itself.
    QCOMPARE(ServiceCheck::listNames(QSet<QString>(names.begin(), names.end()), limit), expected);
}

void ServiceCheckTest::runKeepsTheOrderOfTheChecks()
{
    FakeMediaStorage media;
    media.folders << QUrl::fromLocalFile(QStringLiteral("/linked"));
    media.missingFolders << QStringLiteral("/linked");
    FakePlaylistFiles files;
    // One slide carries both a missing background and a missing font, so this song gives one
    // finding to the playlist check and one to the font check.
    files.addSongs({QStringLiteral("/s/a.vesperon|bg:/m/x.mp4,font:Gone")});
    // The song file must be present; otherwise its absence would be reported in place of the
    // background, and the font finding would be lost.
    files.existing << QStringLiteral("/s/a.vesperon");
    FakeFonts fonts;
    // A single screen brings in the display warning, so each of the four checks adds exactly one
    // finding and their order can be read from the list.
    const ServiceCheck check = ServiceCheck::run(
        {1, false}, media, playlistOf(QStringLiteral("주일"), {QStringLiteral("song|은혜|/s/a.vesperon")}), files,
        fonts);
    QCOMPARE(describe(check), (QStringList{missingDisplay, QStringLiteral("F|연결한 폴더를 찾을 수 없습니다|/linked"),
                                           QStringLiteral("F|은혜: 배경 1개를 찾을 수 없습니다|x.mp4"),
                                           QStringLiteral("W|설치되지 않은 글꼴 1개|Gone") + fontTail}));
    // The list holds two warnings and two failures and begins and ends with a warning, so the
    // result has to come from the highest severity and not from a position.
    QCOMPARE(check.worst(), ServiceCheck::Severity::failure);
}

void ServiceCheckTest::everyFindingHasItsOwnIdentifier()
{
    FakeMediaStorage media;
    media.rootMissing = true;
    // Both folders give a finding with the same title, so an identifier derived from the title
    // alone would repeat.
    for (const QString& folder : {QStringLiteral("/a"), QStringLiteral("/b")}) {
        media.folders << QUrl::fromLocalFile(folder);
        media.missingFolders << folder;
    }
    ServiceCheck check;
    check.checkMediaStorage(media);
    // One finding for the root and one for each of the two folders.
    QCOMPARE(check.findings.size(), 3);
    QSet<QUuid> ids;
    for (const ServiceCheck::Finding& finding : check.findings) {
        // A single null identifier would still be distinct in the set, so the size comparison
        // below could not detect it.
        QVERIFY(!finding.id.isNull());
        ids.insert(finding.id);
    }
    // Equal identifiers would collapse into one entry and leave fewer than three.
    QCOMPARE(ids.size(), 3);
}

// Runs on a core application without a GUI. The number of screens and the fonts are handed in by
// the tests, so no display is needed.
QTEST_GUILESS_MAIN(ServiceCheckTest)
#include "tst_ServiceCheck.moc"

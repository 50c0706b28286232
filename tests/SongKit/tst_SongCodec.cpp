/*
 * Tests that songs survive encoding to JSON and decoding back, byte for byte, and that bad input,
 * bad values and failed writes are reported exactly. The fixture builders and the JSON literals
 * beside them are two halves of one expectation, so a change to one needs the same change in the
 * other. Failure and leniency tests start from one valid JSON text and swap a piece of it before
 * decoding. The last group works on real files in temporary folders and also checks what a write
 * leaves on disk and in the song object.
 */
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>

#include <Support/SongFixtures.h>
#include <Support/TestFiles.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <limits>

#include <sys/resource.h>

using namespace vesperon;

// QTest data tables hold their cells by metatype, so SongPtr needs one before it can be a column
// or be fetched. The macro has to stand outside any namespace, hence the qualified name here.
Q_DECLARE_METATYPE(vesperon::SongPtr)

namespace {

// Components run red, green, blue, alpha, each from 0 to 1 here. The JSON stores them by name in
// alphabetical order, so alpha comes first there.
const RVColor black{0, 0, 0, 1};
const RVColor white{1, 1, 1, 1};

// A song that uses every record, every optional field both present and absent,
// Korean text, emoji, "/", control characters and awkward doubles.
SongPtr everyKindSong()
{
    // The last two style arguments are line spacing and tracking. The first run passes 0 for both
    // and the second passes -0.0 for tracking; the expected JSON leaves those keys out, because
    // zero of either sign counts as absent. The spacing of 1.5 is written.
    auto first = std::make_shared<TextElement>(
        "T-1", RVRect3D{86.4, 57.333333333333336, 0, 1747.2, 0.1}, VerticalAlignment::bottom, 1, true, false,
        RVShadow{5, black, QSizeF(2, -2)}, TextElement::Stroke{1.5, RVColor{1, 0, 0, 1}},
        QList<StyledRun>{
            {QStringLiteral("주 하나님 "), test::textStyle("Noto Sans CJK KR", 72, white, 1, 1, 0, 0)},
            {QStringLiteral("🙏 A/B"), test::textStyle("Helvetica", 48, RVColor{1, 1, 0, 0.5}, 4, 1.2, 1.5, -0.0)}});
    // These two are optional and are set after construction. The second text element leaves them
    // unset, which covers the absent case in the same song.
    first->placedByHand = true;
    first->captionScale = 0.5;
    // The shape's fill alpha (0.5) and its own opacity (0.25) differ on purpose-built values, so
    // swapping the two fields would show up in the JSON.
    auto shape = std::make_shared<Shape>("SH-1", RVRect3D{0, 0, 0, 1920, 1080}, RVColor{0, 0, 0, 0.5}, 0.25);
    // The path holds Korean letters and a space. In the JSON the URL appears percent-encoded,
    // unlike ordinary strings, which keep Korean as plain UTF-8. The element is tagged "image"
    // there, not "picture".
    auto picture = std::make_shared<Picture>("P-1", RVRect3D{10, 20, 0, 300, 40},
                                             QUrl::fromLocalFile(QStringLiteral("/media/이미지/logo 1.png")),
                                             MediaCue::Fit::actualSize, 1);
    const MediaCue background(QUrl::fromLocalFile(QStringLiteral("/media/배경 loop.mov")), MediaCue::Kind::video, true,
                              0.5, MediaCue::EndBehavior::loop, MediaCue::Fit::fill);
    auto slide1 = std::make_shared<Slide>(
        "S-1", QStringLiteral("1절"), QString::fromUtf8("메모\t탭\n줄\x01끝\"따옴\\역 \b\f\r\x1f"), "A", true, black,
        background, QList<SlideElement>{SlideElement(first), SlideElement(shape), SlideElement(picture)});

    // Negative zero is treated in two ways here: in the frame's x it must be written as -0, while
    // as line spacing it is left out like any zero. Tracking is 2, so this run writes the key that
    // the other runs omit.
    auto second = std::make_shared<TextElement>(
        "T-2", RVRect3D{-0.0, 0, 0, 100, 50}, VerticalAlignment::top, 0.75, false, true, std::nullopt, std::nullopt,
        QList<StyledRun>{{"Line1\nLine2", test::textStyle("Apple SD Gothic Neo", 60, black, 0, 1, -0.0, 2)}});
    // Empty label, notes and hot key are still written as "", whereas the missing background
    // leaves no key at all. The odd colour checks number formatting: -0.0 becomes -0 and 1e21
    // becomes 1e+21.
    auto slide2 = std::make_shared<Slide>("S-2", "", "", "", false, RVColor{-0.0, 1e21, 0.1, 1}, std::nullopt,
                                          QList<SlideElement>{SlideElement(second)});

    auto verse =
        std::make_shared<SlideGroup>("G-1", "Verse 1", RVColor{0.1, 0.5, 1, 1}, QList<SlidePtr>{slide1, slide2});
    // A group without slides must keep its key and write an empty array.
    auto chorus = std::make_shared<SlideGroup>("G-2", QStringLiteral("후렴"), RVColor{1, 0, 0, 1}, QList<SlidePtr>{});
    // Just these four fields are set. The expected "ccli" object has exactly four keys, so text
    // fields left unset are not written.
    CCLIInfo ccli;
    ccli.songTitle = "Amazing Grace";
    ccli.author = "John Newton";
    ccli.copyrightYear = "1779";
    ccli.shouldDisplay = true;
    // The arrangement names G-1 twice, since a verse may be repeated; the list must keep both
    // entries and their order. Category is set and notes are absent, the reverse of the bare song,
    // so the pair covers both states of each.
    return std::make_shared<Song>("SONG-1", QStringLiteral("은혜 Amazing/Grace"), QStringLiteral("찬양"), std::nullopt,
                                  QSizeF(1920, 1080), ccli, QList<SlideGroupPtr>{verse, chorus},
                                  QList<SongArrangement>{{QStringLiteral("기본"), "ARR-1", {"G-1", "G-2", "G-1"}}},
                                  std::nullopt);
}

// Expected bytes for the song above. Keys are in alphabetical order within each object, there is
// no white space between tokens, "/" is not escaped, whole doubles lose their fraction (1920, not
// 1920.0) and a frame has no z. The raw strings hold JSON escapes as they stand; the notes line is
// an ordinary literal, so its backslashes are doubled.
const char everyKindJson[] =
    R"json({"arrangements":[{"groupIDs":["G-1","G-2","G-1"],"name":"기본","uuid":"ARR-1"}],)json"
    R"json("authoredSize":[1920,1080],"category":"찬양",)json"
    R"json("ccli":{"author":"John Newton","copyrightYear":"1779","shouldDisplay":true,"songTitle":"Amazing Grace"},)json"
    R"json("formatVersion":1,"groups":[)json"
    R"json({"color":{"alpha":1,"blue":1,"green":0.5,"red":0.1},"name":"Verse 1","slides":[)json"
    R"json({"background":{"endBehavior":"loop","fit":"fill","isMuted":true,"kind":"video",)json"
    R"json("url":"file:///media/%EB%B0%B0%EA%B2%BD%20loop.mov","volume":0.5},)json"
    R"json("backgroundColor":{"alpha":1,"blue":0,"green":0,"red":0},"elements":[)json"
    R"json({"kind":"text","value":{"adjustsHeightToFit":false,"captionScale":0.5,)json"
    R"json("frame":{"height":0.1,"width":1747.2,"x":86.4,"y":57.333333333333336},"opacity":1,"placedByHand":true,)json"
    R"json("runs":[{"style":{"alignment":1,"color":{"alpha":1,"blue":1,"green":1,"red":1},)json"
    R"json("fontName":"Noto Sans CJK KR","lineHeightMultiple":1,"pointSize":72},"text":"주 하나님 "},)json"
    R"json({"style":{"alignment":4,"color":{"alpha":0.5,"blue":0,"green":1,"red":1},"fontName":"Helvetica",)json"
    R"json("lineHeightMultiple":1.2,"lineSpacing":1.5,"pointSize":48},"text":"🙏 A/B"}],)json"
    R"json("shadow":{"color":{"alpha":1,"blue":0,"green":0,"red":0},"offsetX":2,"offsetY":-2,"radius":5},)json"
    R"json("stroke":{"color":{"alpha":1,"blue":0,"green":0,"red":1},"width":1.5},)json"
    R"json("useAllCaps":true,"uuid":"T-1","verticalAlignment":2}},)json"
    R"json({"kind":"shape","value":{"fillColor":{"alpha":0.5,"blue":0,"green":0,"red":0},)json"
    R"json("frame":{"height":1080,"width":1920,"x":0,"y":0},"opacity":0.25,"uuid":"SH-1"}},)json"
    R"json({"kind":"image","value":{"fit":"actualSize","frame":{"height":40,"width":300,"x":10,"y":20},"opacity":1,)json"
    R"json("url":"file:///media/%EC%9D%B4%EB%AF%B8%EC%A7%80/logo%201.png","uuid":"P-1"}}],)json"
    R"json("hotKey":"A","isEnabled":true,"label":"1절",)json"
    "\"notes\":\"메모\\t탭\\n줄\\u0001끝\\\"따옴\\\\역 \\b\\f\\r\\u001f\","
    R"json("uuid":"S-1"},)json"
    R"json({"backgroundColor":{"alpha":1,"blue":0.1,"green":1e+21,"red":-0},"elements":[)json"
    R"json({"kind":"text","value":{"adjustsHeightToFit":true,"frame":{"height":50,"width":100,"x":-0,"y":0},)json"
    R"json("opacity":0.75,"runs":[{"style":{"alignment":0,"color":{"alpha":1,"blue":0,"green":0,"red":0},)json"
    R"json("fontName":"Apple SD Gothic Neo","lineHeightMultiple":1,"pointSize":60,"tracking":2},)json"
    R"json("text":"Line1\nLine2"}],"useAllCaps":false,"uuid":"T-2","verticalAlignment":0}}],)json"
    R"json("hotKey":"","isEnabled":false,"label":"","notes":"","uuid":"S-2"}],"uuid":"G-1"},)json"
    R"json({"color":{"alpha":1,"blue":0,"green":0,"red":1},"name":"후렴","slides":[],"uuid":"G-2"}],)json"
    R"json("storedTitle":"은혜 Amazing/Grace","uuid":"SONG-1"})json";

// Builds a song with no groups, no arrangements and default licence data. Empty lists are still
// written as [], and "shouldDisplay" is written even when false.
SongPtr bareSong()
{
    return std::make_shared<Song>("SONG-2", "", std::nullopt, QStringLiteral("메모 / notes"), QSizeF(1024, 768),
                                  CCLIInfo{}, QList<SlideGroupPtr>{}, QList<SongArrangement>{}, std::nullopt);
}

// This text is also the old file content in the failed-write test, so it must stay shorter than
// the 512-byte limit set there.
const char bareJson[] =
    R"json({"arrangements":[],"authoredSize":[1024,768],"ccli":{"shouldDisplay":false},"formatVersion":1,)json"
    R"json("groups":[],"notes":"메모 / notes","storedTitle":"","uuid":"SONG-2"})json";

// One valid song holding each kind of record once; failure rows change one piece of it.
const char baseJson[] =
    R"json({"arrangements":[{"groupIDs":["G"],"name":"A","uuid":"A"}],"authoredSize":[1920,1080],)json"
    R"json("ccli":{"shouldDisplay":false},"formatVersion":1,"groups":[{"color":{"alpha":1,"blue":0,"green":0,"red":0},)json"
    R"json("name":"G","slides":[{"background":{"endBehavior":"loop","fit":"fit","isMuted":true,"kind":"video",)json"
    R"json("url":"file:///m/a.mov","volume":1},"backgroundColor":{"alpha":1,"blue":0,"green":0,"red":0},"elements":[)json"
    R"json({"kind":"text","value":{"adjustsHeightToFit":false,"frame":{"height":50,"width":100,"x":0,"y":0},)json"
    R"json("opacity":1,"runs":[{"style":{"alignment":1,"color":{"alpha":1,"blue":1,"green":1,"red":1},)json"
    R"json("fontName":"Helvetica","lineHeightMultiple":1,"pointSize":48},"text":"가"}],"useAllCaps":false,)json"
    R"json("uuid":"T","verticalAlignment":1}},{"kind":"shape","value":{"fillColor":{"alpha":1,"blue":0,"green":0,)json"
    R"json("red":0},"frame":{"height":1,"width":1,"x":0,"y":0},"opacity":1,"uuid":"SH"}},{"kind":"image","value":{)json"
    R"json("fit":"fill","frame":{"height":1,"width":1,"x":0,"y":0},"opacity":1,"url":"file:///m/p.png","uuid":"P"}}],)json"
    R"json("hotKey":"","isEnabled":true,"label":"","notes":"","uuid":"S"}],"uuid":"G"}],"storedTitle":"T","uuid":"U"})json";

// Returns the base JSON with one piece swapped. QByteArray::replace changes every match, so the
// search text must be long enough to be unique: "opacity":1 alone would hit three elements, while
// "opacity":1,"runs" hits the text element alone.
QByteArray replaced(const QByteArray& find, const QByteArray& replacement)
{
    QByteArray bytes(baseJson);
    // Stops the whole run when the text is absent. Without this a row would quietly test the
    // unchanged base JSON after someone edits it.
    if (!bytes.contains(find))
        qFatal("fixture text not found: %s", find.constData());
    return bytes.replace(find, replacement);
}

// Plain == treats -0.0 and 0.0 as equal, so the sign bit is compared as well. NaN is unequal to
// itself and therefore gives false even against NaN.
bool sameNumber(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

// The QTest macros return from the function they stand in, so a mismatch leaves this helper but
// not its caller. Callers have to ask QTest::currentTestFailed() before going on. The same holds
// for the slide and song helpers below.
void compareText(const TextElement& a, const TextElement& b)
{
    QCOMPARE(a.uuid, b.uuid);
    QVERIFY(a.frame == b.frame);
    QCOMPARE(a.verticalAlignment, b.verticalAlignment);
    QVERIFY(sameNumber(a.opacity, b.opacity));
    QCOMPARE(a.useAllCaps, b.useAllCaps);
    QCOMPARE(a.adjustsHeightToFit, b.adjustsHeightToFit);
    QVERIFY(a.shadow == b.shadow);
    QVERIFY(a.stroke == b.stroke);
    QVERIFY(a.runs == b.runs);
    QVERIFY(a.placedByHand == b.placedByHand);
    // Comparing presence first makes the dereference of both values below valid: when a has a
    // value, b is known to have one too.
    QCOMPARE(a.captionScale.has_value(), b.captionScale.has_value());
    if (a.captionScale)
        QVERIFY(sameNumber(*a.captionScale, *b.captionScale));
}

void compareSlide(const Slide& a, const Slide& b)
{
    QCOMPARE(a.uuid, b.uuid);
    QCOMPARE(a.label, b.label);
    QVERIFY(a.notes == b.notes);
    QCOMPARE(a.hotKey, b.hotKey);
    QCOMPARE(a.isEnabled, b.isEnabled);
    QVERIFY(a.backgroundColor == b.backgroundColor);
    QVERIFY(a.background == b.background);
    // Must come before the loop, which indexes b by a's size.
    QCOMPARE(a.elements.size(), b.elements.size());
    for (qsizetype i = 0; i < a.elements.size(); ++i) {
        const SlideElement& x = a.elements.at(i);
        const SlideElement& y = b.elements.at(i);
        // The kinds must match before the switch, because it picks the accessor for both elements
        // from x's kind alone.
        QCOMPARE(x.kind(), y.kind());
        switch (x.kind()) {
        case SlideElement::Kind::text:
            compareText(*x.text(), *y.text());
            break;
        case SlideElement::Kind::shape:
            QCOMPARE(x.shape()->uuid, y.shape()->uuid);
            QVERIFY(x.shape()->frame == y.shape()->frame);
            QVERIFY(x.shape()->fillColor == y.shape()->fillColor);
            QVERIFY(sameNumber(x.shape()->opacity, y.shape()->opacity));
            break;
        case SlideElement::Kind::image:
            QCOMPARE(x.image()->uuid, y.image()->uuid);
            QVERIFY(x.image()->frame == y.image()->frame);
            QCOMPARE(x.image()->url, y.image()->url);
            QCOMPARE(x.image()->fit, y.image()->fit);
            QVERIFY(sameNumber(x.image()->opacity, y.image()->opacity));
            break;
        }
        // A mismatch inside compareText returns just from there. Stopping here keeps one real
        // difference from being followed by more failures for later elements.
        if (QTest::currentTestFailed())
            return;
    }
}

// Walks two songs field by field, down through groups to slides, so a failure names the field and
// not just "songs differ". The file URL is not compared, since a song decoded from memory has
// none; tests that care check it themselves.
void compareSong(const Song& a, const Song& b)
{
    QCOMPARE(a.formatVersion, b.formatVersion);
    QCOMPARE(a.uuid, b.uuid);
    QCOMPARE(a.storedTitle, b.storedTitle);
    QVERIFY(a.category == b.category);
    QVERIFY(a.notes == b.notes);
    QCOMPARE(a.authoredSize, b.authoredSize);
    QVERIFY(a.ccli == b.ccli);
    QVERIFY(a.arrangements == b.arrangements);
    // As with slides, equal counts are needed before b's groups are indexed by a's size.
    QCOMPARE(a.groups.size(), b.groups.size());
    for (qsizetype g = 0; g < a.groups.size(); ++g) {
        const SlideGroup& x = *a.groups.at(g);
        const SlideGroup& y = *b.groups.at(g);
        QCOMPARE(x.uuid, y.uuid);
        QCOMPARE(x.name, y.name);
        QVERIFY(x.color == y.color);
        QCOMPARE(x.slides.size(), y.slides.size());
        for (qsizetype s = 0; s < x.slides.size(); ++s) {
            compareSlide(*x.slides.at(s), *y.slides.at(s));
            if (QTest::currentTestFailed())
                return;
        }
    }
}

// Runs a decode that is expected to throw and hands the error back for inspection. Just
// SongCodec::Error is caught; another exception type would travel on to the test.
SongCodec::Error decodeError(const QByteArray& bytes, const std::optional<QUrl>& url = std::nullopt)
{
    try {
        SongCodec::decode(bytes, url);
    } catch (const SongCodec::Error& error) {
        return error;
    }
    // qFatal does not return, so the function needs no return value on this path. It ends the
    // whole run, not just the current row.
    qFatal("decoding did not fail");
}

} // namespace

// QTest runs the private slots in declaration order. A slot whose name ends in _data is not a test
// itself: it fills the table for the slot with the same name without the suffix, which then runs
// once per row.
class TestSongCodec : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void awkwardNumbersReadBackExactly();
    void readingFailures_data();
    void readingFailures();
    void unsupportedVersion_data();
    void unsupportedVersion();
    void unsupportedVersionMessageForTwo();
    void lenientReading_data();
    void lenientReading();
    void absentValuesReadBackAbsent();
    void frameZIsNotStored();
    void formatVersionAtOrBelowOneIsKeptUntilEncoded_data();
    void formatVersionAtOrBelowOneIsKeptUntilEncoded();
    void nonFiniteNumbersAreRefused_data();
    void nonFiniteNumbersAreRefused();
    void readSetsFileURLAndNamesTheFileInErrors();
    void writeTargets_data();
    void writeTargets();
    void writeWithoutTargetIsNoSuchFile();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void writeOntoAFolderFails();
    void decodingASlideOrTextElementAlone();
};

void TestSongCodec::roundTrip_data()
{
    QTest::addColumn<SongPtr>("song");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("every kind of record") << everyKindSong() << QByteArray(everyKindJson);
    QTest::newRow("bare song, other optionals") << bareSong() << QByteArray(bareJson);
}

// Checks four things in order: the written bytes, the decoded values, the bytes written from the
// decoded song, and a second encoding of the original. The third would catch a value that reads
// back equal but writes differently, and the last shows that encoding once does not change what is
// written next.
void TestSongCodec::roundTrip()
{
    QFETCH(SongPtr, song);
    QFETCH(QByteArray, expected);

    const QByteArray bytes = SongCodec::encode(*song);
    QCOMPARE(bytes, expected);

    const SongPtr decoded = SongCodec::decode(bytes);
    compareSong(*decoded, *song);
    if (QTest::currentTestFailed())
        return;
    // A song decoded from bytes without a URL must not claim to come from a file.
    QVERIFY(!decoded->fileURL);
    QCOMPARE(SongCodec::encode(*decoded), expected);
    QCOMPARE(SongCodec::encode(*song), expected);
}

void TestSongCodec::awkwardNumbersReadBackExactly()
{
    const SongPtr song = SongCodec::decode(QByteArray(everyKindJson));
    const Slide& second = *song->groups.first()->slides.at(1);
    // -0.0 == 0.0 is true, so the sign bit has to be asked for directly.
    QVERIFY(std::signbit(second.backgroundColor.red));
    QCOMPARE(second.backgroundColor.green, 1e21);
    QCOMPARE(second.backgroundColor.blue, 0.1);
    const TextElement& first = *song->groups.first()->slides.first()->textElements().first();
    // QCOMPARE on doubles accepts a tiny relative difference. These two need the identical value
    // back, so they use == instead.
    QVERIFY(first.frame.x == 86.4);
    QVERIFY(first.frame.y == 57.333333333333336);
    QCOMPARE(first.runs.at(1).text, QStringLiteral("🙏 A/B"));
}

// Each row pairs broken input with the exact text of the problem. Syntax errors give a zero-based
// byte position; errors in valid JSON give the key path, with array indexes, such as
// groups[0].name.
void TestSongCodec::readingFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("underlying");

    // The key path in quotes, then the problem.
    const auto at = [](const char* path, const char* problem) {
        return QLatin1Char('"') + QLatin1StringView(path) + QStringLiteral("\": ") + QString::fromUtf8(problem);
    };
    QTest::newRow("empty") << QByteArray()
                           << QString::fromUtf8("올바른 JSON이 아닙니다 — 내용이 비어 있습니다 (바이트 위치 0)");
    // The input is 8 bytes long, at positions 0 to 7, so the reported position 8 is the end of the
    // input, where the value should begin.
    QTest::newRow("cut short")
        << QByteArray(R"({"uuid":)")
        << QString::fromUtf8("올바른 JSON이 아닙니다 — 값이 있어야 할 곳에서 내용이 끝났습니다 (바이트 위치 8)");
    QTest::newRow("text after the value")
        << QByteArray("{} x")
        << QString::fromUtf8("올바른 JSON이 아닙니다 — 값 뒤에 다른 내용이 있습니다 (바이트 위치 3)");
    // {"a":" takes up positions 0 to 5, so the bad byte is at 6. The same count holds for the
    // control character in the row after the next literal.
    QTest::newRow("not UTF-8") << QByteArray("{\"a\":\"\xff\"}")
                               << QString::fromUtf8(
                                      "올바른 JSON이 아닙니다 — 문자열이 올바른 UTF-8이 아닙니다 (바이트 위치 6)");
    QTest::newRow("raw control character")
        << QByteArray("{\"a\":\"\x01\"}")
        << QString::fromUtf8(
               "올바른 JSON이 아닙니다 — 문자열 안에 이스케이프하지 않은 제어 문자가 있습니다 (바이트 위치 6)");
    // With 300 opening brackets the error is at position 256, which is the 257th bracket. So 256
    // levels are accepted and one more is refused.
    QTest::newRow("nested too deeply") << QByteArray(300, '[')
                                       << QString::fromUtf8(
                                              "올바른 JSON이 아닙니다 — 너무 깊게 중첩되어 있습니다 (바이트 위치 256)");
    QTest::newRow("top level is an array")
        << QByteArray("[1]") << QString::fromUtf8("최상위 값: JSON 객체가 아닙니다 (배열)");
    QTest::newRow("missing required key")
        << replaced(R"(,"uuid":"U"})", "}") << QString::fromUtf8(R"("uuid": 필수 키가 없습니다)");
    // A null in a required key is reported differently from a missing key, and the message names
    // the type that was expected. For optional keys null is accepted; the lenient rows cover that.
    QTest::newRow("null required key") << replaced(R"("storedTitle":"T")", R"("storedTitle":null)")
                                       << QString::fromUtf8(R"("storedTitle": 값이 null입니다 (기대: 문자열))");
    QTest::newRow("wrong type") << replaced(R"("name":"G")", R"("name":5)")
                                << QString::fromUtf8(
                                       R"("groups[0].name": 형식이 맞지 않습니다 (기대: 문자열, 실제: 숫자))");
    // Being optional does not excuse a wrong type: the key may be missing or null, but a number
    // where text belongs is still an error.
    QTest::newRow("wrong type of an optional key")
        << replaced(R"("ccli":)", R"("category":5,"ccli":)")
        << QString::fromUtf8(R"("category": 형식이 맞지 않습니다 (기대: 문자열, 실제: 숫자))");
    QTest::newRow("formatVersion not whole") << replaced(R"("formatVersion":1)", R"("formatVersion":1.5)")
                                             << QString::fromUtf8(R"("formatVersion": 정수가 아닙니다 (1.5))");
    QTest::newRow("formatVersion as a string")
        << replaced(R"("formatVersion":1)", R"("formatVersion":"2")")
        << QString::fromUtf8(R"("formatVersion": 형식이 맞지 않습니다 (기대: 숫자, 실제: 문자열))");
    // The value is whole and far below 1, yet it does not fit a 64-bit integer, so it is refused
    // and not taken as an old version number.
    QTest::newRow("formatVersion beyond 64 bits")
        << replaced(R"("formatVersion":1)", R"("formatVersion":-1e30)")
        << QString::fromUtf8(R"("formatVersion": 정수 범위를 벗어납니다 (-1e+30))");
    // Too few numbers are an error, while extra entries after the first two are ignored, as a
    // lenient row shows.
    QTest::newRow("authoredSize with one number")
        << replaced("[1920,1080]", "[1920]")
        << QString::fromUtf8(R"("authoredSize": 숫자가 두 개(너비, 높이) 있어야 합니다 (1개))");
    QTest::newRow("authoredSize with a string")
        << replaced("[1920,1080]", R"([1920,"x"])")
        << QString::fromUtf8(R"("authoredSize[1]": 형식이 맞지 않습니다 (기대: 숫자, 실제: 문자열))");
    QTest::newRow("unknown element kind")
        << replaced(R"("kind":"shape")", R"("kind":"video")")
        << at("groups[0].slides[0].elements[1].kind", R"(알 수 없는 요소 종류입니다 ("video"))");
    QTest::newRow("picture url not a URL")
        << replaced(R"("url":"file:///m/p.png")", R"("url":"not a url")")
        << at("groups[0].slides[0].elements[2].value.url", R"(올바른 URL이 아닙니다 ("not a url"))");
    QTest::newRow("picture url empty") << replaced(R"("url":"file:///m/p.png")", R"("url":"")")
                                       << at("groups[0].slides[0].elements[2].value.url",
                                             R"(올바른 URL이 아닙니다 (""))");
    // Names of enumerated values are matched with their case, so "Fill" is not "fill".
    QTest::newRow("picture fit in the wrong case")
        << replaced(R"("fit":"fill")", R"("fit":"Fill")")
        << at("groups[0].slides[0].elements[2].value.fit", R"(허용되지 않는 값입니다 ("Fill"))");
    // The values 0 and 2 occur in the full fixture and 1 in the base text, so 3 is the first
    // number past those in use.
    QTest::newRow("verticalAlignment 3") << replaced(R"("verticalAlignment":1)", R"("verticalAlignment":3)")
                                         << at("groups[0].slides[0].elements[0].value.verticalAlignment",
                                               R"(허용되지 않는 값입니다 (3))");
    QTest::newRow("verticalAlignment not whole")
        << replaced(R"("verticalAlignment":1)", R"("verticalAlignment":1.5)")
        << at("groups[0].slides[0].elements[0].value.verticalAlignment", R"(정수가 아닙니다 (1.5))");
    QTest::newRow("alignment not whole") << replaced(R"("alignment":1,)", R"("alignment":1.5,)")
                                         << at("groups[0].slides[0].elements[0].value.runs[0].style.alignment",
                                               R"(정수가 아닙니다 (1.5))");
    QTest::newRow("lineSpacing of the wrong type")
        << replaced(R"("lineHeightMultiple":1,)", R"("lineHeightMultiple":1,"lineSpacing":"1",)")
        << at("groups[0].slides[0].elements[0].value.runs[0].style.lineSpacing",
              R"(형식이 맞지 않습니다 (기대: 숫자, 실제: 문자열))");
    QTest::newRow("placedByHand of the wrong type")
        << replaced(R"("opacity":1,"runs")", R"("opacity":1,"placedByHand":"yes","runs")")
        << at("groups[0].slides[0].elements[0].value.placedByHand",
              R"(형식이 맞지 않습니다 (기대: 불리언, 실제: 문자열))");
    QTest::newRow("colour without alpha")
        << replaced(R"({"alpha":1,"blue":0,"green":0,"red":0},"name")", R"({"blue":0,"green":0,"red":0},"name")")
        << QString::fromUtf8(R"("groups[0].color.alpha": 필수 키가 없습니다)");
    QTest::newRow("cue endBehavior hold")
        << replaced(R"("endBehavior":"loop")", R"("endBehavior":"hold")")
        << at("groups[0].slides[0].background.endBehavior", R"(허용되지 않는 값입니다 ("hold"))");
    QTest::newRow("cue fit Fill") << replaced(R"("fit":"fit")", R"("fit":"Fill")")
                                  << at("groups[0].slides[0].background.fit", R"(허용되지 않는 값입니다 ("Fill"))");
    QTest::newRow("cue kind movie") << replaced(R"("kind":"video")", R"("kind":"movie")")
                                    << at("groups[0].slides[0].background.kind", R"(허용되지 않는 값입니다 ("movie"))");
    QTest::newRow("cue without volume") << replaced(R"(,"volume":1})", "}")
                                        << at("groups[0].slides[0].background.volume", R"(필수 키가 없습니다)");
    QTest::newRow("cue url not a URL") << replaced(R"("url":"file:///m/a.mov")", R"("url":"http://x y")")
                                       << at("groups[0].slides[0].background.url",
                                             R"(올바른 URL이 아닙니다 ("http://x y"))");
    QTest::newRow("cue isMuted null") << replaced(R"("isMuted":true)", R"("isMuted":null)")
                                      << at("groups[0].slides[0].background.isMuted",
                                            R"(값이 null입니다 (기대: 불리언))");
}

// Without a URL the error carries none and its description starts with <memory> in place of a file
// name. The description must be that prefix followed by the underlying text unchanged.
void TestSongCodec::readingFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, underlying);
    const SongCodec::Error error = decodeError(bytes);
    QCOMPARE(error.errorCase(), SongCodec::Error::Case::unreadable);
    QVERIFY(!error.url());
    QCOMPARE(error.underlying(), underlying);
    QCOMPARE(error.description(), QStringLiteral("<memory>: 읽을 수 없습니다 — ") + underlying);
}

void TestSongCodec::unsupportedVersion_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("found");
    // There are no other keys here, so an unsupported version has to be reported before missing
    // required keys are looked for. A newer format may have moved them, and the user should hear
    // about the version first.
    QTest::newRow("nothing but the version") << QByteArray(R"({"formatVersion":2})") << qint64(2);
    // Makes "groups" a number and adds a key "x" whose opening bracket takes over the original
    // array, so the text stays valid JSON. A "groups" of the wrong type must not hide the version
    // error.
    QTest::newRow("whatever the rest holds")
        << replaced(R"("formatVersion":1,"groups":[)", R"("formatVersion":7,"groups":5,"x":[)") << qint64(7);
    QTest::newRow("written as a double") << QByteArray(R"({"formatVersion":2.0})") << qint64(2);
}

// A URL is passed, yet the description must be the plain version sentence without the file name,
// unlike the unreadable case.
void TestSongCodec::unsupportedVersion()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, found);
    const SongCodec::Error error = decodeError(bytes, QUrl::fromLocalFile("/songs/새 곡.vesperon"));
    QCOMPARE(error.errorCase(), SongCodec::Error::Case::unsupportedVersion);
    QCOMPARE(error.found(), found);
    QCOMPARE(error.supported(), qint64(1));
    QCOMPARE(error.description(), QStringLiteral("이 곡은 형식 %1으로 저장되어 있습니다. 이 버전은 1까지 읽습니다 — "
                                                 "앱을 업데이트하세요.")
                                      .arg(found));
}

// Builds the error directly, without decoding, and spells the full sentence out, so the wording is
// checked without the %1 substitution used in the test above.
void TestSongCodec::unsupportedVersionMessageForTwo()
{
    QCOMPARE(SongCodec::Error::unsupportedVersion(2, 1).description(),
             QStringLiteral("이 곡은 형식 2으로 저장되어 있습니다. 이 버전은 1까지 읽습니다 — 앱을 업데이트하세요."));
}

// Inputs that read although they are not in the written form; each writes back as the base.
void TestSongCodec::lenientReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Adds a key that the reader does not know to each kind of object. Only replaced() checks that
    // its search text exists; the chained calls are plain QByteArray::replace, which changes
    // nothing when there is no match, so keep these texts in step with the base JSON.
    QTest::newRow("unknown keys at every level")
        << QByteArray(baseJson)
               .replace(R"({"arrangements")", R"({"zz":[1,{"a":null}],"arrangements")")
               .replace(R"("groupIDs")", R"("extra":1,"groupIDs")")
               .replace(R"({"shouldDisplay")", R"({"other":"x","shouldDisplay")")
               .replace(R"("name":"G")", R"("name":"G","more":true)")
               .replace(R"("hotKey")", R"("transition":{},"hotKey")")
               .replace(R"({"kind":"shape")", R"({"id":3,"kind":"shape")")
               .replace(R"("opacity":1,"uuid":"SH")", R"("opacity":1,"rotation":90,"uuid":"SH")")
               .replace(R"({"height":50,)", R"({"z":5,"height":50,)")
               .replace(R"("fontName")", R"("kern":1,"fontName")")
               .replace(R"("isMuted")", R"("rate":2,"isMuted")");
    QTest::newRow("null for every optional key")
        << replaced(R"("ccli":{"shouldDisplay":false})",
                    R"("category":null,"notes":null,"ccli":{"author":null,"shouldDisplay":false,"songTitle":null})")
               .replace(R"("opacity":1,"runs")",
                        R"("captionScale":null,"opacity":1,"placedByHand":null,"shadow":null,"stroke":null,"runs")")
               .replace(R"("lineHeightMultiple":1,)", R"("lineHeightMultiple":1,"lineSpacing":null,"tracking":null,)");
    // Zero means the same as an absent key, and that includes -0.0, so neither key may appear when
    // the song is written again.
    QTest::newRow("zero lineSpacing and tracking written out")
        << replaced(R"("lineHeightMultiple":1,)", R"("lineHeightMultiple":1,"lineSpacing":0,"tracking":-0.0,)");
    QTest::newRow("white space, byte-order mark and escapes")
        << QByteArray("\xEF\xBB\xBF \n") +
               replaced(R"("text":"가")", R"( "text" :	"\uAC00" )")
                   .replace(R"(file:///m/p.png)", R"(file:\/\/\/m\/p.png)") +
               "\r\n";
    // A number counts as whole by its value, not its spelling: 1.0, 1e0 and 10E-1 are all 1, and
    // 1.08e3 is 1080. The two extra entries after the size, one of them a string, are ignored.
    QTest::newRow("integers written as doubles")
        << replaced(R"("formatVersion":1)", R"("formatVersion":1.0)")
               .replace(R"("verticalAlignment":1)", R"("verticalAlignment":1e0)")
               .replace(R"("alignment":1,)", R"("alignment":10E-1,)")
               .replace("[1920,1080]", "[1920.0,1.08e3,7,\"extra\"]");
}

// Comparing with the base text works because that text is itself in the written form, with sorted
// keys and no spaces. An edit to it must keep that form or all the rows fail.
void TestSongCodec::lenientReading()
{
    QFETCH(QByteArray, bytes);
    const SongPtr song = SongCodec::decode(bytes);
    QCOMPARE(SongCodec::encode(*song), QByteArray(baseJson));
}

// Missing keys must come back as empty optionals, not as default values. Line spacing and tracking
// are plain numbers instead, so null in the one and a missing key in the other both read as 0.
void TestSongCodec::absentValuesReadBackAbsent()
{
    const SongPtr song =
        SongCodec::decode(replaced(R"("lineHeightMultiple":1,)", R"("lineHeightMultiple":1,"lineSpacing":null,)"));
    QVERIFY(!song->category);
    QVERIFY(!song->notes);
    QVERIFY(song->ccli.isEmpty());
    const TextElement& text = *song->slides().first()->textElements().first();
    QVERIFY(!text.shadow);
    QVERIFY(!text.stroke);
    QVERIFY(!text.placedByHand);
    QVERIFY(!text.captionScale);
    QCOMPARE(text.runs.first().style.lineSpacing, 0.0);
    QCOMPARE(text.runs.first().style.tracking, 0.0);
}

// A z in the input is treated as an unknown key, so the frame keeps 0 and not the 5 given here.
void TestSongCodec::frameZIsNotStored()
{
    const SongPtr song = SongCodec::decode(replaced(R"({"height":50,)", R"({"height":50,"z":5,)"));
    QCOMPARE(song->slides().first()->textElements().first()->frame.z, 0.0);
}

void TestSongCodec::formatVersionAtOrBelowOneIsKeptUntilEncoded_data()
{
    QTest::addColumn<qint64>("version");
    QTest::newRow("0") << qint64(0);
    QTest::newRow("-3") << qint64(-3);
}

void TestSongCodec::formatVersionAtOrBelowOneIsKeptUntilEncoded()
{
    QFETCH(qint64, version);
    const SongPtr song =
        SongCodec::decode(replaced(R"("formatVersion":1)", "\"formatVersion\":" + QByteArray::number(version)));
    // Has to be checked before the encode below, because encoding sets the song's version to 1 in
    // the object as well as in the text.
    QCOMPARE(song->formatVersion, version);
    QCOMPARE(SongCodec::encode(*song), QByteArray(baseJson));
    QCOMPARE(song->formatVersion, qint64(1));
}

void TestSongCodec::nonFiniteNumbersAreRefused_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity();
}

// JSON has no way to write NaN or infinity, so encoding must throw and name the place by its key
// path.
void TestSongCodec::nonFiniteNumbersAreRefused()
{
    QFETCH(double, value);
    const SongPtr song = everyKindSong();
    // Tracking is buried under groups, slides, elements and runs, which makes the reported path
    // exercise keys and indexes together. Each fixture call builds new objects, so changing this
    // one does not reach other rows.
    song->groups.first()->slides.at(1)->textElements().first()->runs.first().style.tracking = value;
    try {
        SongCodec::encode(*song);
        // QFAIL returns from the test and throws nothing, so the catch below cannot swallow it.
        QFAIL("encoding did not fail");
    } catch (const SongCodec::EncodingError& error) {
        QCOMPARE(error.path(), QStringLiteral("groups[0].slides[1].elements[0].value.runs[0].style.tracking"));
        QCOMPARE(error.description(),
                 QStringLiteral("곡을 저장할 수 없습니다 — 숫자가 아닌 값(NaN 또는 무한대)이 있습니다: "
                                "groups[0].slides[1].elements[0].value.runs[0].style.tracking"));
    }

    // The authored size sits in an array at the top.
    const SongPtr other = bareSong();
    // Height is the second entry of the size array, hence index 1 in the path.
    other->authoredSize.setHeight(value);
    try {
        SongCodec::encode(*other);
        QFAIL("encoding did not fail");
    } catch (const SongCodec::EncodingError& error) {
        QCOMPARE(error.path(), QStringLiteral("authoredSize[1]"));
    }
}

void TestSongCodec::readSetsFileURLAndNamesTheFileInErrors()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("주님의 은혜.vesperon"));
    QVERIFY(test::writeFile(path, baseJson));
    const QUrl url = QUrl::fromLocalFile(path);
    QCOMPARE(SongCodec::read(url)->fileURL.value_or(QUrl()), url);

    // Overwrites the good file with one that has a supported version and nothing else, so reading
    // passes the version check and stops at the first missing key, "arrangements".
    QVERIFY(test::writeFile(path, R"({"formatVersion":1})"));
    try {
        SongCodec::read(url);
        QFAIL("reading did not fail");
    } catch (const SongCodec::Error& error) {
        QCOMPARE(error.url().value_or(QUrl()), url);
        QCOMPARE(error.description(),
                 QStringLiteral("주님의 은혜.vesperon: 읽을 수 없습니다 — \"arrangements\": 필수 키가 없습니다"));
    }

    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("없는 곡.vesperon")));
    try {
        SongCodec::read(missing);
        QFAIL("reading did not fail");
    } catch (const SongCodec::Error& error) {
        QCOMPARE(error.errorCase(), SongCodec::Error::Case::unreadable);
        QCOMPARE(error.url().value_or(QUrl()), missing);
        // Checks just the start of the message, which leaves room for further text after the
        // reason.
        QVERIFY2(error.description().startsWith(QStringLiteral("없는 곡.vesperon: 읽을 수 없습니다 — 파일이 없습니다")),
                 qPrintable(error.description()));
    }

    // A folder where a file should be: the system's own reason.
    const QUrl folder = QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder.vesperon")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.vesperon")));
    try {
        SongCodec::read(folder);
        QFAIL("reading did not fail");
    } catch (const SongCodec::Error& error) {
        QVERIFY2(error.description().startsWith(QStringLiteral("folder.vesperon: 읽을 수 없습니다 — ")),
                 qPrintable(error.description()));
    }
}

// Pairs the file name asked for with the one that must be written. The native extension is kept in
// whatever case it was typed; any other is replaced after the last dot, so v1.2.pro becomes
// v1.2.vesperon; and a name without one gets it added.
void TestSongCodec::writeTargets_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("native extension") << QStringLiteral("a.vesperon") << QStringLiteral("a.vesperon");
    QTest::newRow("extension in another case") << QStringLiteral("a.VesPeron") << QStringLiteral("a.VesPeron");
    QTest::newRow("ProPresenter 6 document")
        << QStringLiteral("Amazing Grace.pro6") << QStringLiteral("Amazing Grace.vesperon");
    QTest::newRow("several dots") << QStringLiteral("v1.2.pro") << QStringLiteral("v1.2.vesperon");
    QTest::newRow("no extension") << QStringLiteral("주 하나님") << QStringLiteral("주 하나님.vesperon");
}

void TestSongCodec::writeTargets()
{
    QFETCH(QString, given);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString givenPath = dir.filePath(given);
    const bool foreign = given != written;
    // Puts a file of another format at the given path first, so the test can show later that
    // saving beside it leaves it as it was.
    if (foreign)
        QVERIFY(test::writeFile(givenPath, "<RVPresentationDocument/>"));
    const SongPtr song = bareSong();
    // Starting from 0 makes the update to version 1 visible on the object after writing.
    song->formatVersion = 0;
    SongCodec::write(*song, QUrl::fromLocalFile(givenPath));

    // The song must point to the file really written, not to the path that was asked for.
    QCOMPARE(song->fileURL.value_or(QUrl()), QUrl::fromLocalFile(dir.filePath(written)));
    QCOMPARE(song->formatVersion, qint64(1));
    QCOMPARE(test::readFile(dir.filePath(written)), QByteArray(bareJson));
    if (foreign)
        QCOMPARE(test::readFile(givenPath), QByteArray("<RVPresentationDocument/>"));
    // Two files when the foreign one is present, otherwise one: the write must not leave another
    // visible file in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), foreign ? 2 : 1);

    // Without a URL the song goes where it came from.
    song->storedTitle = QStringLiteral("다시");
    SongCodec::write(*song);
    QVERIFY(test::readFile(dir.filePath(written)).contains("\"storedTitle\":\"다시\""));
}

// With neither a URL argument nor a file URL in the song there is nowhere to write. The version
// must still be 0 afterwards, so the failed call may not have updated the song on its way to the
// error.
void TestSongCodec::writeWithoutTargetIsNoSuchFile()
{
    const SongPtr song = bareSong();
    song->formatVersion = 0;
    try {
        SongCodec::write(*song);
        QFAIL("writing did not fail");
    } catch (const FileSystemError& error) {
        QCOMPARE(error.kind(), FileSystemError::Kind::noSuchFile);
    }
    QVERIFY(!song->fileURL);
    QCOMPARE(song->formatVersion, qint64(0));
}

void TestSongCodec::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("notFinite");
    QTest::newRow("number not finite") << true;
    QTest::newRow("file system refuses") << false;
}

// Saves a small song, then makes a second save to the same path fail, either while encoding or
// while writing. Afterwards the old bytes must be intact, no stray file may remain, and the second
// song must still point to its former place.
void TestSongCodec::failedWriteKeepsTheOldFile()
{
    QFETCH(bool, notFinite);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.vesperon"));
    const QUrl url = QUrl::fromLocalFile(path);
    SongPtr old = bareSong();
    SongCodec::write(*old, url);

    const SongPtr song = everyKindSong();
    const QUrl elsewhere = QUrl::fromLocalFile(QStringLiteral("/elsewhere/x.vesperon"));
    // The URL differs from the write target, so the last check can tell whether the failed write
    // changed it.
    song->fileURL = elsewhere;
    if (notFinite) {
        song->groups.first()->slides.first()->textElements().first()->opacity = std::nan("");
        QVERIFY_THROWS_EXCEPTION(SongCodec::EncodingError, SongCodec::write(*song, url));
    } else {
        // Writing as root ignores permissions, so the file-size limit makes the
        // system refuse: the new bytes are larger than the limit, the old ones not.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Passing the limit raises SIGXFSZ, whose default action ends the process. With the signal
        // ignored, the write call returns an error instead, which is what the codec has to report.
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        // Lowers just the soft limit; the hard limit stays, so the process may raise the soft one
        // again afterwards.
        limited.rlim_cur = 512;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The result is kept in a flag and checked after the limit and handler are restored. A
        // QTest macro in between could return early, leaving the limit in force for later tests,
        // and the limit also covers the test log when that goes to a file.
        bool refused = false;
        try {
            SongCodec::write(*song, url);
        } catch (const FileSystemError& error) {
            refused = error.kind() == FileSystemError::Kind::writeFailed;
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(refused);
    }
    QCOMPARE(test::readFile(path), QByteArray(bareJson));
    // Hidden and system entries are listed too, so a leftover temporary file would be seen even
    // under a dotted name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("song.vesperon")});
    QCOMPARE(song->fileURL.value_or(QUrl()), elsewhere);
}

// The target name is taken by a folder, so the save must fail without leaving a file next to it
// and without giving the song a URL. The folder itself is not in the list, which covers files
// alone.
void TestSongCodec::writeOntoAFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.vesperon")));
    const SongPtr song = bareSong();
    QVERIFY_THROWS_EXCEPTION(FileSystemError,
                             SongCodec::write(*song, QUrl::fromLocalFile(dir.filePath("taken.vesperon"))));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
    QVERIFY(!song->fileURL);
}

void TestSongCodec::decodingASlideOrTextElementAlone()
{
    // The shared pointer keeps the slide alive after the temporary song it came from is gone.
    const SlidePtr slide = everyKindSong()->slides().first();
    const QByteArray bytes = SongCodec::encode(*slide);
    // A slide encoded alone must give the same bytes as it does inside its song, so they can be
    // found as one unbroken piece of the full text.
    QVERIFY(QByteArray(everyKindJson).contains(bytes));
    compareSlide(*SongCodec::decodeSlide(bytes), *slide);

    try {
        // The bytes are valid JSON but describe a slide, so the text element reader must fail on
        // its first required key, "adjustsHeightToFit".
        SongCodec::decodeTextElement(bytes);
        QFAIL("a slide is not a text element");
    } catch (const SongCodec::Error& error) {
        QCOMPARE(error.description(),
                 QStringLiteral("<memory>: 읽을 수 없습니다 — \"adjustsHeightToFit\": 필수 키가 없습니다"));
    }
}

// Runs the tests with a core application and no GUI, so no display is needed. The class with
// Q_OBJECT is defined in a .cpp file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestSongCodec)
#include "tst_SongCodec.moc"

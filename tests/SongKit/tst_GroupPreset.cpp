#include <SongKit/Model/GroupPalette.h>
#include <SongKit/Model/GroupPreset.h>

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace vesperon;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(vesperon::RVColor)

namespace {

RVColor fromBytes(int red, int green, int blue)
{
    return RVColor{red / 255.0, green / 255.0, blue / 255.0, 1.0};
}

QByteArray written(const GroupPreset& preset)
{
    JsonWriter out;
    preset.write(out);
    return out.take();
}

GroupPreset readBack(const QByteArray& json)
{
    const JsonValue root = JsonReader::parseObject(json);
    return GroupPreset::read(JsonReader(root, QString()));
}

} // namespace

class TestGroupPreset : public QObject {
    Q_OBJECT

private slots:
    void swatches_data();
    void swatches();
    void standard_data();
    void standard();
    void defaultPreset();
    void matching_data();
    void matching();
    void equality();
    void jsonRoundTrip();
    void nonFiniteComponentIsNeverWritten_data();
    void nonFiniteComponentIsNeverWritten();
    void read_data();
    void read();
};

void TestGroupPreset::swatches_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<RVColor>("named");
    QTest::addColumn<RVColor>("expected");

    const auto row = [](int position, const QString& name, RVColor named, int r, int g, int b) {
        QTest::addRow("%d %s", position, qPrintable(name)) << position << name << named << fromBytes(r, g, b);
    };
    row(0, u"파랑"_s, GroupPalette::blue, 0, 0, 254);
    row(1, u"하늘"_s, GroupPalette::sky, 56, 182, 255);
    row(2, u"청록"_s, GroupPalette::teal, 0, 128, 128);
    row(3, u"초록"_s, GroupPalette::green, 34, 255, 6);
    row(4, u"노랑"_s, GroupPalette::yellow, 255, 212, 0);
    row(5, u"주황"_s, GroupPalette::orange, 252, 127, 8);
    row(6, u"빨강"_s, GroupPalette::red, 251, 0, 6);
    row(7, u"분홍"_s, GroupPalette::pink, 255, 79, 163);
    row(8, u"보라"_s, GroupPalette::violet, 138, 92, 255);
    row(9, u"자주"_s, GroupPalette::plum, 106, 0, 108);
    row(10, u"갈색"_s, GroupPalette::brown, 139, 90, 43);
    row(11, u"회색"_s, GroupPalette::grey, 67, 67, 67);
    row(12, u"검정"_s, GroupPalette::black, 0, 0, 0);
    row(13, u"흰색"_s, GroupPalette::white, 255, 255, 255);
}

void TestGroupPreset::swatches()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(RVColor, named);
    QFETCH(RVColor, expected);

    const QList<GroupPalette::Swatch>& swatches = GroupPalette::swatches();
    QCOMPARE(swatches.size(), 14);
    QCOMPARE(swatches.at(position).name, name);
    QVERIFY(swatches.at(position).color == named);
    QVERIFY(named == expected);
    QCOMPARE(named.alpha, 1.0);
}

void TestGroupPreset::standard_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<RVColor>("color");

    const auto row = [](int position, const QString& name, RVColor color) {
        QTest::addRow("%d %s", position, qPrintable(name)) << position << name << color;
    };
    row(0, u"Verse 1"_s, fromBytes(0, 0, 254));
    row(1, u"Verse 2"_s, fromBytes(34, 255, 6));
    row(2, u"Verse 3"_s, fromBytes(0, 128, 128));
    row(3, u"Verse 4"_s, fromBytes(255, 212, 0));
    row(4, u"Pre-Cho"_s, fromBytes(252, 127, 8));
    row(5, u"Chorus 1"_s, fromBytes(251, 0, 6));
    row(6, u"Chorus 2"_s, fromBytes(106, 0, 108));
    row(7, u"Bridge 1"_s, fromBytes(255, 255, 255));
    row(8, u"Tag"_s, fromBytes(0, 0, 0));
    row(9, u"Ending"_s, fromBytes(139, 90, 43));
    row(10, u"Group"_s, fromBytes(67, 67, 67));
}

void TestGroupPreset::standard()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(RVColor, color);

    const QList<GroupPreset>& kinds = GroupPreset::standard();
    QCOMPARE(kinds.size(), 11);
    QCOMPARE(kinds.at(position).name, name);
    QVERIFY(kinds.at(position).color == color);
}

void TestGroupPreset::defaultPreset()
{
    const GroupPreset& preset = GroupPreset::defaultPreset();
    QCOMPARE(preset.name, u"Group"_s);
    QVERIFY((preset.color == RVColor{67 / 255.0, 67 / 255.0, 67 / 255.0, 1.0}));
    QCOMPARE(&preset, &GroupPreset::standard().last());
}

void TestGroupPreset::matching_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // empty: no kind

    QTest::newRow("spaces and upper case") << u"  CHORUS 1 "_s << u"Chorus 1"_s;
    QTest::newRow("lower case") << u"pre-cho"_s << u"Pre-Cho"_s;
    QTest::newRow("tabs and wide spaces trimmed") << u"\t\u3000verse 1\u00A0"_s << u"Verse 1"_s;
    QTest::newRow("unknown number") << u"Chorus 3"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("line break not trimmed") << u"Tag\n"_s << QString();
    QTest::newRow("inner space must agree") << u"verse1"_s << QString();
    QTest::newRow("no prefix matching") << u"Verse"_s << QString();
}

void TestGroupPreset::matching()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const std::optional<GroupPreset> kind = GroupPreset::matching(name);
    if (expected.isEmpty()) {
        QVERIFY(!kind);
        return;
    }
    QVERIFY(kind);
    const auto builtIn = std::find_if(GroupPreset::standard().begin(), GroupPreset::standard().end(),
                                      [&](const GroupPreset& p) { return p.name == expected; });
    QVERIFY(builtIn != GroupPreset::standard().end());
    QCOMPARE(kind->name, expected);
    QVERIFY(*kind == *builtIn);
}

void TestGroupPreset::equality()
{
    const GroupPreset blueVerse{u"Verse 1"_s, GroupPalette::blue};
    const GroupPreset redVerse{u"Verse 1"_s, GroupPalette::red};
    QCOMPARE(blueVerse.id(), redVerse.id());
    QVERIFY(!(blueVerse == redVerse));

    // The same name stored decomposed and composed is the same kind.
    const QString composed = u"후렴"_s;
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    QVERIFY(composed != decomposed);
    const GroupPreset a{composed, GroupPalette::pink};
    const GroupPreset b{decomposed, GroupPalette::pink};
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(QSet<GroupPreset>({a, b}).size(), 1);
    QVERIFY((GroupPalette::Swatch{composed, GroupPalette::sky} == GroupPalette::Swatch{decomposed, GroupPalette::sky}));

    // A signed zero is still zero; NaN equals nothing, itself included.
    QVERIFY((GroupPreset{u"x"_s, RVColor{0.0, 0, 0, 1}} == GroupPreset{u"x"_s, RVColor{-0.0, 0, 0, 1}}));
    QCOMPARE(qHash(GroupPreset{u"x"_s, RVColor{0.0, 0, 0, 1}}), qHash(GroupPreset{u"x"_s, RVColor{-0.0, 0, 0, 1}}));
    const GroupPreset nan{u"x"_s, RVColor{std::numeric_limits<double>::quiet_NaN(), 0, 0, 1}};
    QVERIFY(!(nan == nan));
}

void TestGroupPreset::jsonRoundTrip()
{
    // Components outside 0…1 survive unchanged, and a Korean name byte for byte.
    const GroupPreset preset{u"후렴 2"_s, RVColor{1.5, -0.25, 254 / 255.0, -1}};
    const QByteArray bytes = written(preset);
    QCOMPARE(bytes, QByteArray("{\"color\":{\"alpha\":-1,\"blue\":0.996078431372549,\"green\":-0.25,\"red\":1.5},"
                               "\"name\":\"후렴 2\"}"));
    const GroupPreset back = readBack(bytes);
    QVERIFY(back == preset);
    QCOMPARE(back.name.toUtf8(), preset.name.toUtf8());
}

void TestGroupPreset::nonFiniteComponentIsNeverWritten_data()
{
    QTest::addColumn<RVColor>("color");
    QTest::addColumn<QString>("where");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN red") << RVColor{nan, 0, 0, 1} << u"color.red"_s;
    QTest::newRow("infinite alpha") << RVColor{0, 0, 0, inf} << u"color.alpha"_s;
    QTest::newRow("negative infinite green") << RVColor{0, -inf, 0, 1} << u"color.green"_s;
}

// JSON has no form for these: the writer refuses, naming the component, rather
// than putting down a null that no reader would take back.
void TestGroupPreset::nonFiniteComponentIsNeverWritten()
{
    QFETCH(RVColor, color);
    QFETCH(QString, where);
    try {
        written(GroupPreset{u"Tag"_s, color});
        QFAIL("a colour JSON cannot hold was written");
    } catch (const JsonWriter::NonFiniteNumber& error) {
        QCOMPARE(error.path(), where);
    }
}

void TestGroupPreset::read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("complete") << QByteArray(R"({"name":"Tag","color":{"red":0,"green":0,"blue":0,"alpha":1}})") << true;
    QTest::newRow("extra keys")
        << QByteArray(R"({"name":"Tag","extra":true,"color":{"red":0,"green":0,"blue":0,"alpha":1,"space":"srgb"}})")
        << true;
    QTest::newRow("no color") << QByteArray(R"({"name":"Tag"})") << false;
    QTest::newRow("no name") << QByteArray(R"({"color":{"red":0,"green":0,"blue":0,"alpha":1}})") << false;
    QTest::newRow("name not a string") << QByteArray(R"({"name":7,"color":{"red":0,"green":0,"blue":0,"alpha":1}})")
                                       << false;
    QTest::newRow("color not an object") << QByteArray(R"({"name":"Tag","color":"#000000"})") << false;
    QTest::newRow("color without alpha") << QByteArray(R"({"name":"Tag","color":{"red":0,"green":0,"blue":0}})")
                                         << false;
    QTest::newRow("component not a number")
        << QByteArray(R"({"name":"Tag","color":{"red":"0","green":0,"blue":0,"alpha":1}})") << false;
    QTest::newRow("component null") << QByteArray(R"({"name":"Tag","color":{"red":0,"green":null,"blue":0,"alpha":1}})")
                                    << false;
}

void TestGroupPreset::read()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);

    std::optional<GroupPreset> preset;
    try {
        preset = readBack(json);
    } catch (const JsonReader::Failure&) {
    }
    QCOMPARE(preset.has_value(), decodes);
    if (preset) {
        QCOMPARE(preset->name, u"Tag"_s);
        QVERIFY(preset->color == RVColor::black);
    }
}

QTEST_APPLESS_MAIN(TestGroupPreset)
#include "tst_GroupPreset.moc"

/*
 * Checks that a text template keeps its meaning in memory and through JSON, where an unset
 * property must stay distinct from one set to false or zero. A template with every property set
 * feeds the equality, exact-text and round-trip tests, while small JSON texts built around a fixed
 * id probe the reader one member at a time. Writing leaves out unset properties; reading treats
 * missing and null alike and throws on members of the wrong shape. Text boxes are the special
 * case: three stored forms are read, and one centred form is written back.
 */
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonValue.h>
#include <SongKit/Model/TextTemplate.h>

#include <QSet>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

// Box is used as a test column. The macro specialises a Qt template, so it has to stand outside
// any namespace and name the type in full.
Q_DECLARE_METATYPE(vesperon::TextTemplate::Box)

namespace {

// The upper-case letters matter: the exact-text test expects them, and the lower-case reading test
// needs letters to change.
const QByteArray idText = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// Sets every optional property, with allCaps and the stroke switched off on purpose, since set to
// off differs from unset. A new property belongs here, in the key count of 14 and in the expected
// text of writesExactForm().
TextTemplate fullTemplate()
{
    TextTemplate t;
    t.id = QUuid::fromString(QString::fromLatin1(idText));
    t.name = u"주일 예배"_s;
    t.fontName = u"Noto Sans CJK KR"_s;
    t.fontSizeScale = 1.25;
    t.fontSize = 72;
    t.textColor = RVColor{1, 0.5, 0.25, 1};
    t.alignment = TextTemplate::Alignment::left;
    t.verticalAlignment = VerticalAlignment::bottom;
    t.lineSpacingScale = 1.5;
    t.lineSpacing = 4;
    t.allCaps = false;
    t.shadow = TextTemplate::ShadowStyle{true, 30, RVColor::black, 2, -2};
    t.stroke = TextTemplate::StrokeStyle{false, 3, RVColor{0, 0, 1, 1}};
    t.box = TextTemplate::Box{10, -20, 1000.4, 500};
    return t;
}

// Members are raw JSON without a leading comma, which is added only when there are any; an empty
// argument gives an object with just id and name.
QByteArray withId(const QByteArray& members)
{
    return R"({"id":")" + idText + R"(","name":"T")" + (members.isEmpty() ? QByteArray() : "," + members) + "}";
}

// Lists top-level keys only, so the members inside shadow, stroke, box and colours do not count.
QStringList keysOf(const QByteArray& json)
{
    const JsonValue value = JsonValue::parse(json);
    QStringList keys;
    for (const JsonValue::Member& member : value.object())
        keys.append(QString::fromStdString(member.key));
    return keys;
}

} // namespace

class TestTextTemplate : public QObject {
    Q_OBJECT

private slots:
    void noOp();
    void equalityAndHash();
    void alignments();
    void writesOnlySetProperties();
    void writesExactForm();
    void roundTrip();
    void readsUnsetFromMissingOrNull();
    void rejects_data();
    void rejects();
    void box_data();
    void box();
};

// A template does nothing when no optional property is set; its id and name do not count. Each
// call of empty() draws a new id, even for the same name.
void TestTextTemplate::noOp()
{
    TextTemplate named;
    named.name = u"이름만"_s;
    QVERIFY(named.isNoOp());
    const TextTemplate empty = TextTemplate::empty(QString());
    QVERIFY(empty.isNoOp());
    QVERIFY(!empty.id.isNull());
    QVERIFY(TextTemplate::empty(u"a"_s).id != TextTemplate::empty(u"a"_s).id);

    // A switched-off shadow is a setting: it removes shadows.
    TextTemplate shadowOff = empty;
    shadowOff.shadow = TextTemplate::ShadowStyle{false, 5, RVColor::black, 0, 0};
    QVERIFY(!shadowOff.isNoOp());
    TextTemplate capsOff = empty;
    // An optional holding false is still set: it turns capitals off rather than leaving them as
    // they are.
    capsOff.allCaps = false;
    QVERIFY(!capsOff.isNoOp());
    TextTemplate boxOnly = empty;
    boxOnly.box = TextTemplate::Box::defaultBox();
    QVERIFY(!boxOnly.isNoOp());
}

void TestTextTemplate::equalityAndHash()
{
    const TextTemplate a = fullTemplate();
    TextTemplate b = a;
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));

    // The id takes part in equality, so an otherwise identical copy is a different template and
    // keeps its own place in the set below.
    b.id = QUuid::createUuid();
    QVERIFY(a != b);

    TextTemplate unset = a;
    unset.allCaps.reset();
    QVERIFY(a != unset);
    QVERIFY(qHash(a) != qHash(unset));

    // The repeated a collapses into one entry and b stays, which leaves two.
    QSet<TextTemplate> set{a, a, b};
    QCOMPARE(set.size(), 2);
}

void TestTextTemplate::alignments()
{
    using A = TextTemplate::Alignment;
    QCOMPARE(TextTemplateAlignments::allCases(), (QList<A>{A::left, A::center, A::right}));
    const QStringList words{u"left"_s, u"center"_s, u"right"_s};
    const QStringList labels{u"왼쪽"_s, u"가운데"_s, u"오른쪽"_s};
    // One index drives word, label and number, so all of them must follow the order of allCases():
    // left 0, center 1, right 2.
    for (int i = 0; i < 3; ++i) {
        const A a = TextTemplateAlignments::allCases().at(i);
        QCOMPARE(TextTemplateAlignments::table.word(a), words.at(i));
        QCOMPARE(TextTemplateAlignments::table.fromWord(words.at(i)), std::optional<A>(a));
        QCOMPARE(TextTemplateAlignments::label(a), labels.at(i));
        QCOMPARE(TextTemplateAlignments::nsAlignment(a), i);
    }
    QVERIFY(!TextTemplateAlignments::table.fromWord(u"justified"_s));
    QVERIFY(!TextTemplateAlignments::table.fromWord(u"Center"_s));
}

void TestTextTemplate::writesOnlySetProperties()
{
    TextTemplate t = TextTemplate::empty(u"큰 글씨"_s);
    t.fontSize = 100;
    QCOMPARE(keysOf(t.toJson()), (QStringList{u"fontSize"_s, u"id"_s, u"name"_s}));
    // Twelve optional properties plus id and name, which are written even for an empty template.
    QCOMPARE(keysOf(fullTemplate().toJson()).size(), 14);
}

// Pins the stored text byte for byte: keys sorted at each level, whole numbers without a fraction,
// Korean text as plain UTF-8, alignment as a word but vertical alignment as a number.
void TestTextTemplate::writesExactForm()
{
    const QByteArray expected =
        R"({"alignment":"left","allCaps":false,"box":{"height":500,"unit":"center","width":1000.4,"x":10,"y":-20},)"
        R"("fontName":"Noto Sans CJK KR","fontSize":72,"fontSizeScale":1.25,"id":")" +
        idText +
        R"(","lineSpacing":4,"lineSpacingScale":1.5,"name":"주일 예배",)"
        R"("shadow":{"color":{"alpha":1,"blue":0,"green":0,"red":0},"isEnabled":true,"offsetX":2,"offsetY":-2,"radius":30},)"
        R"("stroke":{"color":{"alpha":1,"blue":1,"green":0,"red":0},"isEnabled":false,"width":3},)"
        R"("textColor":{"alpha":1,"blue":0.25,"green":0.5,"red":1},"verticalAlignment":2})";
    QCOMPARE(fullTemplate().toJson(), expected);
}

void TestTextTemplate::roundTrip()
{
    const TextTemplate t = fullTemplate();
    QCOMPARE(TextTemplate::fromJson(t.toJson()), t);
    const TextTemplate empty = TextTemplate::empty(u""_s);
    QCOMPARE(TextTemplate::fromJson(empty.toJson()), empty);
    // Lower-case ids are read too, and written back in the canonical upper case.
    const TextTemplate lower = TextTemplate::fromJson(withId({}).replace(idText, idText.toLower()));
    QCOMPARE(lower.id, t.id);
    QVERIFY(lower.toJson().contains(idText));
}

void TestTextTemplate::readsUnsetFromMissingOrNull()
{
    const TextTemplate t = TextTemplate::fromJson(
        withId(R"("fontSize":null,"shadow":null,"box":null,"alignment":null,"verticalAlignment":null,"other":7)"));
    // Null counts as unset and the unknown key is ignored, so nothing remains to apply.
    QVERIFY(t.isNoOp());
    QCOMPARE(t.name, u"T"_s);
    // Both sizes are kept as read: turning a lone scale into a size is the store's business.
    const TextTemplate both = TextTemplate::fromJson(withId(R"("fontSize":60,"fontSizeScale":2)"));
    QCOMPARE(both.fontSize, std::optional<double>(60));
    QCOMPARE(both.fontSizeScale, std::optional<double>(2));
    QCOMPARE(TextTemplate::fromJson(withId(R"("alignment":"center")")).alignment,
             std::optional<TextTemplate::Alignment>(TextTemplate::Alignment::center));
    // Zero is a real value here, top, and must not be mistaken for unset.
    QCOMPARE(TextTemplate::fromJson(withId(R"("verticalAlignment":0)")).verticalAlignment,
             std::optional<VerticalAlignment>(VerticalAlignment::top));
}

void TestTextTemplate::rejects_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("no id") << QByteArray(R"({"name":"T"})");
    QTest::newRow("no name") << QByteArray(R"({"id":")" + idText + R"("})");
    QTest::newRow("id not a UUID") << QByteArray(R"({"id":"template-1","name":"T"})");
    // QUuid::fromString() accepts braces, so the reader has to refuse this form by a check of its
    // own.
    QTest::newRow("id in braces") << QByteArray(R"({"id":"{)" + idText + R"(}","name":"T"})");
    QTest::newRow("font size as string") << withId(R"("fontSize":"100")");
    QTest::newRow("all caps as number") << withId(R"("allCaps":1)");
    QTest::newRow("alignment justified") << withId(R"("alignment":"justified")");
    QTest::newRow("alignment as number") << withId(R"("alignment":1)");
    QTest::newRow("vertical alignment 3") << withId(R"("verticalAlignment":3)");
    // A fraction must fail rather than be cut down to 1, which would read as middle.
    QTest::newRow("vertical alignment 1.5") << withId(R"("verticalAlignment":1.5)");
    QTest::newRow("colour without alpha") << withId(R"("textColor":{"red":1,"green":1,"blue":1})");
    QTest::newRow("shadow without offsetY") << withId(
        R"("shadow":{"isEnabled":true,"radius":3,"color":{"red":0,"green":0,"blue":0,"alpha":1},"offsetX":1})");
    QTest::newRow("stroke without width")
        << withId(R"("stroke":{"isEnabled":true,"color":{"red":0,"green":0,"blue":0,"alpha":1}})");
    QTest::newRow("box without height") << withId(R"("box":{"x":0,"y":0,"width":1})");
    // A unit of the wrong type is an error, whereas an unknown unit word is read as fractions.
    QTest::newRow("box unit as number") << withId(R"("box":{"x":0,"y":0,"width":1,"height":1,"unit":2})");
    QTest::newRow("not an object") << QByteArray("[]");
}

// The rows are all well-formed JSON, so the failure has to come from checking the members, not
// from parsing.
void TestTextTemplate::rejects()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonReader::Failure, TextTemplate::fromJson(json));
}

// Expected boxes give the offset of the box centre from the canvas centre, 960 by 540, followed by
// the size. In the halves row the size rounds to 1727 by 909; the centre is then at 97 + 863.5 =
// 960.5 and 85 + 454.5 = 539.5, so the offsets 0.5 and -0.5 become 1 and -1.
void TestTextTemplate::box_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<TextTemplate::Box>("expected");

    // On 1920 by 1080 this is left 96, top 108, width 1728 and height 864. The centre is 96 + 864
    // = 960 and 108 + 432 = 540, hence offset 0, 0. The pixel row below describes the same
    // rectangle.
    QTest::newRow("fractions") << QByteArray(R"({"x":0.05,"y":0.1,"width":0.9,"height":0.8})")
                               << TextTemplate::Box{0, 0, 1728, 864};
    QTest::newRow("pixels") << QByteArray(R"({"x":96,"y":108,"width":1728,"height":864,"unit":"px"})")
                            << TextTemplate::Box{0, 0, 1728, 864};
    QTest::newRow("whole canvas") << QByteArray(R"({"x":0,"y":0,"width":1,"height":1})")
                                  << TextTemplate::Box{0, 0, 1920, 1080};
    // The unit word is compared exactly: anything but "center" and "px" is fractions.
    QTest::newRow("Center is fractions") << QByteArray(R"({"x":0,"y":0,"width":1,"height":1,"unit":"Center"})")
                                         << TextTemplate::Box{0, 0, 1920, 1080};
    QTest::newRow("centred, unrounded") << QByteArray(R"({"x":10,"y":-20,"width":1000.4,"height":500,"unit":"center"})")
                                        << TextTemplate::Box{10, -20, 1000.4, 500};
    // Halves round away from zero: 0.5 px of offset becomes 1, −0.5 becomes −1.
    QTest::newRow("pixels, halves") << QByteArray(R"({"x":97,"y":85,"width":1727.4,"height":908.6,"unit":"px"})")
                                    << TextTemplate::Box{1, -1, 1727, 909};
}

void TestTextTemplate::box()
{
    QFETCH(QByteArray, stored);
    QFETCH(TextTemplate::Box, expected);

    const TextTemplate t = TextTemplate::fromJson(withId(R"("box":)" + stored));
    // Has to come before the comparisons, which dereference the optional.
    QVERIFY(t.box);
    QCOMPARE(t.box->x, expected.x);
    QCOMPARE(t.box->y, expected.y);
    QCOMPARE(t.box->width, expected.width);
    QCOMPARE(t.box->height, expected.height);
    // Written back in its centred form whatever form it was read in.
    const TextTemplate again = TextTemplate::fromJson(t.toJson());
    // The centred form is read without conversion or rounding, so loading and saving again does
    // not make the box drift.
    QCOMPARE(again.box, t.box);
    QVERIFY(t.toJson().contains(R"("unit":"center")"));
}

QTEST_APPLESS_MAIN(TestTextTemplate)
#include "tst_TextTemplate.moc"

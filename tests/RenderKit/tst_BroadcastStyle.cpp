/*
 * Checks how a broadcast style of key, position and size goes to and from JSON, how its choices
 * are labelled and offered, and how words are painted over the key colour. Decoding is driven by
 * data rows; encoding is proven by feeding the result of toJson back into fromJson. The drawing
 * test paints on a clear canvas and then reads single pixels back. The tests share no state, so
 * each can run alone.
 */
#include <RenderKit/Broadcast/BroadcastStyle.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace vesperon;

using Key = BroadcastStyle::Key;
using Position = BroadcastStyle::Position;
using Size = BroadcastStyle::Size;

// Lets an optional style be a test data column, so that a row can expect a refusal as an empty
// optional.
Q_DECLARE_METATYPE(std::optional<BroadcastStyle>)

class BroadcastStyleTest : public QObject {
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void encodesEveryStyleSoItReadsBack();
    void labelsAndOfferedKeys();
    void keyColourFillsBehindTheWords_data();
    void keyColourFillsBehindTheWords();
};

void BroadcastStyleTest::decodes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<BroadcastStyle>>("expected");
    QTest::newRow("all three, any order") << QByteArray(R"({"size":"small","key":"black","position":"center"})")
                                          << std::optional(BroadcastStyle{Key::black, Position::center, Size::small});
    QTest::newRow("transparent") << QByteArray(R"({"key":"transparent","position":"bottom","size":"large"})")
                                 << std::optional(BroadcastStyle{Key::transparent, Position::bottom, Size::large});
    // One missing field refuses the whole style: it is not filled in with the default size, which
    // is medium.
    QTest::newRow("size missing") << QByteArray(R"({"key":"black","position":"center"})")
                                  << std::optional<BroadcastStyle>();
    QTest::newRow("not a string") << QByteArray(R"({"key":1,"position":"center","size":"small"})")
                                  << std::optional<BroadcastStyle>();
    QTest::newRow("no such case") << QByteArray(R"({"key":"blue","position":"center","size":"small"})")
                                  << std::optional<BroadcastStyle>();
    // Words are matched letter for letter, so "Green" is refused although "green" is a key.
    QTest::newRow("wrong case of letters")
        << QByteArray(R"({"key":"Green","position":"center","size":"small"})") << std::optional<BroadcastStyle>();
    QTest::newRow("not an object") << QByteArray(R"(["green","bottom","medium"])") << std::optional<BroadcastStyle>();
    QTest::newRow("not JSON") << QByteArray("{key:green}") << std::optional<BroadcastStyle>();
}

void BroadcastStyleTest::decodes()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<BroadcastStyle>, expected);
    QCOMPARE(BroadcastStyle::fromJson(json), expected);
}

void BroadcastStyleTest::encodesEveryStyleSoItReadsBack()
{
    // Pins the exact bytes: the defaults, the field order and the absence of spaces. The round
    // trip below would not notice a changed order, because decoding accepts the fields in any
    // order.
    QCOMPARE(BroadcastStyle{}.toJson(), QByteArray(R"({"key":"green","position":"bottom","size":"medium"})"));
    // Three keys, two positions and three sizes make 18 styles. The loops read the lists
    // themselves, so a case added to a list is covered without a change here.
    for (Key key : BroadcastStyles::allKeys())
        for (Position position : BroadcastStyles::allPositions())
            for (Size size : BroadcastStyles::allSizes()) {
                const BroadcastStyle style{key, position, size};
                QCOMPARE(BroadcastStyle::fromJson(style.toJson()), std::optional(style));
            }
}

void BroadcastStyleTest::labelsAndOfferedKeys()
{
    QStringList labels;
    for (Key key : BroadcastStyles::allKeys())
        labels << BroadcastStyles::label(key);
    for (Position position : BroadcastStyles::allPositions())
        labels << BroadcastStyles::label(position);
    for (Size size : BroadcastStyles::allSizes())
        labels << BroadcastStyles::label(size);
    QCOMPARE(labels,
             (QStringList{"초록 (크로마키)", "검정 (루마키)", "투명 (NDI)", "하단", "가운데", "작게", "보통", "크게"}));
    // Transparent is in allKeys but not here: it is the one key that leaves the background
    // unpainted.
    QCOMPARE(BroadcastStyles::keyedCases(), (QList<Key>{Key::green, Key::black}));
}

void BroadcastStyleTest::keyColourFillsBehindTheWords_data()
{
    QTest::addColumn<Key>("key");
    QTest::addColumn<QColor>("corner");
    QTest::newRow("green") << Key::green << QColor(0, 255, 0, 255);
    QTest::newRow("black") << Key::black << QColor(0, 0, 0, 255);
    QTest::newRow("transparent leaves the canvas clear") << Key::transparent << QColor(0, 0, 0, 0);
}

void BroadcastStyleTest::keyColourFillsBehindTheWords()
{
    QFETCH(Key, key);
    QFETCH(QColor, corner);
    QImage canvas(480, 270, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without this fill the transparent row would
    // compare against leftover memory.
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&canvas);
        BroadcastStyle::draw(painter, 480, 270, QStringLiteral("은혜"), Position::bottom, Size::large, key);
    }
    QCOMPARE(canvas.pixelColor(0, 0), corner);
    // The words sit in the lower part, centred: white letters there, none at the top.
    bool white = false;
    for (int y = 135; y < 270 && !white; ++y)
        for (int x = 0; x < 480 && !white; ++x)
            white = canvas.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white);
    // The whole row has to match, not just the corner, so the fill must span the full width.
    for (int x = 0; x < 480; ++x)
        QCOMPARE(canvas.pixelColor(x, 20), corner);
}

QTEST_MAIN(BroadcastStyleTest)
#include "tst_BroadcastStyle.moc"

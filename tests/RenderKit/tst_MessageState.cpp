/*
 * Pins down the notice as plain data: which text is drawn, whether it shows at all, where its box
 * lies in given bounds, and how its two enums map to stored words, labels and list positions. Each
 * test builds a MessageState by hand and asks it, or the MessageStyles and MessageDestinations
 * tables, for the derived value. Nothing is painted and the tests share no state, so they can run
 * in any order.
 */
#include <RenderKit/Clock/MessageState.h>

#include <QTest>

using namespace vesperon;

// Both enums travel through QTest data tables as QVariant, which requires a metatype declared at
// global scope.
Q_DECLARE_METATYPE(vesperon::MessageState::Style)
Q_DECLARE_METATYPE(vesperon::MessageState::Destination)

namespace {

// Absolute tolerance of a millionth per component, for box values that come from multiplying by
// decimal fractions.
bool near(const QRectF& a, const QRectF& b)
{
    return qAbs(a.x() - b.x()) < 1e-6 && qAbs(a.y() - b.y()) < 1e-6 && qAbs(a.width() - b.width()) < 1e-6 &&
           qAbs(a.height() - b.height()) < 1e-6;
}

} // namespace

// Slots ending in _data fill the rows for the slot with the plain name. The expected values are
// written out as literals rather than computed, so a changed fraction, word or label shows up as a
// failure.
class TestMessageState : public QObject {
    Q_OBJECT

private slots:
    void drawnTextAndShowing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<bool>("showing");
        QTest::newRow("plain") << QStringLiteral("주차 안내") << true << QStringLiteral("주차 안내") << true;
        // Only the ends are trimmed: the leading break and space and the trailing space and tab
        // go, the break between the two lines stays.
        QTest::newRow("inner breaks stay")
            << QStringLiteral("\n 첫 줄\n둘째 줄 \t") << true << QStringLiteral("첫 줄\n둘째 줄") << true;
        // Text made of nothing but white space draws as empty and does not show, even though the
        // notice is switched on. QString compares null and empty as equal, so either result would
        // match.
        QTest::newRow("blank") << QStringLiteral("  \n \r\n") << true << QString() << false;
        // The full-width space typed with East Asian input counts as white space too.
        QTest::newRow("ideographic space") << QStringLiteral("\u3000") << true << QString() << false;
        // Hiding affects isShowing alone; drawnText still returns the text, so the two answers
        // must not be derived from each other.
        QTest::newRow("hidden") << QStringLiteral("주차 안내") << false << QStringLiteral("주차 안내") << false;
    }

    void drawnTextAndShowing()
    {
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(QString, drawn);
        QFETCH(bool, showing);
        // Aggregate initialisation goes by position: text, style, visible, destination. Reordering
        // the fields would break this and the other brace lists.
        const MessageState state{text, MessageState::Style::lowerThird, visible, MessageState::Destination::both};
        QCOMPARE(state.drawnText(), drawn);
        QCOMPARE(state.isShowing(), showing);
    }

    void frame_data()
    {
        QTest::addColumn<MessageState::Style>("style");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QRectF>("expected");
        using S = MessageState::Style;
        QTest::newRow("card 1920x1080") << S::overlay << QRectF(0, 0, 1920, 1080)
                                        << QRectF(230.4, 302.4, 1459.2, 475.2);
        QTest::newRow("band 1920x1080") << S::lowerThird << QRectF(0, 0, 1920, 1080) << QRectF(96, 831.6, 1728, 172.8);
        QTest::newRow("card 1280x720") << S::overlay << QRectF(0, 0, 1280, 720) << QRectF(153.6, 201.6, 972.8, 316.8);
        QTest::newRow("band 1280x720") << S::lowerThird << QRectF(0, 0, 1280, 720) << QRectF(64, 554.4, 1152, 115.2);
        // Bounds that do not start at zero reveal a forgotten origin: x = 100 + 0.05 * 1000 = 150,
        // y = 50 + 0.77 * 1000 = 820, and the size is 0.9 by 0.16 of the bounds.
        QTest::newRow("band offset bounds")
            << S::lowerThird << QRectF(100, 50, 1000, 1000) << QRectF(150, 820, 900, 160);
        // Same check for the card: 100 + 0.12 * 1000 = 220 and 50 + 0.28 * 1000 = 330, with a size
        // of 760 by 440.
        QTest::newRow("card offset bounds") << S::overlay << QRectF(100, 50, 1000, 1000) << QRectF(220, 330, 760, 440);
    }

    void frame()
    {
        QFETCH(MessageState::Style, style);
        QFETCH(QRectF, bounds);
        QFETCH(QRectF, expected);
        const MessageState state{QStringLiteral("공지"), style, true, MessageState::Destination::audience};
        const QRectF box = state.frame(bounds);
        // near() yields only true or false, so the message prints the actual box for a failing
        // row.
        QVERIFY2(
            near(box, expected),
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        // Whatever the fractions are, the box may not leave the bounds it was computed from.
        QVERIFY(bounds.contains(box));
    }

    void styleTable_data()
    {
        QTest::addColumn<MessageState::Style>("style");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("position");
        using S = MessageState::Style;
        QTest::newRow("overlay") << S::overlay << QStringLiteral("overlay") << QStringLiteral("공지 오버레이")
                                 << QStringLiteral("화면 가운데 카드. 가사를 덮습니다") << 0;
        QTest::newRow("lowerThird") << S::lowerThird << QStringLiteral("lowerThird") << QStringLiteral("하단 자막바")
                                    << QStringLiteral("화면 아래 띠. 가사는 그대로 보입니다") << 1;
    }

    void styleTable()
    {
        QFETCH(MessageState::Style, style);
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        QFETCH(int, position);
        QCOMPARE(MessageStyles::table.word(style), raw);
        // Reads the word back to the enum. fromWord returns an optional because a word may be
        // unknown, and QCOMPARE wants the same type on both sides, hence the wrapping.
        QCOMPARE(MessageStyles::table.fromWord(raw), std::optional(style));
        QCOMPARE(MessageStyles::label(style), label);
        QCOMPARE(MessageStyles::hint(style), hint);
        // A new style makes this count fail until it gets a row of its own. The check also comes
        // before at(), which must not be given an index past the end.
        QCOMPARE(MessageStyles::allCases().size(), 2);
        QCOMPARE(MessageStyles::allCases().at(position), style);
    }

    // Besides the words and labels, each row says which screens a destination reaches: the first
    // two reach exactly one, the third reaches both.
    void destinationTable_data()
    {
        QTest::addColumn<MessageState::Destination>("destination");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("audience");
        QTest::addColumn<bool>("stage");
        QTest::addColumn<int>("position");
        using D = MessageState::Destination;
        QTest::newRow("audience") << D::audience << QStringLiteral("audience") << QStringLiteral("회중 화면") << true
                                  << false << 0;
        QTest::newRow("stage") << D::stage << QStringLiteral("stage") << QStringLiteral("스테이지") << false << true
                               << 1;
        QTest::newRow("both") << D::both << QStringLiteral("both") << QStringLiteral("양쪽") << true << true << 2;
    }

    void destinationTable()
    {
        QFETCH(MessageState::Destination, destination);
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(bool, audience);
        QFETCH(bool, stage);
        QFETCH(int, position);
        QCOMPARE(MessageDestinations::table.word(destination), raw);
        QCOMPARE(MessageDestinations::table.fromWord(raw), std::optional(destination));
        QCOMPARE(MessageDestinations::label(destination), label);
        QCOMPARE(MessageDestinations::reachesAudience(destination), audience);
        QCOMPARE(MessageDestinations::reachesStage(destination), stage);
        QCOMPARE(MessageDestinations::allCases().size(), 3);
        // The order of allCases is part of the contract, so moving an entry fails here even when
        // the words and labels stay right.
        QCOMPARE(MessageDestinations::allCases().at(position), destination);
    }

    void equality()
    {
        const MessageState a{QStringLiteral("공지"), MessageState::Style::overlay, true,
                             MessageState::Destination::audience};
        MessageState b = a;
        QVERIFY(a == b);
        // Changes one field of a copy, so the comparison has to include the destination and not
        // just the text and style.
        b.destination = MessageState::Destination::both;
        QVERIFY(!(a == b));
        // Words match by exact case: "overlay" is known, "Overlay" gives no value instead of a
        // default.
        QVERIFY(!MessageStyles::table.fromWord(QStringLiteral("Overlay")));
        QVERIFY(!MessageDestinations::table.fromWord(QStringLiteral("")));
    }
};

// A core application is enough, since no font or painting is involved and QRectF works without a
// GUI.
QTEST_GUILESS_MAIN(TestMessageState)
#include "tst_MessageState.moc"

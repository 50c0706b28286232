/*
 * Checks how a notice becomes a picture: MessageOverlay::layout turns a MessageState and a picture
 * size into a box, a text rectangle, a corner radius and a fitted font size, and
 * MessageOverlay::picture paints the result. The geometry tests compare layout with fixed numbers,
 * while the drawing tests scan the painted pixels and hold them against the rectangles that layout
 * returned for the same state and size. An overlay must be given its state through setState before
 * picture is asked for. The last test follows the redraw flag, which setState raises and picture
 * clears.
 */
#include "RenderFixtures.h"

#include <RenderKit/Clock/MessageOverlay.h>
#include <RenderKit/Slides/OverlayText.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

// QTest keeps table cells as QVariant, so the enum needs a metatype before addColumn and QFETCH
// can carry it. The macro specialises a Qt template and has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(vesperon::MessageState::Style)

namespace {

// Builds a state that is switched on and aimed at the audience; a test that needs it hidden or
// sent elsewhere changes the field afterwards.
MessageState notice(const QString& text, MessageState::Style style)
{
    return MessageState{text, style, true, MessageState::Destination::audience};
}

// Compares each edge and extent within a millionth of a point, because products such as 0.76 *
// 1920 need not land exactly on the decimal written in the table.
bool near(const QRectF& a, const QRectF& b)
{
    return qAbs(a.x() - b.x()) < 1e-6 && qAbs(a.y() - b.y()) < 1e-6 && qAbs(a.width() - b.width()) < 1e-6 &&
           qAbs(a.height() - b.height()) < 1e-6;
}

// Sixty copies of one sentence joined by spaces, with no line break, so the text can only be
// broken by wrapping at the rectangle's width.
QString longNotice()
{
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("오늘 예배 후 친교실에서 점심 식사가 있습니다");
    return words.join(QLatin1Char(' '));
}

} // namespace

// QTest runs a slot whose name ends in _data first, then the slot of the plain name once per row.
// The names given to addColumn must match the QFETCH variables in spelling and type, or the row
// fails at run time.
class TestMessageOverlay : public QObject {
    Q_OBJECT

private slots:
    void geometry_data()
    {
        QTest::addColumn<MessageState::Style>("style");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QRectF>("text");
        using S = MessageState::Style;
        // The card takes 0.12 and 0.28 of the picture as its origin and 0.76 by 0.44 as its size.
        // The text is inset on all four sides by 0.14 of the card's height: 475.2 * 0.14 = 66.528,
        // so it starts at 230.4 + 66.528 = 296.928.
        QTest::newRow("card 1920x1080") << S::overlay << QSizeF(1920, 1080) << QRectF(230.4, 302.4, 1459.2, 475.2)
                                        << 21.6 << QRectF(296.928, 368.928, 1326.144, 342.144);
        // Band insets differ by direction and both come from the band's height of 172.8: 0.3 of it
        // at the sides (51.84) and 0.2 above and below (34.56), which leaves 172.8 - 69.12 =
        // 103.68 for the text.
        QTest::newRow("band 1920x1080") << S::lowerThird << QSizeF(1920, 1080) << QRectF(96, 831.6, 1728, 172.8)
                                        << 20.736 << QRectF(147.84, 866.16, 1624.32, 103.68);
        // 1280x720: card radius from the picture (14.4), band radius from the band (13.824).
        QTest::newRow("card 1280x720") << S::overlay << QSizeF(1280, 720) << QRectF(153.6, 201.6, 972.8, 316.8) << 14.4
                                       << QRectF(197.952, 245.952, 884.096, 228.096);
        QTest::newRow("band 1280x720") << S::lowerThird << QSizeF(1280, 720) << QRectF(64, 554.4, 1152, 115.2) << 13.824
                                       << QRectF(98.56, 577.44, 1082.88, 69.12);
    }

    void geometry()
    {
        QFETCH(MessageState::Style, style);
        QFETCH(QSizeF, size);
        QFETCH(QRectF, box);
        QFETCH(double, radius);
        QFETCH(QRectF, text);
        const std::optional<MessageOverlay::Layout> laid =
            MessageOverlay::layout(notice(QStringLiteral("주차 안내"), style), size);
        // Stops the test when layout returns nothing; the lines below dereference the optional.
        QVERIFY(laid);
        QVERIFY(near(laid->box, box));
        QVERIFY(qAbs(laid->cornerRadius - radius) < 1e-9);
        QVERIFY(near(laid->textRect, text));
        QCOMPARE(laid->alignment, style == MessageState::Style::overlay ? Qt::AlignHCenter : Qt::AlignLeft);
    }

    void fittedTextStaysInItsBox_data()
    {
        QTest::addColumn<MessageState::Style>("style");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("text");
        using S = MessageState::Style;
        const QString shortText = QStringLiteral("주차 안내");
        const QString twoLines = QStringLiteral("예배 후 친교실로 오세요\n점심 식사가 준비되어 있습니다");
        const QString medium = QStringLiteral("다음 주일은 연합 예배로 드립니다. 오전 11시에 본당에서 모입니다.");
        QTest::newRow("card short 1920") << S::overlay << QSizeF(1920, 1080) << shortText;
        QTest::newRow("card two lines 1920") << S::overlay << QSizeF(1920, 1080) << twoLines;
        QTest::newRow("band medium 1920") << S::lowerThird << QSizeF(1920, 1080) << medium;
        QTest::newRow("band two lines 1280") << S::lowerThird << QSizeF(1280, 720) << twoLines;
        QTest::newRow("card medium 800") << S::overlay << QSizeF(800, 600) << medium;
    }

    void fittedTextStaysInItsBox()
    {
        QFETCH(MessageState::Style, style);
        QFETCH(QSizeF, size);
        QFETCH(QString, text);
        const MessageState state = notice(text, style);
        const std::optional<MessageOverlay::Layout> laid = MessageOverlay::layout(state, size);
        QVERIFY(laid);
        QVERIFY(laid->fits);
        QVERIFY(laid->fontSize >= MessageOverlay::minimumFontSize);
        // Measures again with the returned font and the width of the text rectangle, so the check
        // does not rest on the layout's own fits flag.
        const QSizeF measured =
            OverlayText::measure(laid->text, MessageOverlay::font(laid->fontSize), laid->textRect.width());
        QVERIFY(measured.width() <= laid->textRect.width());
        QVERIFY(measured.height() <= laid->textRect.height());
        // The fitted size is the largest that fits, within the search's reach.
        QVERIFY(!MessageOverlay::fits(laid->text, laid->fontSize * 1.1 + 1, laid->textRect) ||
                laid->fontSize >= laid->textRect.height());

        MessageOverlay overlay;
        overlay.setState(state);
        const QImage picture = overlay.picture(size.toSize());
        // White letters only inside the text rectangle; the dark box only inside the box.
        const QImage lettersOnly = [&] {
            QImage copy = picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < copy.height(); ++y)
                for (int x = 0; x < copy.width(); ++x)
                    if (qRed(copy.pixel(x, y)) < 128)
                        copy.setPixel(x, y, qRgba(0, 0, 0, 0));
            return copy;
        }();
        const QRect letters = inkBounds(lettersOnly, QColor(0, 0, 0, 0), 10);
        QVERIFY(!letters.isEmpty());
        QVERIFY(laid->textRect.adjusted(-1, -1, 1, 1).contains(QRectF(letters)));
        const QRect box = inkBounds(picture, QColor(0, 0, 0, 0), 10);
        // One point of slack takes in edges that fall between pixels: a card at 230.4 may first
        // mark column 230.
        QVERIFY(laid->box.adjusted(-1, -1, 1, 1).contains(QRectF(box)));
        // The opposite bound: without it a box drawn far too small would pass. For the card at
        // 230.4 the ink has to begin no further right than 234.4, two points from each adjustment.
        QVERIFY(QRectF(box).adjusted(-2, -2, 2, 2).contains(laid->box.adjusted(2, 2, -2, -2)));
    }

    // Follows a band text through both stages: a sentence said twice still fits at a reduced size,
    // while sixty copies reach the minimum size and no longer fit.
    void longBandTextShrinksThenIsCutOff()
    {
        const std::optional<MessageOverlay::Layout> shrunk = MessageOverlay::layout(
            notice(QStringLiteral("다음 주일은 연합 예배로 드립니다. 오전 11시에 본당에서 모입니다. 다음 주일은 연합 "
                                  "예배로 드립니다. 오전 11시에 본당에서 모입니다."),
                   MessageState::Style::lowerThird),
            QSizeF(1920, 1080));
        QVERIFY(shrunk && shrunk->fits);
        // A size below the rectangle's height, 103.68 here, shows that the text was really
        // reduced.
        QVERIFY(shrunk->fontSize < shrunk->textRect.height());

        const std::optional<MessageOverlay::Layout> cut =
            MessageOverlay::layout(notice(longNotice(), MessageState::Style::lowerThird), QSizeF(1920, 1080));
        QVERIFY(cut);
        QCOMPARE(cut->fontSize, MessageOverlay::minimumFontSize);
        QVERIFY(!cut->fits);
        MessageOverlay overlay;
        overlay.setState(notice(longNotice(), MessageState::Style::lowerThird));
        const QImage picture = overlay.picture(QSize(1920, 1080));
        // Text that does not fit must still leave no ink outside the box.
        QVERIFY(cut->box.adjusted(-1, -1, 1, 1).contains(QRectF(inkBounds(picture, QColor(0, 0, 0, 0), 10))));
    }

    void nothingToShowDrawsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QSize>("size");
        QTest::newRow("blank") << QStringLiteral(" \n \n") << true << QSize(640, 360);
        QTest::newRow("switched off") << QStringLiteral("주차 안내") << false << QSize(640, 360);
        // With the card's fractions the box would be 0.76 wide and 158.4 high; two side insets of
        // 22.176 leave a negative text width, so there is no layout.
        QTest::newRow("one point wide") << QStringLiteral("주차 안내") << true << QSize(1, 360);
    }

    void nothingToShowDrawsNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(QSize, size);
        MessageState state = notice(text, MessageState::Style::overlay);
        // Set after the call because notice() switches its states on.
        state.isVisible = visible;
        QVERIFY(!MessageOverlay::layout(state, QSizeF(size)));
        MessageOverlay overlay;
        overlay.setState(state);
        QVERIFY(inkBounds(overlay.picture(size), QColor(0, 0, 0, 0), 0).isEmpty());
    }

    // Blank lines and spaces are trimmed at the two ends only; the empty second line separates
    // paragraphs and has to survive.
    void innerLineBreaksStay()
    {
        const std::optional<MessageOverlay::Layout> laid = MessageOverlay::layout(
            notice(QStringLiteral("\n 첫 줄\n\n셋째 줄 \n"), MessageState::Style::overlay), QSizeF(1920, 1080));
        QVERIFY(laid);
        QCOMPARE(laid->text, QStringLiteral("첫 줄\n\n셋째 줄"));
    }

    void redrawOnlyOnChange()
    {
        MessageOverlay overlay;
        const MessageState state = notice(QStringLiteral("주차 안내"), MessageState::Style::overlay);
        QVERIFY(overlay.setState(state));
        // The image is thrown away; the call is made because painting clears the redraw flag.
        overlay.picture(QSize(320, 180));
        QVERIFY(!overlay.needsDisplay());
        // An equal state is reported as no change and leaves the flag down, so setting the same
        // notice repeatedly costs no repaint.
        QVERIFY(!overlay.setState(state));
        QVERIFY(!overlay.needsDisplay());
        MessageState elsewhere = state;
        elsewhere.destination = MessageState::Destination::both;
        // Destination alone differs here, and that already counts as a change.
        QVERIFY(overlay.setState(elsewhere));
        QVERIFY(overlay.needsDisplay());
    }
};

// Starts a GUI application, which font measuring and text painting need. The moc include has to
// follow because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMessageOverlay)
#include "tst_MessageOverlay.moc"

/*
 * Checks the path of a sermon caption: which words a broadcast shows, how a caption is laid out,
 * and how it is painted as white letters on a dark band. BroadcastFeed reduces an output state to
 * slide text and then picks slide or caption by priority. CaptionLayout turns text, position, size
 * and picture dimensions into a font size and rectangle, or into nothing. CaptionOverlay builds
 * its band and picture for such a caption and decides when the caption gives way. Expected sizes
 * are measured with OverlayText at run time where they depend on the installed fonts.
 */
#include "RenderFixtures.h"

#include <RenderKit/Broadcast/BroadcastFeed.h>
#include <RenderKit/Captions/CaptionOverlay.h>
#include <RenderKit/Slides/OverlayText.h>

#include <QTest>

#include <limits>

using namespace vesperon;
using namespace vesperon::test;

// These declarations let the enums be used as columns in the data-driven tests below.
Q_DECLARE_METATYPE(vesperon::CaptionPriority)
Q_DECLARE_METATYPE(vesperon::CaptionLayout::Position)
Q_DECLARE_METATYPE(vesperon::CaptionLayout::Size)
Q_DECLARE_METATYPE(vesperon::MessageState::Style)
Q_DECLARE_METATYPE(vesperon::MessageState::Destination)

namespace {

// Builds an output state whose slide has one text element per string, in the given order. The
// elements share one rectangle, so tests using this helper can check text but not placement.
OutputState stateWithSlide(const QStringList& boxTexts)
{
    QList<SlideElement> elements;
    for (const QString& text : boxTexts)
        elements.append(SlideElement(textElement(text, RVRect3D{100, 100, 0, 1720, 400})));
    OutputState state;
    state.slide = slideWith(elements);
    return state;
}

} // namespace

class TestCaptionOverlay : public QObject {
    Q_OBJECT

private slots:
    void slideText_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("flags"); // B black, C cleared
        QTest::addColumn<QString>("expected");
        const QStringList lyric{QStringLiteral("  새벽 빛이\n창을 열면 "), QStringLiteral("우리 함께")};
        // Boxes are joined with a line break and only the ends of the joined text are trimmed. The
        // space after the second line therefore survives, while the two leading spaces are gone.
        QTest::newRow("two boxes") << lyric << "" << QStringLiteral("새벽 빛이\n창을 열면 \n우리 함께");
        QTest::newRow("black") << lyric << "B" << QString();
        QTest::newRow("cleared") << lyric << "C" << QString();
        // Boxes holding only spaces or line breaks count as no text, which is what lets a caption
        // take over in words().
        QTest::newRow("blank boxes") << QStringList{QStringLiteral("  "), QStringLiteral("\n")} << "" << QString();
    }

    void slideText()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, flags);
        QFETCH(QString, expected);
        OutputState state = stateWithSlide(boxes);
        state.isBlack = flags.contains('B');
        state.isCleared = flags.contains('C');
        QCOMPARE(BroadcastFeed::slideText(state), expected);
        // The shared empty state must give empty text too, whatever the row; it has no slide text
        // to offer.
        QCOMPARE(BroadcastFeed::slideText(OutputState::empty), QString());
    }

    void words_data()
    {
        QTest::addColumn<QString>("slide");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<CaptionPriority>("priority");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isCaption");
        const QString lyric = QStringLiteral("주의 사랑");
        const QString spoken = QStringLiteral(" 오늘 말씀은 \n");
        const QString spokenTrimmed = QStringLiteral("오늘 말씀은");
        using P = CaptionPriority;
        QTest::newRow("slide wins") << lyric << spoken << P::slide << lyric << false;
        // Priority is a preference, not a filter: when the preferred source is blank, the other
        // one is shown.
        QTest::newRow("slide blank, caption shown")
            << QStringLiteral(" \n") << spoken << P::slide << spokenTrimmed << true;
        QTest::newRow("caption wins") << lyric << spoken << P::caption << spokenTrimmed << true;
        QTest::newRow("caption blank, slide shown") << lyric << QStringLiteral("   ") << P::caption << lyric << false;
        QTest::newRow("both blank, slide first") << QString() << QStringLiteral(" ") << P::slide << QString() << false;
        // With nothing to show, isCaption stays false even when the caption has priority, so the
        // flag is set only when caption words are really shown.
        QTest::newRow("both blank, caption first") << QString() << QString() << P::caption << QString() << false;
    }

    void words()
    {
        QFETCH(QString, slide);
        QFETCH(QString, caption);
        QFETCH(CaptionPriority, priority);
        QFETCH(QString, text);
        QFETCH(bool, isCaption);
        QVERIFY(BroadcastFeed::words(slide, caption, priority) == (BroadcastFeed::Words{text, isCaption}));
    }

    void blackOutputLetsTheCaptionThrough()
    {
        OutputState state = stateWithSlide({QStringLiteral("주의 사랑")});
        state.isBlack = true;
        // Black empties the slide text, and the blank slide then loses to the caption despite
        // slide priority. This differs from CaptionOverlay::shownText, which hides the caption on
        // black; the two rules must not be merged.
        const BroadcastFeed::Words shown =
            BroadcastFeed::words(BroadcastFeed::slideText(state), QStringLiteral("설교 자막"), CaptionPriority::slide);
        QVERIFY(shown == (BroadcastFeed::Words{QStringLiteral("설교 자막"), true}));
    }

    void priorityTable_data()
    {
        QTest::addColumn<CaptionPriority>("priority");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("position");
        QTest::newRow("slide") << CaptionPriority::slide << QStringLiteral("slide") << QStringLiteral("슬라이드 우선")
                               << 0;
        QTest::newRow("caption") << CaptionPriority::caption << QStringLiteral("caption")
                                 << QStringLiteral("설교 자막 우선") << 1;
    }

    void priorityTable()
    {
        QFETCH(CaptionPriority, priority);
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(int, position);
        // The word and its reverse lookup are checked as a pair, so a changed word cannot pass in
        // one direction only.
        QCOMPARE(CaptionPriorities::table.word(priority), raw);
        QCOMPARE(CaptionPriorities::table.fromWord(raw), std::optional(priority));
        QCOMPARE(CaptionPriorities::label(priority), label);
        QCOMPARE(CaptionPriorities::allCases().size(), 2);
        QCOMPARE(CaptionPriorities::allCases().at(position), priority);
        // Lookup is case-sensitive: an unknown word gives an empty optional, not a default
        // priority.
        QVERIFY(!CaptionPriorities::table.fromWord(QStringLiteral("Slide")));
    }

    void layoutSizes_data()
    {
        QTest::addColumn<CaptionLayout::Position>("position");
        QTest::addColumn<CaptionLayout::Size>("size");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<double>("fontSize");
        using P = CaptionLayout::Position;
        using S = CaptionLayout::Size;
        QTest::newRow("bottom small 1080") << P::bottom << S::small << QSizeF(1920, 1080) << 49.0;
        // Medium is 6 % of the picture height, rounded to the nearest whole number: 1080 × 0.06 =
        // 64.8 gives 65, and 720 × 0.06 = 43.2 gives 43.
        QTest::newRow("bottom medium 1080") << P::bottom << S::medium << QSizeF(1920, 1080) << 65.0;
        QTest::newRow("center large 1080") << P::center << S::large << QSizeF(1920, 1080) << 86.0;
        QTest::newRow("bottom medium 720") << P::bottom << S::medium << QSizeF(1280, 720) << 43.0;
    }

    void layoutSizes()
    {
        QFETCH(CaptionLayout::Position, position);
        QFETCH(CaptionLayout::Size, size);
        QFETCH(QSizeF, picture);
        QFETCH(double, fontSize);
        const std::optional<CaptionLayout> laid =
            CaptionLayout::make(QStringLiteral("오늘 말씀은"), position, size, picture.width(), picture.height());
        QVERIFY(laid);
        QCOMPARE(laid->fontSize, fontSize);
        QCOMPARE(laid->lineSpacing, 0.15 * fontSize);
        // A wrap width of zero means the text is set without wrapping, as it fits at its full
        // size.
        QCOMPARE(laid->wrapWidth, 0.0);
        const QSizeF measured = OverlayText::measure(laid->text, CaptionLayout::font(fontSize), 0);
        // The rectangle is the measured text plus 2, rounded up to a whole number. Measuring here
        // with the same font keeps the test independent of the font the machine supplies.
        QCOMPARE(laid->rect.width(), std::ceil(measured.width() + 2));
        QCOMPARE(laid->rect.height(), std::ceil(measured.height() + 2));
        QVERIFY(qAbs(laid->rect.center().x() - picture.width() / 2) < 1e-9);
        // The layout's y runs upwards, so for the bottom position rect.y() is the gap below the
        // text: 0.08 × 1080 = 86.4. The centre position is compared with a tolerance because
        // halving sizes leaves rounding noise.
        if (position == CaptionLayout::Position::bottom)
            QCOMPARE(laid->rect.y(), 0.08 * picture.height());
        else
            QVERIFY(qAbs(laid->rect.center().y() - picture.height() / 2) < 1e-9);
    }

    void layoutKeepsNonBlankLines()
    {
        const std::optional<CaptionLayout> laid =
            CaptionLayout::make(QStringLiteral("  첫 줄 \n\n   \r\n 둘째 줄"), CaptionLayout::Position::bottom,
                                CaptionLayout::Size::medium, 1920, 1080);
        QVERIFY(laid);
        // Each line is trimmed and blank ones are dropped, including one that holds only spaces
        // and a carriage return. Four input lines become two.
        QCOMPARE(laid->text, QStringLiteral("첫 줄\n둘째 줄"));
        // With two lines the spacing counts towards the height, so it is passed in: 0.15 × 65 =
        // 9.75.
        const QSizeF measured = OverlayText::measure(laid->text, CaptionLayout::font(65), 0, 0.15 * 65);
        QCOMPARE(laid->rect.height(), std::ceil(measured.height() + 2));
    }

    void layoutShrinksTooBigBlocks()
    {
        QStringList lines;
        // Twelve long lines need more shrinking than the lower limit allows, which forces the
        // layout to stop there and wrap instead.
        for (int i = 0; i < 12; ++i)
            lines << QStringLiteral("하나님이 세상을 이처럼 사랑하사 독생자를 주셨으니 이는 그를 믿는 자마다");
        const std::optional<CaptionLayout> laid = CaptionLayout::make(lines.join('\n'), CaptionLayout::Position::bottom,
                                                                      CaptionLayout::Size::medium, 1920, 1080);
        QVERIFY(laid);
        // Never below half the size: round(0.5 × 1080 × 0.06) = 32.
        QCOMPARE(laid->fontSize, 32.0);
        // Wrapping starts once the limit is reached, at 90 % of the picture width: 0.9 × 1920 =
        // 1728.
        QCOMPARE(laid->wrapWidth, 0.9 * 1920);
        QVERIFY(laid->rect.width() <= 0.9 * 1920);

        // Six lines shrink by the height's ratio, above the floor.
        const std::optional<CaptionLayout> six = CaptionLayout::make(
            lines.mid(0, 6).join('\n'), CaptionLayout::Position::bottom, CaptionLayout::Size::medium, 1920, 1080);
        QVERIFY(six);
        // Measured at the unshrunk size of 65, because the shrink ratio is taken from the
        // full-size block.
        const QSizeF full = OverlayText::measure(six->text, CaptionLayout::font(65), 0, 0.15 * 65);
        // The block may fill 1728 across and 0.3 × 1080 = 324 in height; the tighter ratio scales
        // the font. Rounding down keeps the result from growing past either limit.
        QCOMPARE(six->fontSize, std::floor(65 * std::min(0.9 * 1920 / full.width(), 0.3 * 1080 / full.height())));
        QVERIFY(six->fontSize > 32);

        // One doubled line tests the width limit on its own, with the centre position and the
        // large size.
        const std::optional<CaptionLayout> wide = CaptionLayout::make(
            lines.first() + lines.first(), CaptionLayout::Position::center, CaptionLayout::Size::large, 1920, 1080);
        QVERIFY(wide);
        // Large starts at 86 here, so the bounds say that it did shrink but stayed at or above
        // half, 43.
        QVERIFY(wide->fontSize < 86 && wide->fontSize >= 43);
        QVERIFY(wide->rect.width() <= 0.9 * 1920);
    }

    // Inputs that cannot be laid out yield no layout at all. Either dimension can cause this, so
    // the bad values are spread over width and height.
    void layoutRefusesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("blank") << QStringLiteral(" \n \t") << 1920.0 << 1080.0;
        QTest::newRow("zero width") << QStringLiteral("말씀") << 0.0 << 1080.0;
        QTest::newRow("negative height") << QStringLiteral("말씀") << 1920.0 << -5.0;
        // NaN fails every ordinary comparison, so a plain "is it zero or less" test would let it
        // through; it needs its own row.
        QTest::newRow("NaN") << QStringLiteral("말씀") << nan << 1080.0;
        QTest::newRow("infinite") << QStringLiteral("말씀") << 1920.0 << inf;
    }

    void layoutRefusesNothing()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(double, height);
        QVERIFY(
            !CaptionLayout::make(text, CaptionLayout::Position::bottom, CaptionLayout::Size::medium, width, height));
    }

    void bandAroundTheCaption()
    {
        const QSizeF size(1920, 1080);
        // No position or size is given, so the band uses the overlay's own defaults, which the 8 %
        // bottom gap below relies on.
        const std::optional<CaptionOverlay::Band> band =
            CaptionOverlay::band(QStringLiteral("오늘 말씀은\n요한복음 3장입니다"), size);
        QVERIFY(band);
        // Turned to y down: the rectangle's bottom is 8 % of the height above the bottom.
        QVERIFY(qAbs(band->textRect.bottom() - 1080 * 0.92) < 1e-9);
        // The padding is 1.5 % of the picture height, here 16.2. It serves as corner radius and
        // vertical padding, and doubled, 32.4, as the padding at each side.
        const double pad = 1080 * 0.015;
        QCOMPARE(band->cornerRadius, pad);
        QVERIFY(qAbs(band->plate.left() - (band->textRect.left() - 2 * pad)) < 1e-9);
        QVERIFY(qAbs(band->plate.top() - (band->textRect.top() - pad)) < 1e-9);
        QVERIFY(qAbs(band->plate.height() - (band->textRect.height() + 2 * pad)) < 1e-9);

        CaptionOverlay overlay;
        overlay.setText(QStringLiteral("오늘 말씀은\n요한복음 3장입니다"));
        // Compares with a clear background and a tolerance of 10, so faint edge pixels do not
        // widen the bounds.
        const QImage picture = overlay.picture(size.toSize());
        // One dark band around both lines, white letters inside it, nothing elsewhere.
        const QRect ink = inkBounds(picture, QColor(0, 0, 0, 0), 10);
        // Containment is checked both ways. This line catches ink outside the plate, the next a
        // plate that is only partly painted. The slack of one or two pixels absorbs smoothed edges
        // and whole-pixel bounds.
        QVERIFY(band->plate.adjusted(-1, -1, 1, 1).contains(QRectF(ink)));
        QVERIFY(QRectF(ink).adjusted(-2, -2, 2, 2).contains(band->plate.adjusted(2, 2, -2, -2)));
        QVERIFY(pixelsNear(picture, Qt::white, 30) > 200);
    }

    void captionGivesWayToBlackAndTheLowerBand_data()
    {
        QTest::addColumn<bool>("isBlack");
        QTest::addColumn<MessageState::Style>("style");
        QTest::addColumn<MessageState::Destination>("destination");
        QTest::addColumn<bool>("shown");
        using S = MessageState::Style;
        using D = MessageState::Destination;
        // A lower band sent only to the stage does not compete with the caption, so the caption
        // stays.
        QTest::newRow("plain") << false << S::lowerThird << D::stage << true;
        QTest::newRow("black") << true << S::overlay << D::stage << false;
        // "Both" includes the audience, where the message band would sit in the caption's place,
        // so the caption is hidden.
        QTest::newRow("lower band on the audience") << false << S::lowerThird << D::both << false;
        // An overlay-style message leaves the caption visible even on the audience output: style
        // and destination must both match before it gives way.
        QTest::newRow("card on the audience") << false << S::overlay << D::audience << true;
    }

    void captionGivesWayToBlackAndTheLowerBand()
    {
        QFETCH(bool, isBlack);
        QFETCH(MessageState::Style, style);
        QFETCH(MessageState::Destination, destination);
        QFETCH(bool, shown);
        OutputState state;
        state.isBlack = isBlack;
        state.message = MessageState{QStringLiteral("주차 안내"), style, true, destination};
        const QString caption = QStringLiteral("오늘 말씀은");
        // Hiding means returning empty text, which then leads to no band, as the blank caption
        // test shows.
        QCOMPARE(CaptionOverlay::shownText(state, caption), shown ? caption : QString());
    }

    void blankCaptionDrawsNoBand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::newRow("spaces") << QStringLiteral("    ") << QSize(640, 360);
        QTest::newRow("empty") << QString() << QSize(640, 360);
        // Real text on a picture one pixel high: the size alone is enough to suppress the band.
        QTest::newRow("one point high") << QStringLiteral("말씀") << QSize(640, 1);
    }

    void blankCaptionDrawsNoBand()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        CaptionOverlay overlay;
        overlay.setText(text);
        QVERIFY(!CaptionOverlay::band(text, QSizeF(size)));
        // The tolerance is 0, so even a faint trace of an empty plate would fail.
        QVERIFY(inkBounds(overlay.picture(size), QColor(0, 0, 0, 0), 0).isEmpty());
    }
};

QTEST_MAIN(TestCaptionOverlay)
#include "tst_CaptionOverlay.moc"

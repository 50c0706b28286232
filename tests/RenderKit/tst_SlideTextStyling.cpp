// Styling and fitting one text element for drawing: frames under a template,
// template sizes, capitals, shadow and outline precedence, shrinking to fit.
#include "RenderFixtures.h"

#include <RenderKit/Slides/AttributedTextLayout.h>
#include <RenderKit/Slides/SlideTextStyling.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Size every test renders for; with it the template box below is expected at (160, 140), because
// (1920 - 1600) / 2 = 160 and (1080 - 800) / 2 = 140.
const QSizeF document(1920, 1080);

// Left without a font size, the template makes an element's size follow the ratio of box height to
// element height; with one, that size is used as given. Font name and colour differ from the
// element's, so a test can see that restyling took place.
TextTemplate boxTemplate(std::optional<double> fontSize = std::nullopt)
{
    TextTemplate boxed = TextTemplate::empty(QStringLiteral("상자"));
    boxed.fontName = QStringLiteral("Noto Serif CJK KR");
    boxed.textColor = RVColor{1, 1, 0, 1};
    boxed.fontSize = fontSize;
    // 800 high in the document: twice the elements' 400.
    boxed.box = TextTemplate::Box{0, 0, 1600, 800};
    return boxed;
}

// An empty optional also replaces whatever template the standard theme carries, so the caller's
// argument alone decides whether there is one.
SlideTheme themeWith(std::optional<TextTemplate> textTemplate)
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = std::move(textTemplate);
    return theme;
}

// The frame is x 100, y 100, depth 0, then 1000 wide and 400 high. Expected sizes in the template
// tests are worked out from this height and the default 40 points.
TextElementPtr element(const QString& text = QStringLiteral("주님의 사랑"), double size = 40)
{
    return textElement(text, RVRect3D{100, 100, 0, 1000, 400}, lyricStyle(QStringLiteral("Noto Sans CJK KR"), size));
}

// Styles the element's own text, so what comes back differs from e.attributedText() only by what
// the element's settings and the theme add.
AttributedString styled(const TextElement& e, const SlideTheme& theme)
{
    return SlideRenderer::styledText(e.attributedText(), e, theme, document);
}

} // namespace

// Each test builds an element and a theme, passes them through the static SlideRenderer functions
// and reads the attributes of the result, mostly at position 0. The styling tests go through
// styled(); the fitting tests call fitText directly and measure with AttributedTextLayout.
class tst_SlideTextStyling : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Zero stands for "not set" in the two numeric inputs, and the test turns it into an empty
    // optional or leaves the field alone. The frame and the size are expected separately because
    // an element can take the template's font without taking its box.
    void templatePlacementAndSize_data()
    {
        QTest::addColumn<bool>("placedByHand");
        QTest::addColumn<double>("captionScale");     // 0: none
        QTest::addColumn<double>("templateFontSize"); // 0: none
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<double>("size");
        const QRectF own(100, 100, 1000, 400);
        const QRectF box(160, 140, 1600, 800);
        // The box is 800 high against the element's 400, so 40 points become 40 × 800 / 400 = 80.
        QTest::newRow("follows the box: twice as high") << false << 0.0 << 0.0 << box << 80.0;
        // A size given by the template replaces the scaled one: 60, not 80 and not 120.
        QTest::newRow("follows a fixed size") << false << 0.0 << 60.0 << box << 60.0;
        // Placing by hand keeps both the frame and the 40 points, since without the box there is
        // no height ratio to apply.
        QTest::newRow("placed by hand") << true << 0.0 << 0.0 << own << 40.0;
        // A caption keeps its own frame too, and takes its share of the template's size: 80 × 0.5
        // = 40.
        QTest::newRow("caption at half") << false << 0.5 << 80.0 << own << 40.0;
        // With no template size to take a share of, the element's 40 points stay; the scale is not
        // applied to them, which would give 20.
        QTest::newRow("caption without template size") << false << 0.5 << 0.0 << own << 40.0;
    }

    void templatePlacementAndSize()
    {
        QFETCH(bool, placedByHand);
        QFETCH(double, captionScale);
        QFETCH(double, templateFontSize);
        QFETCH(QRectF, frame);
        QFETCH(double, size);
        const TextElementPtr e = element();
        if (placedByHand)
            e->setPlacedByHand(true);
        if (captionScale > 0)
            e->captionScale = captionScale;
        // The row's 0 must become an unset size here; passed on as a number it would ask for text
        // of 0 points.
        const SlideTheme theme =
            themeWith(boxTemplate(templateFontSize > 0 ? std::optional(templateFontSize) : std::nullopt));
        QCOMPARE(SlideRenderer::resolvedFrame(*e, theme, document), frame);
        const AttributedString text = styled(*e, theme);
        // One run in must give one run out, so the attributes at position 0 speak for the whole
        // text.
        QCOMPARE(text.runs().size(), 1);
        const TextAttributes& attributes = text.attributes(0);
        QCOMPARE(attributes.font->pointSize, size);
        // Restyled whether or not it follows the box.
        QCOMPARE(attributes.font->name, QStringLiteral("Noto Serif CJK KR"));
        QCOMPARE(*attributes.foregroundColor, (RVColor{1, 1, 0, 1}));
        // The element itself is left as it was.
        QCOMPARE(e->runs.first().style.pointSize, 40.0);
    }

    // The standard theme is used as it comes, without themeWith, so this also holds sanctuary() to
    // leaving an element's font, shadow and outline alone.
    void withoutTemplateTheElementKeepsItsFrameAndStyle()
    {
        const TextElementPtr e = element();
        QCOMPARE(SlideRenderer::resolvedFrame(*e, SlideTheme::sanctuary(), document), QRectF(100, 100, 1000, 400));
        const AttributedString text = styled(*e, SlideTheme::sanctuary());
        QCOMPARE(text.string(), QStringLiteral("주님의 사랑"));
        QCOMPARE(text.attributes(0).font, e->attributedText().attributes(0).font);
        QVERIFY(!text.attributes(0).shadow);
        QVERIFY(!text.attributes(0).strokeWidth);
    }

    // Two conversions show in the expected values: the blur is half the stored radius (10 gives 5,
    // 8 gives 4) and the vertical offset changes sign (4 gives -4, 7 gives -7).
    void shadowPrecedence_data()
    {
        QTest::addColumn<bool>("elementShadow");
        QTest::addColumn<int>("templateShadow"); // 0 unset, 1 disabled, 2 enabled
        QTest::addColumn<bool>("expectShadow");
        QTest::addColumn<double>("blur");
        QTest::addColumn<QSizeF>("offset");
        QTest::newRow("element only") << true << 0 << true << 5.0 << QSizeF(3, -4);
        // A disabled template shadow is a decision, not a missing value: it takes away the
        // element's shadow instead of letting it through.
        QTest::newRow("template disabled removes") << true << 1 << false << 0.0 << QSizeF();
        QTest::newRow("template enabled wins") << true << 2 << true << 4.0 << QSizeF(6, -7);
        QTest::newRow("neither") << false << 0 << false << 0.0 << QSizeF();
    }

    // For case 0 the theme has no template at all. Cases 1 and 2 carry the same radius, colour and
    // offsets and differ only in the enabled flag, so the flag alone decides the outcome.
    void shadowPrecedence()
    {
        QFETCH(bool, elementShadow);
        QFETCH(int, templateShadow);
        QFETCH(bool, expectShadow);
        QFETCH(double, blur);
        QFETCH(QSizeF, offset);
        const TextElementPtr e = element();
        if (elementShadow)
            e->shadow = RVShadow{10, RVColor{0, 0, 0, 1}, QSizeF(3, 4)};
        std::optional<TextTemplate> textTemplate;
        if (templateShadow > 0) {
            textTemplate = TextTemplate::empty(QStringLiteral("그림자"));
            textTemplate->shadow = TextTemplate::ShadowStyle{templateShadow == 2, 8, RVColor{1, 0, 0, 1}, 6, 7};
        }
        const AttributedString text = styled(*e, themeWith(textTemplate));
        QCOMPARE(text.attributes(0).shadow.has_value(), expectShadow);
        // Rows without a shadow hold placeholder blur and offset values, and there is no shadow to
        // dereference, so both comparisons are skipped.
        if (expectShadow) {
            QCOMPARE(text.attributes(0).shadow->blurRadius, blur);
            QCOMPARE(text.attributes(0).shadow->offset, offset);
        }
    }

    // A drawn outline is expected with its width negated, so 3 in the element becomes -3 in the
    // attributes. A template that has a stroke setting decides over the element, whether it is
    // enabled or disabled.
    void strokePrecedence_data()
    {
        QTest::addColumn<double>("elementWidth"); // 0: none
        QTest::addColumn<int>("templateStroke");  // 0 unset, 1 disabled, 2 enabled width 5, 3 enabled width 0
        QTest::addColumn<double>("width");        // 0: no stroke attribute
        QTest::newRow("element width 3") << 3.0 << 0 << -3.0;
        QTest::newRow("element width 0") << 0.0 << 0 << 0.0;
        QTest::newRow("template disabled") << 3.0 << 1 << 0.0;
        QTest::newRow("template enabled") << 3.0 << 2 << -5.0;
        QTest::newRow("template enabled at width 0 changes nothing") << 0.0 << 3 << 0.0;
    }

    void strokePrecedence()
    {
        QFETCH(double, elementWidth);
        QFETCH(int, templateStroke);
        QFETCH(double, width);
        const TextElementPtr e = element();
        // Width 0 leaves the element's stroke unset, so the "none" rows test a missing outline and
        // not one of zero width.
        if (elementWidth > 0)
            e->stroke = TextElement::Stroke{elementWidth, RVColor{0, 0, 0, 1}};
        std::optional<TextTemplate> textTemplate;
        if (templateStroke > 0) {
            textTemplate = TextTemplate::empty(QStringLiteral("외곽선"));
            // Case 1 gives disabled with width 0, case 2 enabled with 5, case 3 enabled with 0.
            // The last one shows that enabling alone draws nothing.
            textTemplate->stroke =
                TextTemplate::StrokeStyle{templateStroke >= 2, templateStroke == 2 ? 5.0 : 0.0, RVColor{0, 0, 1, 1}};
        }
        const AttributedString text = styled(*e, themeWith(textTemplate));
        // A missing attribute counts as 0 here, which is how the rows write "no stroke".
        QCOMPARE(text.attributes(0).strokeWidth.value_or(0), width);
    }

    // Capitals merge the runs only when they change the text. Latin letters change, so the result
    // is one run in the first run's 50-point style; Korean has no letter case, so the string stays
    // the same and both runs keep their own styles.
    void capitalsTakeTheFirstRunsStyle()
    {
        TextStyle bold = lyricStyle(QStringLiteral("Noto Sans CJK KR"), 50);
        bold.fontName = QStringLiteral("Noto Sans CJK KR Bold");
        const TextStyle regular = lyricStyle(QStringLiteral("Noto Sans CJK KR"), 40);
        // The two runs differ in font name and size, so they stay separate runs unless the
        // capitals step merges them.
        const auto twoRuns = [&](const QString& first, const QString& second) {
            auto e = element();
            e->runs = {StyledRun{first, bold}, StyledRun{second, regular}};
            e->useAllCaps = true;
            return e;
        };
        const AttributedString latin = styled(*twoRuns("Amazing ", "grace"), SlideTheme::sanctuary());
        QCOMPARE(latin.string(), QStringLiteral("AMAZING GRACE"));
        QCOMPARE(latin.runs().size(), 1);
        QCOMPARE(latin.attributes(0).font->pointSize, 50.0);

        const AttributedString korean = styled(*twoRuns("주님 ", "사랑 2절"), SlideTheme::sanctuary());
        QCOMPARE(korean.string(), QStringLiteral("주님 사랑 2절"));
        QCOMPARE(korean.runs().size(), 2);
    }

    // The minimum of 0.4 is a floor and not a target: text that already fits must compare equal to
    // the input, with no attribute rescaled.
    void textThatFitsIsReturnedUnchanged()
    {
        const AttributedString text(QStringLiteral("주님"), lyricStyle().attributes());
        QCOMPARE(SlideRenderer::fitText(text, QRectF(0, 0, 1000, 400), 0.4), text);
    }

    // Zero and negative minimums are expected to act as a floor of 0.01, while values above one
    // and NaN leave no room to shrink, so the factor must be exactly 1. NaN needs its own row
    // because every ordering comparison with it is false, which can carry it through an ordinary
    // clamp.
    void unusableMinimumScales_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("smallest");
        QTest::addColumn<double>("largest");
        QTest::newRow("zero") << 0.0 << 0.01 << 1.0;
        QTest::newRow("negative") << -3.0 << 0.01 << 1.0;
        QTest::newRow("above one") << 2.0 << 1.0 << 1.0;
        QTest::newRow("not a number") << qQNaN() << 1.0 << 1.0;
    }

    void unusableMinimumScales()
    {
        QFETCH(double, minimum);
        QFETCH(double, smallest);
        QFETCH(double, largest);
        const AttributedString text(koreanLyric(), lyricStyle(QStringLiteral("Noto Sans CJK KR"), 100).attributes());
        const AttributedString fitted = SlideRenderer::fitText(text, QRectF(0, 0, 1800, 200), minimum);
        // The text starts at 100 points, so the fitted size divided by 100 is the scale that was
        // applied. A NaN factor would fail the range check below as well.
        const double factor = fitted.attributes(0).font->pointSize / 100;
        QVERIFY2(factor >= smallest && factor <= largest, qPrintable(QString::number(factor)));
    }

    void fittingShrinksWithinTheMinimum_data()
    {
        QTest::addColumn<double>("frameHeight");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("fits");
        // Eight lines of 100-point text are about 1200 units tall.
        QTest::newRow("half height") << 600.0 << 0.4 << true;
        // Even at 0.4 the text is about 1200 × 0.4 = 480 tall, far above 100, so the floor is
        // reached without a fit.
        QTest::newRow("beyond the minimum") << 100.0 << 0.4 << false;
        // About 1100 / 1200 = 0.92 is enough here, so the search must end near full size instead
        // of dropping to the minimum.
        QTest::newRow("a small squeeze") << 1100.0 << 0.4 << true;
    }

    void fittingShrinksWithinTheMinimum()
    {
        QFETCH(double, frameHeight);
        QFETCH(double, minimum);
        QFETCH(bool, fits);
        TextAttributes attributes = lyricStyle(QStringLiteral("Noto Sans CJK KR"), 100).attributes();
        // Line spacing and kerning get values of their own to show which of them follow the scale:
        // the checks below expect spacing of 10 × factor and kerning still at 2.
        attributes.paragraphStyle->lineSpacing = 10;
        attributes.kern = 2;
        const AttributedString text(koreanLyric() + u'\n' + koreanLyric(), attributes);
        const QRectF frame(0, 0, 1800, frameHeight);
        // Guards the premise: text that fitted already would come back unscaled and fail the
        // factor check for an unrelated reason.
        QVERIFY(AttributedTextLayout::heightOf(text, frame.width()) > frameHeight);

        const AttributedString fitted = SlideRenderer::fitText(text, frame, minimum);
        const double factor = fitted.attributes(0).font->pointSize / 100;
        QVERIFY2(factor < 1 && factor >= minimum, qPrintable(QString::number(factor)));
        QCOMPARE(fitted.attributes(0).paragraphStyle->lineSpacing, 10 * factor);
        QCOMPARE(*fitted.attributes(0).kern, 2.0);
        const double height = AttributedTextLayout::heightOf(fitted, frame.width());
        if (fits) {
            QVERIFY(height <= frameHeight);
            // The largest of the halving steps that fits: one step more would not.
            QVERIFY(factor > minimum);
            // Eight halvings of the range from minimum to 1 leave a step of (1 - minimum) / 256,
            // about 0.0023 for 0.4. One step above the result must overflow, or reach full size,
            // which was shown above not to fit.
            const double nextStep = factor + (1 - minimum) / 256;
            QVERIFY(AttributedTextLayout::heightOf(SlideRenderer::scaledText(text, nextStep), frame.width()) >
                        frameHeight ||
                    nextStep >= 1);
        } else {
            // When no allowed scale fits, the text comes back at exactly the minimum and still
            // overflows; a caller cannot take a fitted result as proof that it fits.
            QCOMPARE(factor, minimum);
            QVERIFY(height > frameHeight);
        }
    }
};

QTEST_MAIN(tst_SlideTextStyling)
#include "tst_SlideTextStyling.moc"

// Drawing whole slides: sizes, backgrounds, pictures and shapes, text
// placement, opacity and template alignment, and lyric slides checked for what
// a viewer would see.
#include "RenderFixtures.h"

#include <RenderKit/Slides/AttributedTextLayout.h>
#include <RenderKit/Slides/SlideRenderer.h>

#include <RenderKit/Pictures/StillImageCache.h>

#include <SongKit/Model/Picture.h>

#include <QColorSpace>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Frames are given in this space and outputs are scaled from it. In a 480 by 270 picture, pixel
// (100, 60) shows slide point (400, 240).
const QSizeF document(1920, 1080);

// Keeps the alpha, which the QColor constructor taking a QRgb would drop. The checks for
// transparent and half-covered pixels depend on it.
QColor at(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

// Flat areas of a rendered slide: colours within this of what was asked for.
constexpr int kTolerance = 6;

// Starts from the sanctuary theme and adds a template with its own font, shadow, outline and box.
// The lyric tests use it where the template has to move and restyle the text.
SlideTheme lyricTheme()
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.safeAreaInset = 0.05;
    TextTemplate lyric = TextTemplate::empty(QStringLiteral("주일 예배"));
    lyric.fontName = QStringLiteral("Noto Sans CJK KR");
    lyric.fontSize = 84;
    lyric.textColor = RVColor{1, 1, 1, 1};
    lyric.alignment = TextTemplate::Alignment::center;
    lyric.lineSpacing = 12;
    lyric.shadow = TextTemplate::ShadowStyle{true, 12, RVColor{0, 0, 0, 0.85}, 4, 6};
    lyric.stroke = TextTemplate::StrokeStyle{true, 3, RVColor{0, 0, 0, 1}};
    // With an inset of 5% of the shorter side, 54 units, the safe area is 1812 by 972, so a
    // centred box of this size fits inside it.
    lyric.box = TextTemplate::Box{0, 0, 1728, 908};
    theme.textTemplate = lyric;
    return theme;
}

// Draws a test picture on black and returns its path. What the callback leaves untouched stays
// black, and RGB32 has no transparency. The folder has to outlive the path's use: callers keep
// their QTemporaryDir alive for the whole test, since its destructor removes the files.
QString writePicture(const QString& folder, const QString& name, QSize size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    draw(painter);
    // Painting ends before the image is saved and goes out of use. The file format follows from
    // the suffix of the name.
    painter.end();
    const QString path = folder + u'/' + name;
    image.save(path);
    return path;
}

} // namespace

// The tests build a slide from the shared fixtures, render it and then measure pixels or ask for
// the text layout. A slot ending in _data supplies the rows for the slot of the same name. The
// class has no fields, so nothing carries over from one test to the next.
class tst_SlideRenderer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outputSizes_data()
    {
        QTest::addColumn<QSizeF>("output");
        QTest::addColumn<QSize>("pixels");
        // An invalid QSize in the second column means that no picture is expected. Both 0.5 and
        // 0.99 would round to 1, so these rows require the unrounded side to be judged, not the
        // rounded one.
        QTest::newRow("too narrow") << QSizeF(0.5, 100) << QSize();
        QTest::newRow("too low") << QSizeF(100, 0.99) << QSize();
        QTest::newRow("not a number") << QSizeF(qQNaN(), 100) << QSize();
        // The sides round separately: 1919.5 goes up to 1920 and 1080.4 down to 1080.
        QTest::newRow("rounded") << QSizeF(1919.5, 1080.4) << QSize(1920, 1080);
        QTest::newRow("thumbnail") << QSizeF(320, 180) << QSize(320, 180);
    }

    void outputSizes()
    {
        QFETCH(QSizeF, output);
        QFETCH(QSize, pixels);
        const SlidePtr slide =
            slideWith({textElement(QStringLiteral("주님"), RVRect3D{100, 100, 0, 800, 300})}, stageBlue);
        const std::optional<QImage> image = SlideRenderer::render(*slide, document, output, SlideTheme::sanctuary());
        // A refused size has to give an empty optional, not a null image. The size and colour
        // space are then checked just for the rows that expect a picture.
        QCOMPARE(image.has_value(), pixels.isValid());
        if (image) {
            QCOMPARE(image->size(), pixels);
            QVERIFY(image->colorSpace() == QColorSpace(QColorSpace::SRgb));
        }
    }

    // The picture has whole pixels, but the slide is scaled to the size that was asked for. At
    // 1919.5 wide, column 1918 is full and column 1919 is half covered, so its alpha should be
    // near 128.
    void unroundedOutputFillsItsOwnSize()
    {
        const SlidePtr slide = slideWith({}, RVColor{1, 0, 0, 1});
        const QImage image = *SlideRenderer::render(*slide, document, QSizeF(1919.5, 1080.4), SlideTheme::sanctuary());
        QVERIFY(test::near(at(image, 0, 0), Qt::red, kTolerance));
        QVERIFY(test::near(at(image, 1918, 1079), Qt::red, kTolerance));
        // The last column is covered by half.
        QVERIFY2(at(image, 1919, 500).alpha() > 100 && at(image, 1919, 500).alpha() < 155,
                 qPrintable(test::describe(at(image, 1919, 500))));
    }

    // Two backgrounds are offered, the slide's red and a blue image, and the theme turns both off.
    // What remains has to be the picture, the text and transparency around them.
    void transparentThemeShowsOnlyTheContent()
    {
        QTemporaryDir dir;
        const QString path = writePicture(dir.path(), "green.png", QSize(200, 100),
                                          [](QPainter& p) { p.fillRect(0, 0, 200, 100, Qt::green); });
        const SlidePtr slide =
            slideWith({std::make_shared<Picture>("P", RVRect3D{0, 0, 0, 960, 540}, QUrl::fromLocalFile(path),
                                                 MediaCue::Fit::fill, 0.5),
                       textElement(QStringLiteral("은혜"), RVRect3D{960, 540, 0, 960, 540})},
                      RVColor{1, 0, 0, 1});
        SlideTheme theme = SlideTheme::sanctuary();
        theme.showsBackground = false;
        // The fallback colour has to be clear as well, otherwise it could fill the area that is
        // expected to have alpha 0.
        theme.fallbackBackgroundColor = RVColor::clear;
        QImage background(100, 100, QImage::Format_RGB32);
        background.fill(Qt::blue);
        const QImage image = *SlideRenderer::render(*slide, document, QSizeF(480, 270), theme, background);
        // The picture is drawn opaque although its element asks for half.
        QVERIFY2(test::near(at(image, 100, 60), Qt::green, kTolerance), qPrintable(test::describe(at(image, 100, 60))));
        // At 480 by 270 the picture takes the top left 240 by 135 and the text the bottom right
        // quarter. Pixel (300, 30) lies in neither, so nothing may have been painted there.
        QCOMPARE(at(image, 300, 30).alpha(), 0);
        QCOMPARE(pixelsNear(image, Qt::blue, 30), 0);
        // The picture is plain green, so near-white pixels can come just from the text.
        QVERIFY(pixelsNear(image, Qt::white, 60) > 20);
    }

    void backgroundImageCoversTheOutput()
    {
        // 1000 by 500 in 1920 by 1080: scaled by 2.16 to 2160 by 1080, drawn from x = -120.
        QImage background(1000, 500, QImage::Format_RGB32);
        background.fill(Qt::blue);
        // The green strip is 100 source pixels wide, which is 216 after scaling. With 120 cut off
        // on the left it ends at x = 96, so 90 is still green and 100 is already blue.
        QPainter(&background).fillRect(0, 0, 100, 500, Qt::green);
        const SlidePtr slide = slideWith({}, RVColor{1, 0, 0, 1});
        const QImage image =
            *SlideRenderer::render(*slide, document, QSizeF(1920, 1080), SlideTheme::sanctuary(), background);
        QVERIFY(test::near(at(image, 0, 540), Qt::green, kTolerance));
        QVERIFY(test::near(at(image, 90, 540), Qt::green, kTolerance));
        QVERIFY(test::near(at(image, 100, 540), Qt::blue, kTolerance));
        QVERIFY(test::near(at(image, 1919, 0), Qt::blue, kTolerance));
        // The slide's own red must not show anywhere, since the image replaces the background
        // colour completely.
        QCOMPARE(pixelsNear(image, Qt::red, 30), 0);
    }

    // Elements are painted in list order, so the shape has to come after the picture to tint it.
    // Blue at half strength over yellow gives half of 255 in red, green and blue alike, the grey
    // of 128 checked below.
    void picturesAndShapesInSlideOrder()
    {
        QTemporaryDir dir;
        const QString path = writePicture(dir.path(), "yellow.png", QSize(64, 36),
                                          [](QPainter& p) { p.fillRect(0, 0, 64, 36, Qt::yellow); });
        const QUrl url = QUrl::fromLocalFile(path);
        const SlidePtr slide = slideWith(
            {
                std::make_shared<Picture>("zero", RVRect3D{}, url, MediaCue::Fit::fill, 1),
                std::make_shared<Shape>("shape", RVRect3D{0, 0, 0, 960, 1080}, RVColor{0, 0, 1, 1}, 0.5),
                std::make_shared<Picture>("web", RVRect3D{960, 0, 0, 960, 1080}, QUrl("https://example.com/x.png"),
                                          MediaCue::Fit::fill, 1),
            },
            stageBlue);
        // The output is a tenth of the document, so pixel (150, 50) is slide point (1500, 500),
        // inside the web picture's frame. Yellow there shows that the skipped picture leaves no
        // placeholder either.
        const QImage image = *SlideRenderer::render(*slide, document, QSizeF(192, 108), SlideTheme::sanctuary());
        // A zero frame covers the document; the half-transparent shape tints its half;
        // the web picture is left out.
        QVERIFY(test::near(at(image, 150, 50), Qt::yellow, kTolerance));
        const QColor tinted = at(image, 40, 50);
        QVERIFY2(test::near(tinted, QColor(128, 128, 128), 4), qPrintable(test::describe(tinted)));
    }

    // Separates three cases. Spaces leave no ink but still have a layout, while a frame one unit
    // high and an empty string have none, so callers of textLayout must be ready for an empty
    // optional.
    void blankTextDrawsNothingButLaysOut()
    {
        const TextElementPtr blank = textElement(QStringLiteral("   "), RVRect3D{100, 100, 0, 800, 300});
        const SlidePtr slide = slideWith({blank}, RVColor{0, 0, 0, 1});
        const QImage image = *SlideRenderer::render(*slide, document, QSizeF(480, 270), SlideTheme::sanctuary());
        QVERIFY(inkBounds(image, Qt::black, 5).isEmpty());
        QVERIFY(SlideRenderer::textLayout(*blank, SlideTheme::sanctuary(), document));

        // The text is not blank here; the height of 1 alone has to rule out the layout.
        const TextElementPtr sliver = textElement(QStringLiteral("주"), RVRect3D{100, 100, 0, 800, 1});
        QVERIFY(!SlideRenderer::textLayout(*sliver, SlideTheme::sanctuary(), document));
        const TextElementPtr empty = textElement(QString(), RVRect3D{100, 100, 0, 800, 300});
        QVERIFY(!SlideRenderer::textLayout(*empty, SlideTheme::sanctuary(), document));
    }

    void verticalPlacement_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("templateBottom");
        QTest::addColumn<double>("expectedInset"); // of a text 100 units shorter than its frame
        // The frame is 100 units taller than the text, so the space above it is none of that, half
        // of it or all of it.
        QTest::newRow("top") << int(VerticalAlignment::top) << false << 0.0;
        QTest::newRow("middle") << int(VerticalAlignment::middle) << false << 50.0;
        QTest::newRow("bottom") << int(VerticalAlignment::bottom) << false << 100.0;
        // The element asks for top and the template for bottom; the template has to win.
        QTest::newRow("template says bottom") << int(VerticalAlignment::top) << true << 100.0;
    }

    void verticalPlacement()
    {
        QFETCH(int, alignment);
        QFETCH(bool, templateBottom);
        QFETCH(double, expectedInset);
        const TextStyle style = lyricStyle(QStringLiteral("Noto Sans CJK KR"), 60);
        // Measured with the same style and width as the element, so that adding 100 to the frame
        // leaves exactly 100 units spare whatever the font's metrics are.
        const double height =
            AttributedTextLayout::heightOf(AttributedString(QStringLiteral("주"), style.attributes()), 800);
        const TextElementPtr element = textElement(QStringLiteral("주"), RVRect3D{100, 100, 0, 800, height + 100},
                                                   style, VerticalAlignment(alignment));
        SlideTheme theme = SlideTheme::sanctuary();
        if (templateBottom) {
            // Just the alignment is set. The expected inset holds only as long as the rest of an
            // empty template leaves the font and size alone, because the height was measured with
            // the element's own style.
            TextTemplate bottom = TextTemplate::empty(QStringLiteral("아래"));
            bottom.verticalAlignment = VerticalAlignment::bottom;
            theme.textTemplate = bottom;
        }
        const std::optional<SlideRenderer::TextLayout> layout = SlideRenderer::textLayout(*element, theme, document);
        QVERIFY(layout);
        QCOMPARE(layout->frame, QRectF(100, 100, 800, height + 100));
        QVERIFY2(std::abs(layout->verticalInset - expectedInset) < 0.01,
                 qPrintable(QString::number(layout->verticalInset)));

        // Drawn: the ink sits where the inset says (at 1:1, within a glyph's side bearing).
        const SlidePtr slide = slideWith({element}, RVColor{0, 0, 0, 1});
        // Output and document are the same size, so one pixel is one unit and the ink can be
        // compared directly with layout coordinates.
        const QImage image = *SlideRenderer::render(*slide, document, document, theme);
        const QRect ink = inkBounds(image, Qt::black);
        QVERIFY(!ink.isEmpty());
        // For the bottom row the ink must lie between 200 and 200 plus the text height, which is
        // the lower edge of the frame.
        QVERIFY2(ink.top() >= 100 + expectedInset && ink.bottom() <= 100 + expectedInset + height,
                 qPrintable(QStringLiteral("%1..%2").arg(ink.top()).arg(ink.bottom())));
    }

    void overflowingMiddleTextSpillsBothWays()
    {
        // Fitting off: a text 100 units taller than its frame starts 50 above it.
        const TextStyle style = lyricStyle(QStringLiteral("Noto Sans CJK KR"), 80);
        // The height is measured first and the frame made 100 units shorter, so the overflow is
        // known without knowing the font's line height.
        const AttributedString text(QStringLiteral("주\n주\n주"), style.attributes());
        const double height = AttributedTextLayout::heightOf(text, 800);
        const TextElementPtr element =
            textElement(QStringLiteral("주\n주\n주"), RVRect3D{100, 300, 0, 800, height - 100}, style);
        SlideTheme theme = SlideTheme::sanctuary();
        // With fitting on, the text would be made smaller until it fitted and there would be no
        // overflow to look at.
        theme.autoFit = false;
        const std::optional<SlideRenderer::TextLayout> layout = SlideRenderer::textLayout(*element, theme, document);
        // The layout reports no inset for overflowing text, although drawing starts above the
        // frame. The shift of 50 units, from 300 up to 250, can therefore be seen in the picture
        // alone.
        QCOMPARE(layout->verticalInset, 0.0);
        const QImage image = *SlideRenderer::render(*slide(element), document, document, theme);
        const QRect ink = inkBounds(image, Qt::black);
        QVERIFY2(ink.top() >= 250 && ink.top() < 300, qPrintable(QString::number(ink.top())));
        QVERIFY2(ink.bottom() > 300 + height - 100, qPrintable(QString::number(ink.bottom())));
    }

    void textOpacity()
    {
        // Solid blocks give large flat areas, so the blended colour can be counted without
        // depending on antialiased edges.
        const TextElementPtr element = textElement(QStringLiteral("■■■"), RVRect3D{0, 0, 0, 1920, 1080},
                                                   lyricStyle(QStringLiteral("Noto Sans CJK KR"), 300));
        element->opacity = 0.5;
        const QImage image =
            *SlideRenderer::render(*slide(element), document, QSizeF(960, 540), SlideTheme::sanctuary());
        // White at half opacity over black is about 128. No pixel may be close to full white,
        // which would mean that some of the text ignored the opacity.
        QCOMPARE(pixelsNear(image, Qt::white, 30), 0);
        QVERIFY(pixelsNear(image, QColor(128, 128, 128), 6) > 1000);
    }

    void squareOutputLetterBoxesTheDocument()
    {
        const SlidePtr slide =
            slideWith({std::make_shared<Shape>("band", RVRect3D{0, 0, 0, 1920, 1080}, RVColor{1, 1, 1, 1}, 1)},
                      RVColor{1, 0, 0, 1});
        // The scale is 1080 / 1920 = 0.5625, so the band runs from 236.25 to 843.75. Rows 236 and
        // 843 are partly covered and are left out; the samples lie just outside them or inside the
        // full rows.
        const QImage image = *SlideRenderer::render(*slide, document, QSizeF(1080, 1080), SlideTheme::sanctuary());
        // The document's band: 607.5 high from 236.25; the background colour fills everything.
        QVERIFY(test::near(at(image, 540, 235), Qt::red, kTolerance));
        QVERIFY(test::near(at(image, 540, 237), Qt::white, kTolerance));
        QVERIFY(test::near(at(image, 540, 842), Qt::white, kTolerance));
        QVERIFY(test::near(at(image, 540, 845), Qt::red, kTolerance));
    }

    // The same slide at two sizes. The limits in the test are multiplied by the scale, so both
    // rows ask for the same picture.
    void koreanLyricSlides_data()
    {
        QTest::addColumn<QSizeF>("output");
        QTest::addColumn<QString>("name");
        QTest::newRow("1080p") << QSizeF(1920, 1080) << "lyric-1080p.png";
        QTest::newRow("2160p") << QSizeF(3840, 2160) << "lyric-2160p.png";
    }

    void koreanLyricSlides()
    {
        QFETCH(QSizeF, output);
        QFETCH(QString, name);
        QTemporaryDir dir;
        // This frame is centred at (960, 830), well below the middle of the slide. If the
        // template's box were ignored, the ink would be about 290 units too low and the vertical
        // check below would fail.
        const TextElementPtr lyric = textElement(koreanLyric(), RVRect3D{200, 640, 0, 1520, 380},
                                                 lyricStyle(QStringLiteral("Noto Sans CJK KR"), 64));
        const SlideTheme theme = lyricTheme();
        const SlidePtr slide = slideWith({lyric}, RVColor{0.08, 0.12, 0.3, 1});
        const std::optional<QImage> image = SlideRenderer::render(*slide, document, output, theme);
        QVERIFY(image);
        QCOMPARE(image->size(), output.toSize());
        QVERIFY(savePicture(*image, dir.path(), name));

        // 1 for 1080p and 2 for 2160p. Distances grow with the scale and pixel counts with its
        // square: at least 15000 white pixels become 60000.
        const double scale = output.height() / 1080;
        const QColor background = QColor::fromRgbF(0.08, 0.12, 0.3);
        const QRect ink = inkBounds(*image, background, 30);
        QVERIFY(!ink.isEmpty());
        // Inside the safe area (5% of the shorter side on every side).
        const double margin = output.height() * 0.05;
        QVERIFY2(
            QRectF(margin, margin, output.width() - 2 * margin, output.height() - 2 * margin).contains(ink),
            qPrintable(QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        // Moved into the template's centred box, so the text is centred on the picture.
        QVERIFY(std::abs(ink.center().x() - output.width() / 2) < 20 * scale);
        QVERIFY(std::abs(ink.center().y() - output.height() / 2) < 40 * scale);
        // Four lines of white letters, their black outline and the dark shadow.
        const qsizetype white = pixelsNear(*image, Qt::white, 30);
        const qsizetype dark = pixelsNear(*image, Qt::black, 40);
        QVERIFY2(white > 15000 * scale * scale, qPrintable(QString::number(white)));
        QVERIFY2(dark > 2000 * scale * scale, qPrintable(QString::number(dark)));
        // The layout is in document units and does not depend on the output size. Breaking its
        // text again at the frame's width must give the four lines of the lyric, so none of them
        // has wrapped.
        const std::optional<SlideRenderer::TextLayout> layout = SlideRenderer::textLayout(*lyric, theme, document);
        QCOMPARE(AttributedTextLayout(layout->text, layout->frame.width()).lineTexts().size(), 4);
    }

    void backgroundPictureAndShape()
    {
        QTemporaryDir dir;
        const QString path = writePicture(dir.path(), "sky.png", QSize(1600, 900), [](QPainter& p) {
            QLinearGradient sky(0, 0, 0, 900);
            sky.setColorAt(0, QColor(30, 60, 140));
            sky.setColorAt(1, QColor(240, 150, 80));
            p.fillRect(0, 0, 1600, 900, sky);
        });
        // The background goes through the picture cache and is handed to the renderer as the
        // optional it returns, so the two are tested together.
        const std::optional<QImage> background = StillImageCache::image(QUrl::fromLocalFile(path), 1920);
        QVERIFY(background);
        const SlidePtr slide = slideWith(
            {
                std::make_shared<Shape>("band", RVRect3D{0, 760, 0, 1920, 240}, RVColor{0, 0, 0, 1}, 0.6),
                textElement(QStringLiteral("주의 사랑 따라가리"), RVRect3D{100, 780, 0, 1720, 200},
                            lyricStyle(QStringLiteral("Noto Sans CJK KR"), 80)),
            },
            stageBlue);
        // The sky is 16:9 like the document, so it is scaled without cropping and each row shows
        // the matching part of the gradient. At row 20 the blue is still about 139.
        const QImage image = *SlideRenderer::render(*slide, document, document, SlideTheme::sanctuary(), background);
        QVERIFY(savePicture(image, dir.path(), "background-and-shape.png"));
        // The sky shows above the band, darkened under it, text on the band.
        QVERIFY(std::abs(at(image, 960, 20).blue() - 140) < 20);
        // Both samples are at x = 20, left of the text. By the gradient the sky at row 700 has a
        // lightness of about 134; at row 990 the band leaves 40% of it, about 61, which is under
        // the limit of 80.
        const QColor band = at(image, 20, 990);
        const QColor sky = at(image, 20, 700);
        QVERIFY2(band.lightness() < sky.lightness() * 0.6, qPrintable(test::describe(band) + test::describe(sky)));
        // Even the brightest channel of the darkened sky is only about 90, so a tolerance of 200
        // from black leaves the bright letters as ink.
        const QRect ink = inkBounds(image.copy(0, 760, 1920, 240), QColor(0, 0, 0), 200);
        QVERIFY(!ink.isEmpty());
        QVERIFY(pixelsNear(image.copy(0, 760, 1920, 240), Qt::white, 30) > 5000);
    }

    void overflowingTextShrinksToFit()
    {
        QTemporaryDir dir;
        // Two verses of four lines make eight. At 110 points they need at least 880 units before
        // any line spacing, more than the frame's 800, so fitting has to act.
        const QString verses = koreanLyric() + u'\n' + koreanLyric();
        const RVRect3D frame{160, 140, 0, 1600, 800};
        const TextElementPtr lyric = textElement(verses, frame, lyricStyle(QStringLiteral("Noto Sans CJK KR"), 110));
        const SlideTheme theme = SlideTheme::sanctuary();
        const std::optional<SlideRenderer::TextLayout> layout = SlideRenderer::textLayout(*lyric, theme, document);
        QVERIFY(layout);
        const double fitted = layout->text.attributes(0).font->pointSize;
        // The upper bound shows that the text was made smaller, the lower one that it stayed
        // within the theme's limit.
        QVERIFY2(fitted < 110 && fitted >= 110 * theme.minimumAutoFitScale, qPrintable(QString::number(fitted)));
        // Measuring the fitted text again at the frame's width checks the result independently of
        // the height that the fitting itself worked with.
        QVERIFY(AttributedTextLayout::heightOf(layout->text, frame.width) <= frame.height);

        const QImage image = *SlideRenderer::render(*slideWith({lyric}, stageBlue), document, document, theme);
        QVERIFY(savePicture(image, dir.path(), "shrunk-to-fit.png"));
        const QRect ink = inkBounds(image, QColor::fromRgbF(0.05, 0.1, 0.3), 30);
        // The 10 units on every side allow for ink that reaches slightly past the layout's lines.
        QVERIFY2(
            QRectF(frame.x - 10, frame.y - 10, frame.width + 20, frame.height + 20).contains(ink),
            qPrintable(QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));

        // Down to the theme's minimum and no further: then the text overflows.
        SlideTheme strict = theme;
        // The smallest size allowed is now 110 * 0.9 = 99 points. The text is still too tall at
        // that size, so the size stops exactly there and the inset is 0.
        strict.minimumAutoFitScale = 0.9;
        const std::optional<SlideRenderer::TextLayout> clamped = SlideRenderer::textLayout(*lyric, strict, document);
        QCOMPARE(clamped->text.attributes(0).font->pointSize, 110 * 0.9);
        QCOMPARE(clamped->verticalInset, 0.0);
    }

    // Compares a slide drawn directly at 320 by 180 with the full picture scaled down by six. Line
    // breaks, positions and effects therefore have to be worked out in document units and not in
    // output pixels.
    void smallPicturesDifferOnlyInResolution()
    {
        const SlidePtr slide = slideWith(
            {
                std::make_shared<Shape>("band", RVRect3D{0, 700, 0, 1920, 300}, RVColor{0.9, 0.6, 0.1, 1}, 1),
                textElement(koreanLyric(), RVRect3D{160, 140, 0, 1600, 800}),
            },
            stageBlue);
        const SlideTheme theme = lyricTheme();
        const QImage large = *SlideRenderer::render(*slide, document, document, theme);
        const QImage small = *SlideRenderer::render(*slide, document, QSizeF(320, 180), theme);
        const QImage reduced = large.scaled(320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32);
        const QImage thumbnail = small.convertToFormat(QImage::Format_ARGB32);
        double difference = 0;
        for (int y = 0; y < 180; ++y) {
            for (int x = 0; x < 320; ++x) {
                const QRgb a = reduced.pixel(x, y);
                const QRgb b = thumbnail.pixel(x, y);
                // Adds up the differences of the three colour channels, which is why the sum is
                // later divided by 320 * 180 * 3 = 172800 values.
                difference +=
                    std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        }
        // On average a few levels of 255 per channel: the same picture, only sharper or softer.
        const double mean = difference / (320 * 180 * 3);
        QVERIFY2(mean < 6, qPrintable(QString::number(mean)));
        QTemporaryDir dir;
        QVERIFY(savePicture(small, dir.path(), "thumbnail-320.png"));
        // The mean is taken over the whole picture and says little about the letters, so they are
        // counted separately.
        const qsizetype white = pixelsNear(thumbnail, Qt::white, 80);
        QVERIFY2(white > 50, qPrintable(QString::number(white)));
    }

    void rendersOnSeveralThreadsAtOnce()
    {
        QTemporaryDir dir;
        const QString path = writePicture(dir.path(), "stripe.png", QSize(300, 200),
                                          [](QPainter& p) { p.fillRect(0, 0, 150, 200, Qt::magenta); });
        const SlidePtr slide = slideWith(
            {
                std::make_shared<Picture>("P", RVRect3D{0, 0, 0, 960, 540}, QUrl::fromLocalFile(path),
                                          MediaCue::Fit::fill, 1),
                textElement(koreanLyric(), RVRect3D{160, 140, 0, 1600, 800}),
            },
            stageBlue);
        const SlideTheme theme = lyricTheme();
        // Drawn on this thread before the others start, as the reference for all six.
        const QImage expected = *SlideRenderer::render(*slide, document, QSizeF(960, 540), theme);
        // The list gets its full size first. Each thread then writes its own element, and nothing
        // is moved or appended while they run.
        QList<QImage> results(6);
        std::vector<std::thread> threads;
        for (int i = 0; i < 6; ++i) {
            // The index is captured by value because the loop goes on changing it. The rest is
            // captured by reference and stays valid until the joins below.
            threads.emplace_back([&, i] {
                // Each thread draws its own copy, as callers hand slides to other threads.
                const SlidePtr copy = slide->snapshot();
                // A failed render becomes a null image and shows up as a mismatch on the main
                // thread.
                results[i] = SlideRenderer::render(*copy, document, QSizeF(960, 540), theme).value_or(QImage());
            });
        }
        // All threads are joined before any comparison. A failing QCOMPARE returns from the test
        // at once, and destroying a thread that can still be joined would end the program.
        for (std::thread& thread : threads)
            thread.join();
        for (const QImage& result : results)
            QCOMPARE(result, expected);
    }

    void veryLongTextIsDrawnFromItsBeginning_data()
    {
        QTest::addColumn<qsizetype>("characters");
        QTest::addColumn<int>("wordsPerLine");
        QTest::addColumn<bool>("autoFit");
        // Korean text takes three bytes a character in UTF-8.
        constexpr qsizetype megabyte = 1024 * 1024 / 3;
        // With 0 words per line the text is a single paragraph. One megabyte is 349525 characters
        // here, and 7 MB is 2446675.
        QTest::newRow("1 MB, one paragraph") << megabyte << 0 << true;
        QTest::newRow("7 MB, one paragraph") << 7 * megabyte << 0 << true;
        QTest::newRow("7 MB, short lines") << 7 * megabyte << 8 << true;
        QTest::newRow("7 MB, short lines, not fitted") << 7 * megabyte << 8 << false;
    }

    void veryLongTextIsDrawnFromItsBeginning()
    {
        QFETCH(qsizetype, characters);
        QFETCH(int, wordsPerLine);
        QFETCH(bool, autoFit);
        SlideTheme theme = SlideTheme::sanctuary();
        theme.autoFit = autoFit;
        const RVRect3D frame{160, 140, 0, 1600, 800};
        const QString text = longLyric(characters, wordsPerLine);
        // Draws the given text with everything but string and alignment held constant, so that two
        // pictures can be compared pixel by pixel.
        const auto picture = [&](const QString& shown, VerticalAlignment alignment) {
            const TextElementPtr box =
                textElement(shown, frame, lyricStyle(QStringLiteral("Noto Sans CJK KR"), 72), alignment);
            return SlideRenderer::render(*slideWith({box}, stageBlue), document, document, theme).value_or(QImage());
        };

        // Far too tall for any screen: whatever its alignment, the text starts at its frame's top.
        const QImage top = picture(text, VerticalAlignment::top);
        QVERIFY(!top.isNull());
        const QRect ink = inkBounds(top, QColor::fromRgbF(0.05, 0.1, 0.3), 30);
        // The ink has to start between 130 and 200, around the frame's top at 140, and to go below
        // 980, past the frame's end at 940.
        QVERIFY2(ink.top() >= frame.y - 10 && ink.top() < frame.y + 60 && ink.bottom() > top.height() - 100,
                 qPrintable(QStringLiteral("ink %1..%2").arg(ink.top()).arg(ink.bottom())));
        // A text that is slightly too tall spills both ways when it is centred, but at this length
        // middle and bottom must give exactly the same pixels as top.
        QCOMPARE(picture(text, VerticalAlignment::middle), top);
        QCOMPARE(picture(text, VerticalAlignment::bottom), top);
        // Exactly what its first few screens look like on their own.
        QCOMPARE(picture(text.left(6000), VerticalAlignment::top), top);

        // The editors get all of it, at the smallest size fitting allows.
        const TextElementPtr box = textElement(text, frame, lyricStyle(QStringLiteral("Noto Sans CJK KR"), 72));
        const std::optional<SlideRenderer::TextLayout> layout = SlideRenderer::textLayout(*box, theme, document);
        QVERIFY(layout);
        // Unlike drawing, textLayout may not shorten the text: the string has to come back
        // complete.
        QCOMPARE(layout->text.string(), text);
        // When fitting is on, a text this long always ends at the theme's minimum; when it is off,
        // the 72 points stay as they were.
        QCOMPARE(layout->text.attributes(0).font->pointSize, autoFit ? 72 * theme.minimumAutoFitScale : 72.0);
        QCOMPARE(layout->verticalInset, 0.0);
    }

    void longTextCostsWhatCanBeShown_data()
    {
        QTest::addColumn<int>("wordsPerLine");
        QTest::addColumn<bool>("autoFit");
        QTest::addColumn<int>("alignment");
        QTest::newRow("one paragraph, fitted, middle") << 0 << true << int(VerticalAlignment::middle);
        QTest::newRow("one paragraph, not fitted, top") << 0 << false << int(VerticalAlignment::top);
        QTest::newRow("short lines, fitted, bottom") << 8 << true << int(VerticalAlignment::bottom);
        QTest::newRow("short lines, not fitted, middle") << 8 << false << int(VerticalAlignment::middle);
    }

    void longTextCostsWhatCanBeShown()
    {
        QFETCH(int, wordsPerLine);
        QFETCH(bool, autoFit);
        QFETCH(int, alignment);
        SlideTheme theme = SlideTheme::sanctuary();
        theme.autoFit = autoFit;
        // Returns how many characters and lines one render laid out. The counters keep running, so
        // they are read on both sides of the call and subtracted; the text and slide are built
        // before the first reading.
        const auto workFor = [&](qsizetype characters) {
            const TextElementPtr box =
                textElement(longLyric(characters, wordsPerLine), RVRect3D{160, 140, 0, 1600, 800},
                            lyricStyle(QStringLiteral("Noto Sans CJK KR"), 72), VerticalAlignment(alignment));
            const SlidePtr shown = slideWith({box}, stageBlue);
            const AttributedTextLayout::Work before = AttributedTextLayout::work();
            const std::optional<QImage> image = SlideRenderer::render(*shown, document, QSizeF(960, 540), theme);
            const AttributedTextLayout::Work after = AttributedTextLayout::work();
            return std::pair(after.characters - before.characters, after.lines - before.lines);
        };
        // Doubling the text never more than doubles the work; past what can
        // be shown it adds nothing.
        std::pair<quint64, quint64> previous = workFor(4000);
        // Eight doublings, from 8000 to 1024000 characters, each compared with the one before. The
        // 2 extra lines leave room for rounding when the counts are small.
        for (qsizetype characters = 8000; characters <= 1024000; characters *= 2) {
            const std::pair<quint64, quint64> work = workFor(characters);
            QVERIFY2(work.first <= 2 * previous.first && work.second <= 2 * previous.second + 2,
                     qPrintable(QStringLiteral("%1 characters: %2 laid out in %3 lines, after %4 in %5")
                                    .arg(characters)
                                    .arg(work.first)
                                    .arg(work.second)
                                    .arg(previous.first)
                                    .arg(previous.second)));
            previous = work;
        }
        // Work that kept growing in step with the text would pass the loop. Here four times the
        // longest text has to cost exactly the same, which shows that a ceiling was reached.
        QCOMPARE(workFor(4096000), previous);
        // The ceiling itself is limited too: fewer than 200000 characters laid out for a text of
        // 1024000, under a fifth of it.
        QVERIFY2(previous.first < 200000, qPrintable(QString::number(previous.first)));
    }

private:
    // Puts one element on black, the colour the callers then measure ink and opacity against. A
    // local variable called slide hides this helper inside a test.
    static SlidePtr slide(const TextElementPtr& element) { return slideWith({element}, RVColor{0, 0, 0, 1}); }
};

// Supplies main() and creates the application object before the tests run, which Qt needs for
// fonts. The .moc file is included after it because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(tst_SlideRenderer)
#include "tst_SlideRenderer.moc"

// The glyph picture cache stays within its byte budget and never keeps giant glyphs.
#include <RenderKit/Slides/GlyphPictureCache.h>

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

using namespace vesperon;

namespace {

// The glyphs of `text` in a Korean-capable font at `pixelSize`.
QList<QGlyphRun> glyphRuns(const QString& text, int pixelSize)
{
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(pixelSize);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

// Draws the text through the cache and answers how many pixels were inked.
int drawAndCount(const QString& text, int pixelSize, QSize canvas)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const QGlyphRun& run : glyphRuns(text, pixelSize))
        GlyphPictureCache::draw(painter, run, QPointF(0, 0), Qt::white, 0, Qt::transparent);
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}

} // namespace

class tst_GlyphPictureCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { GlyphPictureCache::clear(); }

    void giantGlyphsAreDrawnButNotKept()
    {
        QVERIFY(drawAndCount(QStringLiteral("사랑"), 1600, QSize(3400, 2000)) > 0);
        QCOMPARE(GlyphPictureCache::count(), 0);
        QCOMPARE(GlyphPictureCache::bytes(), 0);
    }

    void manyGlyphsStayWithinTheBudget()
    {
        // Every syllable at several sizes: far more pictures than the budget holds.
        QString syllables;
        for (char16_t c = 0xAC00; c < 0xAC00 + 400; c += 3)
            syllables += QChar(c);
        qsizetype largest = 0;
        for (int size : {180, 240, 300, 360}) {
            drawAndCount(syllables, size, QSize(400, 400));
            largest = std::max(largest, GlyphPictureCache::bytes());
            QVERIFY(GlyphPictureCache::bytes() <= GlyphPictureCache::byteBudget);
            QVERIFY(GlyphPictureCache::count() <= GlyphPictureCache::capacity);
        }
        QVERIFY(largest > 0);
    }
};

QTEST_MAIN(tst_GlyphPictureCache)
#include "tst_GlyphPictureCache.moc"

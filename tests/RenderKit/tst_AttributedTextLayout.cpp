// Laying out and drawing attributed text: Korean line breaking, fonts the
// machine lacks, line spacing, outlines and shadows.
#include "RenderFixtures.h"

#include <RenderKit/Slides/AttributedTextLayout.h>

#include <SongKit/Text/FontAvailability.h>

#include <QAtomicInt>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Gives the whole text one set of attributes from lyricStyle(), white by default. Tests that need
// spacing, strokes or shadows change them afterwards with modifyAttributes().
AttributedString korean(const QString& text, const QString& font = QStringLiteral("Noto Sans CJK KR"), double size = 60)
{
    return AttributedString(text, lyricStyle(font, size).attributes());
}

// `width` decides where lines break, while `size` only decides how much of the result the image
// holds. The black ground makes the white text easy to count.
QImage drawn(const AttributedString& text, QSize size, double width)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    AttributedTextLayout(text, width).draw(painter, QPointF(0, 0));
    return image;
}

} // namespace

class tst_AttributedTextLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void koreanBreaksBetweenWords_data()
    {
        QTest::addColumn<double>("width");
        // Gives 42 widths, from 250 to 1193, so that the line end falls at many different places
        // within the words.
        for (double width = 250; width <= 1200; width += 23)
            QTest::addRow("%g", width) << width;
    }

    // A line that cut a word would hold a piece that is not in `words`. Asking for more than one
    // line makes sure that even the widest row has a break to check.
    void koreanBreaksBetweenWords()
    {
        QFETCH(double, width);
        const QString text = QStringLiteral("하나님의 크신 사랑 온 세상에 넘치네 우리 모두 찬양하세");
        const QStringList words = text.split(u' ');
        const AttributedTextLayout layout(korean(text), width);
        const QStringList lines = layout.lineTexts();
        QVERIFY(lines.size() > 1);
        for (const QString& line : lines) {
            for (const QString& word : line.trimmed().split(u' '))
                QVERIFY2(words.contains(word), qPrintable(QStringLiteral("line \"%1\" cuts a word").arg(line)));
        }
        // Lines keep the space they break at, so joining them with nothing between gives back the
        // text. A lost or doubled character would show here.
        QCOMPARE(lines.join(QString()), text);
        QVERIFY(layout.lineBounds().width() <= width + 0.5);
    }

    // The long word has 14 syllables, far more than 300 units can hold at size 60. It has to start
    // on a line of its own, not fill up the first one, and then break inside: one line for the
    // short word and at least two for the long one.
    void aWordWiderThanTheLineBreaksInside()
    {
        const QString word = QStringLiteral("하나님의사랑이온세상에넘치네");
        const AttributedTextLayout layout(korean(QStringLiteral("주 ") + word), 300);
        const QStringList lines = layout.lineTexts();
        QVERIFY(lines.size() >= 3);
        QCOMPARE(lines.first(), QStringLiteral("주 "));
        QCOMPARE(lines.mid(1).join(QString()), word);
    }

    void missingFontsFallBackToKorean_data()
    {
        QTest::addColumn<QString>("font");
        QTest::newRow("missing font") << "Vesperon No Such Font";
        // Here the font itself is found, so the fallback has to come from the characters it lacks
        // and not from its name.
        QTest::newRow("installed font without Hangul") << "DejaVu Sans";
    }

    void missingFontsFallBackToKorean()
    {
        QFETCH(QString, font);
        const QString text = QStringLiteral("새벽 빛이 창을 열면 Amen");
        const AttributedTextLayout layout(korean(text, font), 1600);
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : runs) {
            // Glyph 0 is the box a face draws for a character it lacks.
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName()));
            glyphs += run.glyphIndexes().size();
        }
        // The text has 16 characters, spaces included, and each should give one glyph. A dropped
        // character, or a syllable split into its letters, would change the count.
        QCOMPARE(glyphs, text.size());
        bool koreanFace = false;
        for (const QGlyphRun& run : runs)
            koreanFace |= run.rawFont().supportsCharacter(QChar(0xC0C8)); // 새
        // One run with a Korean face is enough, since the Latin word and the spaces may come from
        // another font.
        QVERIFY(koreanFace);
        // Valid glyph numbers do not prove that anything is painted, so this also counts white
        // pixels in a drawing.
        QVERIFY(pixelsNear(drawn(korean(text, font), QSize(1600, 120), 1600), Qt::white, 40) > 1000);
    }

    // A missing font is logged once a run, not for every slide that names it,
    // whichever thread lays the slide out.
    void aMissingFontIsLoggedOncePerFont()
    {
        // A message handler is a plain function pointer, so the lambda can capture nothing and the
        // counters have to be static. They are atomic because four threads may log at once.
        static QAtomicInt lines[2];
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
                if (message.contains(QStringLiteral("not installed")))
                    lines[message.contains(QStringLiteral("Vesperon Gone Two")) ? 1 : 0].fetchAndAddRelaxed(1);
            });
        // Each call lays out five different texts, so a layout kept from an earlier text cannot
        // explain a single message. The two font names must not be used elsewhere in this program:
        // a name already logged would give a count of 0.
        const auto layOut = [](const QString& font) {
            for (int slide = 0; slide < 5; ++slide)
                AttributedTextLayout(korean(QStringLiteral("주 하나님 %1").arg(slide), font), 1600);
        };
        // Four threads with five layouts each make 20 uses of the first missing font, which
        // together may log one line.
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread)
            threads.emplace_back(layOut, QStringLiteral("Vesperon Gone One"));
        // Joining before the counters are read makes all the relaxed additions visible to this
        // thread. It also ends every use of the handler before it is replaced.
        for (std::thread& thread : threads)
            thread.join();
        layOut(QStringLiteral("Vesperon Gone Two"));
        layOut(QStringLiteral("Vesperon Gone Two"));
        // The old handler goes back before the checks, because a failing QCOMPARE returns from the
        // test at once and would leave this one installed.
        qInstallMessageHandler(previous);
        QCOMPARE(lines[0].loadRelaxed(), 1);
        QCOMPARE(lines[1].loadRelaxed(), 1);
    }

    void lineSpacingAndMultiples()
    {
        const AttributedString plain = korean(QStringLiteral("주님\n사랑\n은혜"));
        const double base = AttributedTextLayout::heightOf(plain, 800);
        QVERIFY(base > 3 * 60);

        AttributedString spaced = plain;
        spaced.modifyAttributes(0, spaced.length(), [](TextAttributes& a) { a.paragraphStyle->lineSpacing = 20; });
        // Three lines have two gaps, so a spacing of 20 adds 40. Nothing is added below the last
        // line.
        QVERIFY(std::abs(AttributedTextLayout::heightOf(spaced, 800) - (base + 40)) < 0.5);

        AttributedString taller = plain;
        taller.modifyAttributes(0, taller.length(),
                                [](TextAttributes& a) { a.paragraphStyle->lineHeightMultiple = 1.5; });
        // The multiple applies to every line, the first included, so the whole height grows by
        // half.
        QVERIFY(std::abs(AttributedTextLayout::heightOf(taller, 800) - base * 1.5) < 1);

        // An empty text has no height at all, not that of one empty line.
        QCOMPARE(AttributedTextLayout::heightOf(AttributedString(), 800), 0.0);
    }

    void outlineWidthSign()
    {
        // A full block: filled and outlined with a negative width, outline alone with a positive one.
        const auto block = [](double strokeWidth) {
            // The solid square puts its centre well inside the fill and away from the outline, so
            // one pixel there tells filled from hollow.
            AttributedString text = korean(QStringLiteral("■"), QStringLiteral("Noto Sans CJK KR"), 100);
            text.modifyAttributes(0, text.length(), [strokeWidth](TextAttributes& a) {
                a.strokeWidth = strokeWidth;
                a.strokeColor = RVColor{1, 0, 0, 1};
            });
            return drawn(text, QSize(200, 200), 200);
        };
        const QImage filled = block(-4);
        const QImage hollow = block(4);
        const QRect ink = inkBounds(filled, Qt::black);
        QVERIFY(!ink.isEmpty());
        // Measured on the filled block and used for the hollow one as well, as both are laid out
        // alike.
        const QPoint centre = ink.center();
        QVERIFY(QColor(filled.pixel(centre)).lightness() > 200);
        // With a positive width nothing is filled, so the background shows through at the centre.
        QCOMPARE(QColor(hollow.pixel(centre)), QColor(Qt::black));
        QVERIFY(pixelsNear(hollow, Qt::red, 60) > 100);
        QVERIFY(pixelsNear(filled, Qt::red, 60) > 100);
    }

    void shadowsFollowTheirOffsetAndScale_data()
    {
        // Glyph pictures are copied for plain scaling; other transforms draw
        // through one layer and one blur.
        QTest::addColumn<double>("verticalScale");
        QTest::newRow("uniform scale") << 2.0;
        // Just uneven enough to differ from the row above: over the 400 pixel rows the two scales
        // drift apart by less than one pixel, so the same expected offset serves both.
        QTest::newRow("uneven scale") << 2.004;
    }

    void shadowsFollowTheirOffsetAndScale()
    {
        QFETCH(double, verticalScale);
        // A red shadow 30 units down (the attribute's offset is y-up), drawn at twice the size.
        AttributedString text = korean(QStringLiteral("■"), QStringLiteral("Noto Sans CJK KR"), 60);
        text.modifyAttributes(0, text.length(), [](TextAttributes& a) {
            a.shadow = TextShadow{0, RVColor{1, 0, 0, 1}, QSizeF(0, -30)};
        });
        QImage image(300, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.scale(2, verticalScale);
        const AttributedTextLayout layout(text, 150);
        layout.draw(painter, QPointF(0, 0));
        // Ends the painting before the pixels are read below.
        painter.end();
        // Finds the smallest rectangle around the pixels that match, or an empty one if none do.
        const auto bounds = [&](auto matches) {
            QRect found;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (matches(image.pixelColor(x, y)))
                        found |= QRect(x, y, 1, 1);
            return found;
        };
        const QRect white = bounds([](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; });
        const QRect red = bounds([](QColor c) { return c.red() > 200 && c.green() < 60; });
        QVERIFY(!white.isEmpty());
        QVERIFY(!red.isEmpty());
        // 30 units at twice the size are 60 pixels. The bottom edges are compared because the
        // white block covers the upper part of its shadow. Three pixels are allowed for soft
        // edges.
        QVERIFY2(std::abs(red.bottom() - (white.bottom() + 60)) <= 3,
                 qPrintable(QStringLiteral("%1 vs %2").arg(red.bottom()).arg(white.bottom())));
    }

    void aHeightLimitStopsAtTheFirstLineBelowIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("limit");
        // Paragraphs of more than a few thousand characters are laid out in pieces.
        QTest::newRow("short paragraphs") << longLyric(3000, 6) << 700.0;
        QTest::newRow("one long paragraph") << longLyric(30000) << 700.0;
        QTest::newRow("deep into a long paragraph") << longLyric(30000) << 20000.0;
        // Without a space there is nowhere to break between words, so every line end falls inside
        // the word.
        QTest::newRow("one long word") << QString(20000, QChar(0xAC00)) << 700.0;
        QTest::newRow("paragraphs of many lines") << longLyric(30000, 400) << 3000.0;
        // Even a limit of 0 has to give one line, since the layout stops only after a line that
        // ends below the limit.
        QTest::newRow("at the top") << longLyric(3000, 6) << 0.0;
        // The limit lies far below the last line, which leads to the branch where nothing is cut.
        QTest::newRow("past the end") << longLyric(3000, 6) << 1e7;
    }

    // Compares a limited layout with a complete one of the same text and width. The limit may only
    // decide where the layout stops, never how the lines above it come out.
    void aHeightLimitStopsAtTheFirstLineBelowIt()
    {
        QFETCH(QString, text);
        QFETCH(double, limit);
        const AttributedString attributed = korean(text, QStringLiteral("Noto Sans CJK KR"), 40);
        const AttributedTextLayout whole(attributed, 1200);
        QVERIFY(whole.isComplete());
        const QStringList all = whole.lineTexts();
        // The height of a single line in the same font, used below to take the last line off
        // again.
        const double lineHeight =
            AttributedTextLayout::heightOf(korean(QStringLiteral("가"), QStringLiteral("Noto Sans CJK KR"), 40), 1200);

        const AttributedTextLayout limited(attributed, 1200, limit);
        const QStringList taken = limited.lineTexts();
        // The text ends before the limit, so the limited layout has to equal the whole one in
        // every respect.
        if (whole.height() <= limit) {
            QVERIFY(limited.isComplete());
            QCOMPARE(taken, all);
            QCOMPARE(limited.height(), whole.height());
            QCOMPARE(limited.text(), attributed);
            return;
        }
        QVERIFY(!limited.isComplete());
        // The lines of the whole text, down to the first that ends below the limit.
        QVERIFY(taken.size() < all.size());
        QCOMPARE(taken, all.mid(0, taken.size()));
        // Together with the next check this fixes the exact stopping line. If lines were 60 tall
        // and the limit 700, 12 lines (720) would be right: they pass the limit, and 11 (660) do
        // not.
        QVERIFY(limited.height() > limit);
        QVERIFY2(limited.height() - lineHeight <= limit + 0.01,
                 qPrintable(QStringLiteral("%1 lines, %2 tall").arg(taken.size()).arg(limited.height())));
        // It keeps the beginning it laid out.
        QVERIFY(limited.text().length() < attributed.length());
        // text() has to be an unchanged beginning of the input, attributes included, not just the
        // same letters.
        QCOMPARE(limited.text(), attributed.substring(0, limited.text().length()));

        // Above the limit it draws the same pixels as the whole text.
        if (limit >= 1 && limit <= 4000) {
            // The image ends at the limit, so the further lines of the whole text fall outside it
            // while the limited layout still covers all of it.
            const QSize area(1200, int(limit));
            QImage expected(area, QImage::Format_ARGB32_Premultiplied);
            QImage actual(area, QImage::Format_ARGB32_Premultiplied);
            const std::pair<QImage*, const AttributedTextLayout*> drawings[] = {{&expected, &whole},
                                                                                {&actual, &limited}};
            for (auto [image, layout] : drawings) {
                image->fill(Qt::black);
                QPainter painter(image);
                painter.setRenderHint(QPainter::Antialiasing);
                layout->draw(painter, QPointF(0, 0));
            }
            // No tolerance: the glyphs have to sit at exactly the same positions in both.
            QCOMPARE(actual, expected);
        }
    }

    void aScaledLayoutIsThatOfTheScaledText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("scale");
        const double unlimited = std::numeric_limits<double>::infinity();
        QTest::newRow("short paragraphs") << longLyric(600, 6) << unlimited << 0.6;
        QTest::newRow("short paragraphs, cut") << longLyric(3000, 6) << 500.0 << 0.45;
        QTest::newRow("one long paragraph, cut") << longLyric(30000) << 2500.0 << 0.4;
        QTest::newRow("larger") << longLyric(600, 6) << 900.0 << 1.7;
    }

    // Reaches the same layout in two ways: by giving the scale to the constructor, and by scaling
    // the text first. The width of 1100 and the limit are not scaled in either case.
    void aScaledLayoutIsThatOfTheScaledText()
    {
        QFETCH(QString, text);
        QFETCH(double, limit);
        QFETCH(double, scale);
        // Spacing and line heights scale with the fonts.
        AttributedString attributed = korean(text, QStringLiteral("Noto Sans CJK KR"), 50);
        attributed.modifyAttributes(0, attributed.length(), [](TextAttributes& a) {
            a.paragraphStyle->lineSpacing = 8;
            a.paragraphStyle->paragraphSpacing = 30;
            a.paragraphStyle->minimumLineHeight = 70;
        });
        // Puts a second font size into the text, so that the scale has to apply to each run and
        // not to a single size.
        attributed.modifyAttributes(0, 40, [](TextAttributes& a) { a.font->pointSize = 80; });
        const AttributedTextLayout scaledAsItGoes(attributed, 1100, limit, scale);
        const AttributedTextLayout ofScaled(AttributedTextLayout::scaled(attributed, scale), 1100, limit);
        // Without a limit the layout has to be complete; with one, the two only have to agree.
        QCOMPARE(scaledAsItGoes.isComplete(), std::isinf(limit) || ofScaled.isComplete());
        QCOMPARE(scaledAsItGoes.isComplete(), ofScaled.isComplete());
        QCOMPARE(scaledAsItGoes.lineTexts(), ofScaled.lineTexts());
        QCOMPARE(scaledAsItGoes.height(), ofScaled.height());
        QCOMPARE(scaledAsItGoes.text(), ofScaled.text());
        // text() gives back the scaled attributes, not those passed in: at a scale of 0.6 the
        // first run has 48, not 80.
        QCOMPARE(scaledAsItGoes.text().attributes(0).font->pointSize, 80 * scale);
        QImage expected(1100, 1000, QImage::Format_ARGB32_Premultiplied);
        QImage actual = expected;
        for (auto [image, layout] : {std::pair(&expected, &ofScaled), std::pair(&actual, &scaledAsItGoes)}) {
            image->fill(Qt::black);
            QPainter painter(image);
            layout->draw(painter, QPointF(0, 0));
        }
        QCOMPARE(actual, expected);
    }

    void layoutWorkGrowsWithTheTextNotFaster_data()
    {
        QTest::addColumn<int>("wordsPerLine");
        QTest::newRow("one paragraph") << 0;
        QTest::newRow("short lines") << 8;
    }

    // Counts layouts, characters and lines instead of measuring time, so the result does not
    // depend on the speed or load of the machine.
    void layoutWorkGrowsWithTheTextNotFaster()
    {
        QFETCH(int, wordsPerLine);
        const auto workFor = [&](qsizetype characters, double limit) {
            // work() is a running total, so the cost of one layout is the difference between two
            // readings. No other layout may run between them.
            const AttributedTextLayout::Work before = AttributedTextLayout::work();
            const AttributedTextLayout layout(
                korean(longLyric(characters, wordsPerLine), QStringLiteral("Noto Sans CJK KR"), 40), 1200, limit);
            const AttributedTextLayout::Work after = AttributedTextLayout::work();
            return AttributedTextLayout::Work{after.layouts - before.layouts, after.characters - before.characters,
                                              after.lines - before.lines};
        };
        const auto describe = [](const AttributedTextLayout::Work& work) {
            return QStringLiteral("%1 layouts, %2 characters, %3 lines")
                .arg(work.layouts)
                .arg(work.characters)
                .arg(work.lines);
        };
        // All of it laid out: twice the text, at most about twice the work.
        const qsizetype characters = 40000;
        const double unlimited = std::numeric_limits<double>::infinity();
        // This count is checked from below first, at 36000 of 40000 characters. Otherwise a
        // counter stuck at zero would pass all the upper bounds that follow.
        const AttributedTextLayout::Work once = workFor(characters, unlimited);
        const AttributedTextLayout::Work twice = workFor(2 * characters, unlimited);
        // Every character but the line breaks.
        QVERIFY2(once.characters >= quint64(characters) * 9 / 10 && once.lines > 0, qPrintable(describe(once)));
        // The small constants allow for pieces and lines that end at slightly different places.
        // Work that grew with the square of the length would be about four times as much for twice
        // the text and fail clearly.
        QVERIFY2(twice.characters <= 2 * once.characters + 64 && twice.lines <= 2 * once.lines + 2 &&
                     twice.layouts <= 2 * once.layouts + 1,
                 qPrintable(describe(once) + QStringLiteral(" → ") + describe(twice)));

        // Laid out to a limit, more text costs nothing more.
        const AttributedTextLayout::Work limited = workFor(characters, 3000);
        // 640000 characters instead of 40000, with the same limit. The counts have to be equal,
        // not just close, which also needs longLyric() to begin alike at both lengths.
        const AttributedTextLayout::Work limitedLonger = workFor(16 * characters, 3000);
        // Less than half of the text may be touched, which shows that the layout stops at the
        // limit and does not cut a finished result.
        QVERIFY2(limited.characters < quint64(characters) / 2, qPrintable(describe(limited)));
        QCOMPARE(limitedLonger.characters, limited.characters);
        QCOMPARE(limitedLonger.lines, limited.lines);
    }
};

// Fonts and text painting need a GUI application object, which QTEST_MAIN creates before the first
// test runs.
QTEST_MAIN(tst_AttributedTextLayout)
#include "tst_AttributedTextLayout.moc"

// Attributed text: runs, paragraphs and the ProPresenter style readings.
#include <SongKit/Text/AttributedString.h>

#include <Support/SongFixtures.h>

#include <QTest>

using namespace vesperon;
using test::inFont;

// Checks attributed text from the outside: each test builds a string piece by piece, then compares
// its runs, paragraphs or derived style with values worked out by hand. Runs are written as start,
// length and attributes, and together must cover the text without gaps, overlaps, empty runs or
// equal neighbours. The later tests read ProPresenter's single style, stroke and font from text
// whose characters may differ, so they pin down which character decides.
class tst_AttributedString : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsAreMaximal()
    {
        AttributedString text;
        text.append(QStringLiteral("Amaz"), inFont("A"));
        // An empty piece must leave no run behind. If it did, the two pieces in font A around it
        // could not join into one run of 4 + 4 = 8 characters.
        text.append(QString(), inFont("B"));
        text.append(QStringLiteral("ing "), inFont("A"));
        text.append(QStringLiteral("grace"), inFont("B"));
        QCOMPARE(text.string(), QStringLiteral("Amazing grace"));
        QCOMPARE(text.runs(), (QList<AttributeRun>{{0, 8, inFont("A")}, {8, 5, inFont("B")}}));
        // The end is exclusive: character 7 is the last of the first run, and 8 already belongs to
        // the second.
        QCOMPARE(text.runAt(7).end(), 8);
        QCOMPARE(text.attributes(8), inFont("B"));
        QVERIFY(AttributedString(QString(), inFont("A")).runs().isEmpty());
    }

    void runsMadeBeforehand_data()
    {
        QTest::addColumn<QList<AttributeRun>>("runs");
        QTest::addColumn<bool>("kept");
        // The second number is a length, not an end: 4 + 9 = 13 covers the whole of "Amazing
        // grace".
        QTest::newRow("covering") << QList<AttributeRun>{{0, 4, inFont("A")}, {4, 9, inFont("B")}} << true;
        QTest::newRow("one") << QList<AttributeRun>{{0, 13, inFont("B")}} << true;
        // Each refused row breaks one rule. Here character 4 has no run; in the next row character
        // 3 has two; in the one after, the runs stop at 9 of 13.
        QTest::newRow("gap") << QList<AttributeRun>{{0, 4, inFont("A")}, {5, 8, inFont("B")}} << false;
        QTest::newRow("overlap") << QList<AttributeRun>{{0, 4, inFont("A")}, {3, 10, inFont("B")}} << false;
        QTest::newRow("short") << QList<AttributeRun>{{0, 4, inFont("A")}, {4, 5, inFont("B")}} << false;
        // These runs cover the text exactly, but two neighbours with the same attributes should
        // have been one run.
        QTest::newRow("equal neighbours") << QList<AttributeRun>{{0, 4, inFont("A")}, {4, 9, inFont("A")}} << false;
        QTest::newRow("empty run") << QList<AttributeRun>{{0, 0, inFont("B")}, {0, 13, inFont("A")}} << false;
    }

    void runsMadeBeforehand()
    {
        QFETCH(QList<AttributeRun>, runs);
        QFETCH(bool, kept);
        const QString string = QStringLiteral("Amazing grace");
        if (kept) {
            AttributedString appended;
            for (const AttributeRun& run : std::as_const(runs))
                appended.append(string.mid(run.start, run.length), run.attributes);
            // Good runs must give the same value as appending the pieces one by one, so both ways
            // of building a string stay interchangeable.
            QCOMPARE(AttributedString(string, runs), appended);
            return;
        }
#ifdef QT_DEBUG
        QSKIP("runs that break the rules are a programmer error, fatal in debug builds");
#else
        // The text stays whole, in one run: the runs cover it without gap.
        const AttributedString text(string, runs);
        QCOMPARE(text.string(), string);
        // The attributes come from the first run given, even in the "empty run" row, where font B
        // had no characters of its own.
        QCOMPARE(text.runs(), (QList<AttributeRun>{{0, string.size(), runs.first().attributes}}));
#endif
    }

    void substringKeepsAttributesAndClips()
    {
        AttributedString text(QStringLiteral("abc"), inFont("A"));
        text.append(QStringLiteral("def"), inFont("B"));
        // The cut takes one character from each side of the border at 3, and the new runs count
        // from 0 again.
        const AttributedString middle = text.substring(2, 2);
        QCOMPARE(middle.string(), QStringLiteral("cd"));
        QCOMPARE(middle.runs(), (QList<AttributeRun>{{0, 1, inFont("A")}, {1, 1, inFont("B")}}));
        // A length past the end is cut to what is left. A range wholly behind or before the text
        // gives an empty string, not an error.
        QCOMPARE(text.substring(4, 100).string(), QStringLiteral("ef"));
        QVERIFY(text.substring(10, 3).isEmpty());
        QVERIFY(text.substring(-5, 2).isEmpty());
    }

    void modifyingSplitsAndMergesBack()
    {
        AttributedString text(QStringLiteral("Amazing grace"), inFont("A"));
        // Changing characters 2 to 4 splits the single run into 0-2, 2-5 and 5-13. Character 5,
        // the first one after the range, must stay without a kern.
        text.modifyAttributes(2, 3, [](TextAttributes& a) { a.kern = 2; });
        QCOMPARE(text.runs().size(), 3);
        QCOMPARE(text.attributes(2).kern, 2.0);
        QCOMPARE(text.attributes(5).kern, std::nullopt);
        // Once the kern is gone the three runs are equal again and must merge back into one.
        text.modifyAttributes(0, text.length(), [](TextAttributes& a) { a.kern.reset(); });
        QCOMPARE(text.runs(), (QList<AttributeRun>{{0, 13, inFont("A")}}));
        // The start is 8 and the length 100, which is clipped to the 5 characters that remain.
        text.setAttributes(inFont("B"), 8, 100);
        QCOMPARE(text.runs(), (QList<AttributeRun>{{0, 8, inFont("A")}, {8, 5, inFont("B")}}));
    }

    void paragraphsTakeTheirFirstCharactersStyle()
    {
        TextAttributes centred = inFont("A");
        centred.paragraphStyle = ParagraphStyle{};
        centred.paragraphStyle->alignment = TextAlignment::center;
        AttributedString text(QStringLiteral("one\ntwo\r\n"), centred);
        text.append(QStringLiteral("three\u2029four"), inFont("A"));
        const QList<AttributedParagraph> paragraphs = text.paragraphs();
        // A terminator counts towards the paragraph it ends, and \r\n is one break: "one\n" has 4
        // characters, "two\r\n" 5, and "three" with U+2029 has 6. The last paragraph needs no
        // terminator.
        QCOMPARE(paragraphs.size(), 4);
        QCOMPARE(paragraphs.at(0), (AttributedParagraph{0, 4, *centred.paragraphStyle}));
        QCOMPARE(paragraphs.at(1), (AttributedParagraph{4, 5, *centred.paragraphStyle}));
        QCOMPARE(paragraphs.at(2), (AttributedParagraph{9, 6, ParagraphStyle{}}));
        QCOMPARE(paragraphs.at(3).length, 4);
        QVERIFY(AttributedString().paragraphs().isEmpty());
    }

    void pro6StyleReadsTheFirstCharacter()
    {
        QCOMPARE(AttributedString().pro6Style(), TextStyle::fallback());

        // No paragraph style on the first character: centred, even where later text is left-aligned.
        TextAttributes first = inFont("Georgia", 30);
        first.foregroundColor = RVColor{1, 0, 0, 1};
        first.kern = -1.5;
        TextAttributes left = first;
        left.paragraphStyle = ParagraphStyle{};
        left.paragraphStyle->alignment = TextAlignment::left;
        AttributedString text(QStringLiteral("A"), first);
        text.append(QStringLiteral("bc"), left);
        // The kern of the first character comes back as the last value, -1.5, and the left
        // alignment that starts at "b" has no say.
        QCOMPARE(text.pro6Style(), (TextStyle{"Georgia", 30, {1, 0, 0, 1}, TextAlignment::center, 1, 0, -1.5}));

        // Nothing said: the fallback's font, size and colour.
        const TextStyle bare = AttributedString(QStringLiteral("x")).pro6Style();
        QCOMPARE(bare, TextStyle::fallback());
    }

    void styleAttributesRoundTrip_data()
    {
        QTest::addColumn<TextStyle>("style");
        QTest::newRow("fallback") << TextStyle::fallback();
        QTest::newRow("all fields") << TextStyle{
            "Missing Font", 72.25, {0.1, 0.2, 0.3, 0.4}, TextAlignment::justified, 1.15, -3, 2.5};
        // A multiple of 0 stands for none and must come back as 0, not turned into 1.
        QTest::newRow("natural, no multiple")
            << TextStyle{"NotoSansCJKkr-Bold", 12, {0, 0, 0, 1}, TextAlignment::natural, 0, 0, 0};
    }
    void styleAttributesRoundTrip()
    {
        QFETCH(TextStyle, style);
        QCOMPARE(AttributedString(QStringLiteral("x"), style.attributes()).pro6Style(), style);
        // Zero tracking is stored as no kern at all, not as a kern of 0.
        QCOMPARE(style.attributes().kern.has_value(), style.tracking != 0);
    }

    void pro6Stroke_data()
    {
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<std::optional<RVColor>>("color");
        QTest::addColumn<std::optional<TextStroke>>("expected");
        const RVColor red{1, 0, 0, 1};
        // The sign of the width is dropped, so -3 gives a stroke of 3. Without a width, or with 0,
        // there is no stroke even if a colour is set; a width without a colour is drawn in black.
        QTest::newRow("negative width") << std::optional<double>(-3) << std::optional<RVColor>(red)
                                        << std::optional<TextStroke>(TextStroke{3, red});
        QTest::newRow("zero width") << std::optional<double>(0) << std::optional<RVColor>(red)
                                    << std::optional<TextStroke>();
        QTest::newRow("no width") << std::optional<double>() << std::optional<RVColor>(red)
                                  << std::optional<TextStroke>();
        QTest::newRow("no colour") << std::optional<double>(2) << std::optional<RVColor>()
                                   << std::optional<TextStroke>(TextStroke{2, RVColor::black});
    }
    void pro6Stroke()
    {
        QFETCH(std::optional<double>, width);
        QFETCH(std::optional<RVColor>, color);
        QFETCH(std::optional<TextStroke>, expected);
        TextAttributes outlined = inFont("A");
        outlined.strokeWidth = width;
        outlined.strokeColor = color;
        // Leading white space without an outline does not decide.
        AttributedString text(QStringLiteral(" \n"), inFont("A"));
        text.append(QStringLiteral("Word"), outlined);
        QCOMPARE(text.pro6Stroke(), expected);
        QCOMPARE(AttributedString().pro6Stroke(), std::nullopt);
    }

    void firstVisibleCharacterAndFonts()
    {
        AttributedString text(QStringLiteral(" \t\n\u00A0\u2028"), inFont("Blank"));
        QCOMPARE(text.firstVisibleCharacterIndex(), std::nullopt);
        QCOMPARE(text.primaryFontName(), QStringLiteral("Blank"));
        text.append(QStringLiteral("Words"), inFont("Visible"));
        text.append(QStringLiteral("!"), TextAttributes{});
        // The blank part is five characters long, the no-break space and the line separator
        // included, so "Words" starts at index 5. Before it was added, the font of the blank text
        // had to serve as the primary one.
        QCOMPARE(text.firstVisibleCharacterIndex(), 5);
        QCOMPARE(text.primaryFontName(), QStringLiteral("Visible"));
        // The "!" names no font and adds nothing to the set. Text that names none at all reports
        // Helvetica as its primary font.
        QCOMPARE(text.referencedFontNames(), (QSet<QString>{"Blank", "Visible"}));
        QCOMPARE(AttributedString(QStringLiteral("x")).primaryFontName(), QStringLiteral("Helvetica"));
    }
};

QTEST_MAIN(tst_AttributedString)
#include "tst_AttributedString.moc"

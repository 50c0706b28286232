// One text reader serves every text box of an import and keeps what it learnt
// of the last font table: a text box must read exactly as it reads alone,
// whatever was read before it.
#include <SongKit/ProPresenter/Pro7TextReader.h>
#include <SongKit/Text/FontAvailability.h>
#include <Support/SongFixtures.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Builds a complete RTF document around the given font table entries and body. Nothing is added to
// either part, so each entry has to bring its own closing semicolon. The colour table has an empty
// first entry and then red.
QByteArray rtfWithFonts(const QByteArray& fonts, const QByteArray& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl" + fonts + "}\n{\\colortbl;\\red255\\green0\\blue0;}\n" + body + "}";
}

} // namespace

class tst_Pro7TextReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The look-up is set on FontAvailability itself, not on a reader, so it holds for the readers
    // made in all tests below. With one font installed, the rows do not depend on the fonts of the
    // machine.
    void initTestCase() { FontAvailability::setLookup(installedFonts({QStringLiteral("Helvetica Neue")})); }
    void cleanupTestCase() { FontAvailability::setLookup({}); }

    void textBoxesReadAsAlone_data()
    {
        QTest::addColumn<QList<QByteArray>>("texts");
        // The font of each text box's first run.
        QTest::addColumn<QStringList>("fonts");
        const QByteArray missingA = "\\f0\\fnil\\fcharset0 Missing-A;";
        const QByteArray missingB = "\\f0\\fnil\\fcharset0 Missing-B;";
        const QByteArray installed = "\\f0\\fnil\\fcharset0 Helvetica Neue;";
        const QByteArray twoMissing = "\\f0\\fnil Missing-A;\\f1\\fnil Missing-B;";
        QTest::newRow("one table on every slide")
            << QList<QByteArray>{rtfWithFonts(missingA, "\\f0\\fs84 one"), rtfWithFonts(missingA, "\\f0\\fs84 two"),
                                 rtfWithFonts(missingA, "\\f0\\fs60 three")}
            << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Missing-A"), QStringLiteral("Missing-A")};
        // Number 0 names another font in the second and third texts, and the last text returns to
        // the first table. A name remembered by its number alone would give Missing-A for the
        // second text.
        QTest::newRow("the table changes from slide to slide")
            << QList<QByteArray>{rtfWithFonts(missingA, "\\f0 one"), rtfWithFonts(missingB, "\\f0 two"),
                                 rtfWithFonts(installed, "\\f0 three"), rtfWithFonts(missingA, "\\f0 four")}
            << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Missing-B"), QStringLiteral("Helvetica Neue"),
                           QStringLiteral("Missing-A")};
        // The table stays while the number in use changes, so the answer has to follow the run and
        // not the font found last time.
        QTest::newRow("one table of two fonts, either in use")
            << QList<QByteArray>{rtfWithFonts(twoMissing, "\\f1 one"), rtfWithFonts(twoMissing, "\\f0 two"),
                                 rtfWithFonts(twoMissing, "\\f1 three")}
            << QStringList{QStringLiteral("Missing-B"), QStringLiteral("Missing-A"), QStringLiteral("Missing-B")};
        // The first table is the beginning of the second, up to the end of its first entry. A
        // reader that compared only the common part would miss font 1 in the second text.
        QTest::newRow("a font table that grows after the same beginning")
            << QList<QByteArray>{"{\\rtf1{\\fonttbl\\f0 Missing-A;}\\f0 one}",
                                 "{\\rtf1{\\fonttbl\\f0 Missing-A;\\f1 Missing-B;}\\f1 two}",
                                 "{\\rtf1{\\fonttbl\\f0 Missing-A;}\\f0 three}"}
            << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Missing-B"), QStringLiteral("Missing-A")};
        // The middle text declares no font and is expected in Helvetica, so Missing-A must not
        // leak into it from the text before.
        QTest::newRow("no font table between tables")
            << QList<QByteArray>{rtfWithFonts(missingA, "\\f0 one"), "{\\rtf1\\ansi plain two}",
                                 rtfWithFonts(missingA, "\\f0 three")}
            << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Helvetica"), QStringLiteral("Missing-A")};
        QTest::newRow("raw UTF-8 text") << QList<QByteArray>{rtfWithFonts(missingA, "\\f0 하나"),
                                                             rtfWithFonts(missingA, "\\f0 caf\xc3\xa9")}
                                        << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Missing-A")};
    }

    void textBoxesReadAsAlone()
    {
        QFETCH(QList<QByteArray>, texts);
        QFETCH(QStringList, fonts);
        Pro7TextReader shared;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // A new reader for each text knows no earlier table, so its answer is the measure for
            // the shared one, which lives across the whole loop.
            const std::optional<Pro7TextReader::Text> alone = Pro7TextReader().text(texts[i]);
            const std::optional<Pro7TextReader::Text> inTurn = shared.text(texts[i]);
            QVERIFY(alone);
            QVERIFY(inTurn);
            QVERIFY(!alone->runs.isEmpty());
            // Ties the lone reading to a known name, since two readers wrong in the same way would
            // still agree with each other.
            QCOMPARE(alone->runs.first().style.fontName, fonts[i]);
            QCOMPARE(inTurn->runs, alone->runs);
            QCOMPARE(inTurn->stroke, alone->stroke);
        }
    }

    // Runs keep the fonts the RTF gives them; only a run in a name the
    // font table lacks takes back the declared one. Each text is the body after
    // a table of two missing fonts, or the table given.
    void runsKeepTheirDeclaredFonts_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("body");
        // Each run as "text|font".
        QTest::addColumn<QStringList>("runs");
        // Numbering starts at 1, which leaves \f0 free as a number that no entry declares.
        const QByteArray twoMissing = "\\f1\\fnil Missing-A;\\f2\\fnil Missing-B;";
        QTest::newRow("an escaped space before the second font")
            << twoMissing << QByteArray("\\f1 \\'20\\f2 x")
            << QStringList{QStringLiteral(" |Missing-A"), QStringLiteral("x|Missing-B")};
        QTest::newRow("a font the table lacks, then an escaped space")
            << twoMissing << QByteArray("\\f0 \\'20\\f2 x")
            << QStringList{QStringLiteral(" |Missing-A"), QStringLiteral("x|Missing-B")};
        QTest::newRow("a Unicode-escaped space before the second font")
            << twoMissing << QByteArray("\\f1\\uc0\\u32 \\f2 x")
            << QStringList{QStringLiteral(" |Missing-A"), QStringLiteral("x|Missing-B")};
        QTest::newRow("an escaped letter before the second font")
            << twoMissing << QByteArray("\\f1 \\'41\\f2 x")
            << QStringList{QStringLiteral("A|Missing-A"), QStringLiteral("x|Missing-B")};
        QTest::newRow("the second font throughout")
            << twoMissing << QByteArray("\\f2 x y") << QStringList{QStringLiteral("x y|Missing-B")};
        QTest::newRow("an installed first font, then an escaped space")
            << QByteArray("\\f1\\fnil Helvetica Neue;\\f2\\fnil Missing-B;") << QByteArray("\\f1 \\'20\\f2 x")
            << QStringList{QStringLiteral(" |Helvetica Neue"), QStringLiteral("x|Missing-B")};
        // The RTF reader takes no entry without a number, so its runs carry a
        // stand-in name: the table's own name is put back.
        QTest::newRow("an entry without a number")
            << QByteArray("\\fnil Missing-A;") << QByteArray("\\f0 x") << QStringList{QStringLiteral("x|Missing-A")};
    }

    void runsKeepTheirDeclaredFonts()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, runs);
        const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl" + table + "}" + body + "}";
        const std::optional<Pro7TextReader::Text> read = Pro7TextReader().text(rtf);
        QVERIFY(read);
        QStringList got;
        // Text and font are joined per run, so one comparison of lists checks the number of runs,
        // their order, their text and their fonts.
        for (const StyledRun& run : read->runs)
            got << run.text + u'|' + run.style.fontName;
        QCOMPARE(got, runs);
    }

    void notesAreTrimmedPlainText_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("notes");
        // Of the two blanks after \f0 the first ends the control word and the second is text. That
        // one, the blank before \par and the line end all have to go.
        QTest::newRow("text") << QByteArray("{\\rtf1{\\fonttbl\\f0 Missing-A;}\\f0  Play softly \\par }")
                              << QStringLiteral("Play softly");
        QTest::newRow("raw UTF-8") << QByteArray("{\\rtf1 \xec\x9e\x91\xea\xb2\x8c}") << QStringLiteral("작게");
        // Input that is not RTF gives no notes. A null and an empty QString compare equal, so the
        // row accepts either.
        QTest::newRow("not RTF") << QByteArray("plain words") << QString();
    }

    void notesAreTrimmedPlainText()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, notes);
        QCOMPARE(Pro7TextReader().notes(rtf), notes);
    }
};

QTEST_GUILESS_MAIN(tst_Pro7TextReader)
#include "tst_Pro7TextReader.moc"

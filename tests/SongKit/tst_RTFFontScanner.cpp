// The font questions answered from RTF text without reading it: the font
// table, the declared names, the font of the first visible character, and
// renaming inside the table.
#include <SongKit/Text/RTFCodec.h>

#include <QTest>

using namespace vesperon;

namespace {

using FontTable = QMap<int, QString>;

// The document is left open on purpose: each test appends a body, and most bodies bring the
// closing brace. Helvetica is number 0 and NanumGothic number 1, so the answer tells whether a \f1
// was taken into account.
const QString twoFonts =
    QStringLiteral("{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 "
                   "NanumGothic;}\n{\\colortbl;\\red255\\green255\\blue255;}\n");

// Encodes one byte per character, so the input must stay within Latin-1.
QString base64(const QString& latin1)
{
    return QString::fromLatin1(latin1.toLatin1().toBase64());
}

} // namespace

// These functions answer with an empty result where RTFCodec::decode throws, and they see less
// than a full read does. The tests fix both the answers and these limits, so that callers know
// when nothing is found.
class tst_RTFFontScanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fontTableNumbers()
    {
        // The four entries show four cases: Arial has \f3 but gets 0, Courier has no number and
        // gets the next one, 1, Times keeps its 7, and Plain has no control word and is left out.
        const QString rtf =
            QStringLiteral("{\\rtf1{\\fonttbl\\f3\\fswiss Arial;\\fnil Courier;\\f7\\froman Times;Plain;}}");
        // The first entry's first "\f" is that of "\fonttbl", so it takes the running number.
        QCOMPARE(RTFCodec::fontTable(rtf),
                 (QMap<int, QString>{
                     {0, QStringLiteral("Arial")}, {1, QStringLiteral("Courier")}, {7, QStringLiteral("Times")}}));
        // The set of declared names leaves out Plain as well.
        QCOMPARE(RTFCodec::declaredFontNamesRtf(rtf),
                 (QSet<QString>{QStringLiteral("Arial"), QStringLiteral("Courier"), QStringLiteral("Times")}));
    }

    void fontTableNumbersAtTheLimit_data()
    {
        QTest::addColumn<QString>("rtf");
        QTest::addColumn<FontTable>("expected");
        // 2147483647 is the largest int, so counting on from it would overflow. The \f4 after it
        // brings its own number and needs no counting.
        QTest::newRow("largest number, then an entry")
            << QStringLiteral("{\\rtf1{\\fonttbl\\f0 A;\\f2147483647 B;\\f4 C;}x}")
            << FontTable{{0, QStringLiteral("A")}, {2147483647, QStringLiteral("B")}, {4, QStringLiteral("C")}};
        // No number follows the largest: an entry that would take the next one has none.
        QTest::newRow("largest number, then an entry without one")
            << QStringLiteral("{\\rtf1{\\fonttbl\\f0 A;\\f2147483647 B;\\fnil C;\\fnil D;\\f5 E;}x}")
            << FontTable{{0, QStringLiteral("A")}, {2147483647, QStringLiteral("B")}, {5, QStringLiteral("E")}};
    }
    void fontTableNumbersAtTheLimit()
    {
        QFETCH(QString, rtf);
        // The alias is needed here: the comma in QMap<int, QString> would split the arguments of
        // the macro.
        QFETCH(FontTable, expected);
        QCOMPARE(RTFCodec::fontTable(rtf), expected);
        // The body selects no font, so the lowest number in the table, 0, decides.
        QCOMPARE(RTFCodec::primaryFontNameRtf(rtf), QStringLiteral("A"));
    }

    void bracedEntriesLieBelowTheTable()
    {
        const QString rtf = QStringLiteral(
            "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Times New Roman;}{\\f2\\fcharset0 Georgia;}{\\f3\\fcharset0 Helvetica;}}"
            "\\f3 Text}");
        // Entries in braces of their own are not seen by fontTable(), and so the primary font is
        // unknown too, even though the body plainly selects \f3. Only declaredFontNamesRtf() looks
        // inside the braces.
        QVERIFY(RTFCodec::fontTable(rtf).isEmpty());
        QCOMPARE(RTFCodec::primaryFontNameRtf(rtf), std::nullopt);
        QCOMPARE(
            RTFCodec::declaredFontNamesRtf(rtf),
            (QSet<QString>{QStringLiteral("Times New Roman"), QStringLiteral("Georgia"), QStringLiteral("Helvetica")}));
    }

    // Each body follows the same table. The scan keeps track of the selected font up to the first
    // visible character; if none is selected, the lowest number answers.
    void primaryFontName_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("selects font 1") << "\\pard\\qc\\f1\\fs48 Hello}"
                                        << "NanumGothic";
        QTest::newRow("no font word: lowest number") << "\\pard Hello}"
                                                     << "Helvetica";
        // Were the group not skipped, the "R" of its text would be the first visible character,
        // with \f0 selected.
        QTest::newRow("starred group skipped") << "{\\*\\generator Riched20 \\f0;}\\f1 Hello}"
                                               << "NanumGothic";
        QTest::newRow("skipped destination") << "{\\info{\\title \\f0 T}}\\f1 Hello}"
                                             << "NanumGothic";
        QTest::newRow("Unicode escape is visible") << "\\f1\\u44032?}"
                                                   << "NanumGothic";
        QTest::newRow("uc is not an escape") << "\\uc0\\f1 \\u44032 }"
                                             << "NanumGothic";
        QTest::newRow("underline stops the scan") << "\\ul\\f1 Hello}"
                                                  << "Helvetica";
        QTest::newRow("hex byte is visible") << "\\'e9\\f1 Hello}"
                                             << "Helvetica";
        // The closing brace brings back the state from before the group, where no font was
        // selected.
        QTest::newRow("group restores the font") << "{\\f1 }\\pard Hello}"
                                                 << "Helvetica";
        // Number 9 is not in the table, so the answer falls back to the lowest number.
        QTest::newRow("font unknown to the table") << "\\f9 Hello}"
                                                   << "Helvetica";
        // There is no visible character, so the font selected when the text runs out is the
        // answer.
        QTest::newRow("text ends first") << "\\f1"
                                         << "NanumGothic";
    }
    void primaryFontName()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QCOMPARE(RTFCodec::primaryFontNameRtf(twoFonts + body), expected);
        // The base64 form must give the same answer as the RTF itself.
        QCOMPARE(RTFCodec::primaryFontNameBase64(base64(twoFonts + body)), expected);
    }

    // Texts that begin alike share a font table, found once: a text read
    // after another is answered as though alone.
    void primaryFontNameAfterAnother_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        const QString open = QStringLiteral("{\\rtf1{\\fonttbl\\f0 A;");
        QTest::newRow("same table, other text") << twoFonts + "\\f1 Hi}" << twoFonts + "\\pard Hi}"
                                                << "Helvetica";
        // Both tables have the same length and differ in one late letter, so comparing only the
        // length or the beginning would give the old name.
        QTest::newRow("one letter other in the table")
            << twoFonts + "\\f1 Hi}" << QString(twoFonts).replace("NanumGothic", "NanumGothie") + "\\f1 Hi}"
            << "NanumGothie";
        // Cut just before the brace that closes the font table: both entries are there, but no
        // body follows to select one.
        QTest::newRow("ends inside the table")
            << twoFonts + "\\f1 Hi}" << twoFonts.left(twoFonts.indexOf(u'}')) << "Helvetica";
        // The second text begins with the whole of the first, whose table ran to its end. Reusing
        // that table would leave font 1 unknown and answer A.
        QTest::newRow("after a table left open") << open << open + "\\f1 B;}\\f1 x}"
                                                 << "B";
        // The tables agree as far as "A;", after which the first one closes and the second goes
        // on.
        QTest::newRow("table closed later than the last")
            << QStringLiteral("{\\rtf1{\\fonttbl\\f0 A;}\\f0 x}")
            << QStringLiteral("{\\rtf1{\\fonttbl\\f0 A;\\f1 B;}\\f1 x}") << "B";
    }
    void primaryFontNameAfterAnother()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        // This call matters for its effect on the next one, so it has to come first. It also makes
        // sure the first text really was answered.
        QVERIFY(RTFCodec::primaryFontNameRtf(first).has_value());
        QCOMPARE(RTFCodec::primaryFontNameRtf(second), expected);
    }

    void failuresAnswerNothing()
    {
        QCOMPARE(RTFCodec::primaryFontNameRtf(QStringLiteral("{\\rtf1 no table}")), std::nullopt);
        QCOMPARE(RTFCodec::primaryFontNameBase64(QStringLiteral("not base64!")), std::nullopt);
        QVERIFY(RTFCodec::declaredFontNamesBase64(QStringLiteral("%%%")).isEmpty());
        QVERIFY(RTFCodec::declaredFontNamesRtf(QString()).isEmpty());
        // Without a font table there is nothing to rename, and the result is empty rather than the
        // unchanged text, although "x" occurs in the body.
        QCOMPARE(RTFCodec::renameFonts(QStringLiteral("{\\rtf1 x}"), {{QStringLiteral("x"), QStringLiteral("y")}}),
                 std::nullopt);
        // Unbalanced: the table runs to the end of the text.
        QCOMPARE(RTFCodec::fontTable(QStringLiteral("{\\rtf1{\\fonttbl\\f0\\fnil Open")),
                 (QMap<int, QString>{{0, QStringLiteral("Open")}}));
    }

    void renameFontsTouchesTheTableOnly()
    {
        // The body repeats both names with their semicolons, so it looks just like entries of the
        // table.
        const QString rtf = twoFonts + QStringLiteral("\\f1 Helvetica; NanumGothic;}");
        // "Missing" is not in the table, and the renaming still succeeds for Helvetica.
        const std::optional<QString> renamed =
            RTFCodec::renameFonts(rtf, {{QStringLiteral("Helvetica"), QStringLiteral("Arial")},
                                        {QStringLiteral("Missing"), QStringLiteral("X")}});
        QVERIFY(renamed);
        QCOMPARE(RTFCodec::fontTable(*renamed),
                 (QMap<int, QString>{{0, QStringLiteral("Arial")}, {1, QStringLiteral("NanumGothic")}}));
        QVERIFY(renamed->endsWith(QStringLiteral("\\f1 Helvetica; NanumGothic;}")));
        // Helvetica has nine letters and Arial five, so exactly one replacement makes the text
        // four characters shorter.
        QCOMPARE(renamed->size(), rtf.size() - 4);
    }
};

QTEST_MAIN(tst_RTFFontScanner)
#include "tst_RTFFontScanner.moc"

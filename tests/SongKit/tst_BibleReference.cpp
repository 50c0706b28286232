// The passage grammar operators type, the display form and the file names
// made from it.
#include <SongKit/Bible/BibleReference.h>

#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// "JHN 3:16-3:18", "PSA 23-23", "JHN 3:-3:" (no verses): a reference in one line.
QString shape(const std::optional<BibleReference>& reference)
{
    // A refused passage becomes a plain word, so good and bad input can share one table of
    // strings.
    if (!reference)
        return u"none"_s;
    const auto number = [](const std::optional<qint64>& n) { return n ? QString::number(*n) : QString(); };
    // An end without a verse leaves out its colon too: PSA 23-23 is a whole chapter, JHN 3:16-3:16
    // a single verse.
    return reference->book.id + u' ' + QString::number(reference->chapter) +
           (reference->verse ? u":"_s + number(reference->verse) : QString()) + u'-' +
           QString::number(reference->endChapter) +
           (reference->endVerse ? u":"_s + number(reference->endVerse) : QString());
}

} // namespace

// Feeds typed passages to the parser and compares what comes out in three forms: the compact shape
// made above, the label shown to people and the base of a file name. The shape spells out both
// ends, so it shows what the parser filled in where the typed text left something out. Labels are
// also parsed again, which ties the display form to the grammar: a change to one has to hold for
// the other. The last test skips the parser and builds references directly.
class tst_BibleReference : public QObject {
    Q_OBJECT

private slots:
    void grammar_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // The end has no chapter of its own. As the start names a verse, 18 is read as a verse of
        // chapter 3.
        QTest::newRow("range of verses") << u"요 3:16-18"_s << u"JHN 3:16-3:18"_s;
        QTest::newRow("chapter without space") << u"시23"_s << u"PSA 23-23"_s;
        QTest::newRow("one verse") << u"롬 8:28"_s << u"ROM 8:28-8:28"_s;
        QTest::newRow("chapter and verse marks") << u"요한복음 3장 16절"_s << u"JHN 3:16-3:16"_s;
        QTest::newRow("chapter mark alone") << u"창세기 1장"_s << u"GEN 1-1"_s;
        QTest::newRow("psalm mark") << u"시편 23편"_s << u"PSA 23-23"_s;
        QTest::newRow("psalm mark with a verse") << u"시편 23편 1절"_s << u"PSA 23:1-23:1"_s;
        // A chapter mark with a number after it does the work of the colon, and the verse mark at
        // the end adds nothing.
        QTest::newRow("psalm mark, no spaces") << u"시편23편1-6절"_s << u"PSA 23:1-23:6"_s;
        QTest::newRow("psalm mark on a range") << u"시 23-24편"_s << u"PSA 23-24"_s;
        QTest::newRow("tilde") << u"요 3:16~18"_s << u"JHN 3:16-3:18"_s;
        QTest::newRow("en dash") << u"요 3:16–18"_s << u"JHN 3:16-3:18"_s;
        QTest::newRow("em dash") << u"요 3:16—18"_s << u"JHN 3:16-3:18"_s;
        QTest::newRow("fullwidth colon") << u"요 3：16"_s << u"JHN 3:16-3:16"_s;
        QTest::newRow("spaces anywhere") << u" 요 3 : 16 "_s << u"JHN 3:16-3:16"_s;
        QTest::newRow("short name") << u"요한 3:16"_s << u"JHN 3:16-3:16"_s;
        QTest::newRow("no book") << u"3:16"_s << u"none"_s;
        QTest::newRow("no number") << u"요"_s << u"none"_s;
        QTest::newRow("unknown book") << u"사무엘 3"_s << u"none"_s;
        QTest::newRow("empty") << u"  "_s << u"none"_s;
        QTest::newRow("across chapters") << u"요 3:16-4:2"_s << u"JHN 3:16-4:2"_s;
        // The end names a verse and the start does not, so the start is filled in with verse 1.
        QTest::newRow("chapter to chapter and verse") << u"요 3-4:2"_s << u"JHN 3:1-4:2"_s;
        // Without a verse at the start, the number after the dash is a chapter. Compare 3:16-18,
        // where it is a verse.
        QTest::newRow("chapters") << u"창 1-2"_s << u"GEN 1-2"_s;
        QTest::newRow("same verse twice") << u"요 3:16-16"_s << u"JHN 3:16-3:16"_s;
        QTest::newRow("verses backwards") << u"요 3:18-16"_s << u"none"_s;
        QTest::newRow("chapters backwards") << u"요 4-3"_s << u"none"_s;
        QTest::newRow("chapter 0") << u"요 0:1"_s << u"none"_s;
        QTest::newRow("verse 0") << u"요 3:0"_s << u"none"_s;
        QTest::newRow("end verse 0") << u"요 3:16-0"_s << u"none"_s;
        // A colon with nothing after it is let go and leaves the whole chapter, while a dash with
        // nothing after it refuses the passage.
        QTest::newRow("trailing colon") << u"요 3:"_s << u"JHN 3-3"_s;
        QTest::newRow("open range") << u"요 3:16-"_s << u"none"_s;
        QTest::newRow("double dash") << u"요 3:16--18"_s << u"none"_s;
        QTest::newRow("three colons") << u"요 3:16:1"_s << u"none"_s;
        QTest::newRow("chapter marks on both ends") << u"창 1-2장"_s << u"GEN 1-2"_s;
        QTest::newRow("chapter mark inside") << u"창 1장-2장"_s << u"none"_s;
        // The verse at the start decides here as well: 4 is read as a verse of chapter 3 in spite
        // of the chapter mark behind it.
        QTest::newRow("verses 1 to 4") << u"요 3:1-4장"_s << u"JHN 3:1-3:4"_s;
        QTest::newRow("list") << u"요 3:16,18"_s << u"none"_s;
        // The fullwidth colon is accepted, fullwidth digits are not.
        QTest::newRow("fullwidth digits") << u"요 ３:16"_s << u"none"_s;
        QTest::newRow("plus sign") << u"요 3:+16"_s << u"JHN 3:16-3:16"_s;
        // A number too large for a signed 64-bit integer refuses the passage instead of wrapping
        // round or being cut. The next row is the largest value that fits.
        QTest::newRow("beyond 64 bits") << u"요 3:99999999999999999999"_s << u"none"_s;
        QTest::newRow("largest 64-bit number")
            << u"요 3:9223372036854775807"_s << u"JHN 3:9223372036854775807-3:9223372036854775807"_s;
    }

    void grammar()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(shape(BibleReference::parse(typed)), expected);
    }

    // A range whose end comes before its start is no passage, whichever way
    // it is written; the ranges beside them that just hold still parse.
    void reversedRanges_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("within a chapter, both ends named") << u"요 14:14-14:1"_s << u"none"_s;
        QTest::newRow("within a chapter, one verse back") << u"요 14:14-14:13"_s << u"none"_s;
        QTest::newRow("within a chapter, marks") << u"요한복음 14장 14절-14장 1절"_s << u"none"_s;
        QTest::newRow("within a chapter, tilde") << u"요 14:14~14:1"_s << u"none"_s;
        // The short end is completed before the comparison: 14:14-1 means 14:14 to 14:1, which
        // runs backwards.
        QTest::newRow("the label of the refused range") << u"요한복음 14:14-1"_s << u"none"_s;
        QTest::newRow("verses only") << u"요 3:18-16"_s << u"none"_s;
        QTest::newRow("across chapters") << u"요 3:16-2:1"_s << u"none"_s;
        // Chapters are compared before verses. Verse 30 is greater than verse 1, but chapter 2
        // comes before chapter 3. The row "next chapter, earlier verse number" is the mirror case
        // and holds.
        QTest::newRow("across chapters, later verse") << u"요 3:1-2:30"_s << u"none"_s;
        QTest::newRow("chapter to an earlier chapter's verse") << u"요 3-2:5"_s << u"none"_s;
        QTest::newRow("chapters only") << u"요 4-3"_s << u"none"_s;
        QTest::newRow("same verse both ends") << u"요 14:14-14:14"_s << u"JHN 14:14-14:14"_s;
        QTest::newRow("one verse on") << u"요 14:1-14:2"_s << u"JHN 14:1-14:2"_s;
        // The start becomes 3:1, equal to the end, and equal ends are a valid range of one verse.
        QTest::newRow("chapter to its own first verse") << u"요 3-3:1"_s << u"JHN 3:1-3:1"_s;
        QTest::newRow("next chapter, earlier verse number") << u"요 3:16-4:1"_s << u"JHN 3:16-4:1"_s;
    }

    void reversedRanges()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(shape(BibleReference::parse(typed)), expected);
    }

    // What the sheet shows as a title must read back as the same passage.
    void labelsParseBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("range") << u"요 3:16-18"_s;
        QTest::newRow("one verse") << u"롬 8:28"_s;
        QTest::newRow("same verse twice") << u"요 14:14-14:14"_s;
        QTest::newRow("chapter") << u"시23"_s;
        QTest::newRow("chapters") << u"창 1-2"_s;
        QTest::newRow("across chapters") << u"요 3:16-4:2"_s;
        QTest::newRow("chapter to verse") << u"요 3-4:2"_s;
        // The start is filled in as 3:1 when parsed, so the label has to carry that verse for the
        // passage to read back the same.
        QTest::newRow("chapter to its own verse") << u"요 3-3:5"_s;
        QTest::newRow("psalm marks") << u"시편 23편 1-6절"_s;
        QTest::newRow("largest numbers") << u"요 9223372036854775807:9223372036854775807"_s;
    }

    void labelsParseBack()
    {
        QFETCH(QString, typed);
        const std::optional<BibleReference> reference = BibleReference::parse(typed);
        // Stops this row before the empty optional would be dereferenced below.
        QVERIFY(reference);
        // Shapes are compared, not texts, because a label may be spelled differently from what was
        // typed: a short book name comes back as the full one.
        QCOMPARE(shape(BibleReference::parse(reference->label())), shape(reference));
    }

    void labelsAndFileNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("fileBase");
        // The file form uses chapter and verse marks in place of the colon, which Windows does not
        // allow in file names. Within one chapter the end is given by its verse alone.
        QTest::newRow("range") << u"요 3:16-18"_s << u"요한복음 3:16-18"_s << u"요한복음 3장 16-18절"_s;
        QTest::newRow("chapter") << u"시23"_s << u"시편 23"_s << u"시편 23장"_s;
        QTest::newRow("verse") << u"롬 8:28"_s << u"로마서 8:28"_s << u"로마서 8장 28절"_s;
        QTest::newRow("chapters") << u"창 1-2"_s << u"창세기 1-2"_s << u"창세기 1-2장"_s;
        // When the end lies in another chapter, both forms name that chapter again.
        QTest::newRow("across chapters") << u"요 3:16-4:2"_s << u"요한복음 3:16-4:2"_s << u"요한복음 3장 16-4장 2절"_s;
        QTest::newRow("chapter to verse") << u"요 3-4:2"_s << u"요한복음 3:1-4:2"_s << u"요한복음 3장 1-4장 2절"_s;
    }

    void labelsAndFileNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(QString, fileBase);
        const std::optional<BibleReference> reference = BibleReference::parse(typed);
        QVERIFY(reference);
        QCOMPARE(reference->label(), label);
        QCOMPARE(reference->fileBaseName(), fileBase);
    }

    void builtReferences()
    {
        const BibleBook john = *BibleBook::named(u"요"_s);
        // With no end given, the end is the start: chapter 3, verse 16.
        const BibleReference single = BibleReference::make(john, 3, 16);
        QCOMPARE(single.endChapter, 3);
        QCOMPARE(single.endVerse, 16);
        QCOMPARE(single.label(), u"요한복음 3:16"_s);
        // An end verse of 5 without a start verse gives the label 3-5, the same text as a range
        // from chapter 3 to chapter 5.
        const BibleReference chapters = BibleReference::make(john, 3, std::nullopt, 3, 5);
        QCOMPARE(chapters.label(), u"요한복음 3-5"_s);
        // Naming an end chapter stops the start verse from being copied to the end, so the end
        // verse stays empty and the label closes with the bare chapter.
        const BibleReference open = BibleReference::make(john, 3, 16, 4);
        QCOMPARE(open.endVerse, std::nullopt);
        QCOMPARE(open.label(), u"요한복음 3:16-4"_s);
        QCOMPARE(BibleReference::make(john, 3, std::nullopt, 3, std::nullopt).label(), u"요한복음 3"_s);
    }
};

// Parsing and formatting text needs no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_BibleReference)
#include "tst_BibleReference.moc"

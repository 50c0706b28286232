// The Bible text that ships with the program: every book with the chapter
// and verse counts of the published statistics, the left-out verses absent.
#include <SongKit/Bible/Bible.h>

#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

// Loads the shipped Bible text once and checks it as data, not the loader's handling of bad input.
// The member filled at the start is shared by the tests after it, which just read it. One test
// counts chapters and verses book by book against a fixed table, one walks through every entry for
// order, content and the total, and the last looks up a few passages through the reference parser.
// Verses left out of the text are counted from a separate list, so text and list have to agree.
class tst_BibleResource : public QObject {
    Q_OBJECT

    Bible m_bible;

private slots:
    void initTestCase()
    {
        // Qt Test calls this before the other tests and runs none of them if a check here fails.
        // The directory macro must expand to a string literal, because it is joined to the rest of
        // the path at compile time.
        m_bible = Bible::fromFile(QStringLiteral(VESPERON_RESOURCES_DIR "/Bible/krv.json"));
        QCOMPARE(m_bible.name(), u"개역한글"_s);
        QVERIFY(m_bible.attribution().contains(u"대한성서공회"_s));
        // The outer container holds one item per book, so its size is the number of books, not of
        // chapters.
        QCOMPARE(m_bible.chapters().size(), 66);
    }

    // Chapters and verses per book as the statistics beside the source give
    // them; a left-out verse counts there but has no entry here.
    void books_data()
    {
        // The id does three jobs in the test: it finds the book, looks up its chapters and picks
        // its left-out verses, so it must match the program's spelling exactly.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("chapters");
        QTest::addColumn<int>("verses");
        // The verse numbers of all rows add up to 31102, which is the 31089 entries plus the 13
        // left-out verses checked further down. Changing a row means keeping that sum right.
        QTest::newRow("GEN") << u"GEN"_s << 50 << 1533;
        QTest::newRow("EXO") << u"EXO"_s << 40 << 1213;
        QTest::newRow("LEV") << u"LEV"_s << 27 << 859;
        QTest::newRow("NUM") << u"NUM"_s << 36 << 1288;
        QTest::newRow("DEU") << u"DEU"_s << 34 << 959;
        QTest::newRow("JOS") << u"JOS"_s << 24 << 658;
        QTest::newRow("JDG") << u"JDG"_s << 21 << 618;
        QTest::newRow("RUT") << u"RUT"_s << 4 << 85;
        QTest::newRow("1SA") << u"1SA"_s << 31 << 809;
        QTest::newRow("2SA") << u"2SA"_s << 24 << 695;
        QTest::newRow("1KI") << u"1KI"_s << 22 << 816;
        QTest::newRow("2KI") << u"2KI"_s << 25 << 719;
        QTest::newRow("1CH") << u"1CH"_s << 29 << 942;
        QTest::newRow("2CH") << u"2CH"_s << 36 << 822;
        QTest::newRow("EZR") << u"EZR"_s << 10 << 280;
        QTest::newRow("NEH") << u"NEH"_s << 13 << 406;
        QTest::newRow("EST") << u"EST"_s << 10 << 167;
        QTest::newRow("JOB") << u"JOB"_s << 42 << 1070;
        QTest::newRow("PSA") << u"PSA"_s << 150 << 2461;
        QTest::newRow("PRO") << u"PRO"_s << 31 << 915;
        QTest::newRow("ECC") << u"ECC"_s << 12 << 222;
        QTest::newRow("SNG") << u"SNG"_s << 8 << 118;
        QTest::newRow("ISA") << u"ISA"_s << 66 << 1292;
        QTest::newRow("JER") << u"JER"_s << 52 << 1364;
        QTest::newRow("LAM") << u"LAM"_s << 5 << 154;
        QTest::newRow("EZK") << u"EZK"_s << 48 << 1273;
        QTest::newRow("DAN") << u"DAN"_s << 12 << 357;
        QTest::newRow("HOS") << u"HOS"_s << 14 << 197;
        QTest::newRow("JOL") << u"JOL"_s << 3 << 73;
        QTest::newRow("AMO") << u"AMO"_s << 9 << 146;
        QTest::newRow("OBA") << u"OBA"_s << 1 << 21;
        QTest::newRow("JON") << u"JON"_s << 4 << 48;
        QTest::newRow("MIC") << u"MIC"_s << 7 << 105;
        QTest::newRow("NAM") << u"NAM"_s << 3 << 47;
        QTest::newRow("HAB") << u"HAB"_s << 3 << 56;
        QTest::newRow("ZEP") << u"ZEP"_s << 3 << 53;
        QTest::newRow("HAG") << u"HAG"_s << 2 << 38;
        QTest::newRow("ZEC") << u"ZEC"_s << 14 << 211;
        QTest::newRow("MAL") << u"MAL"_s << 4 << 55;
        QTest::newRow("MAT") << u"MAT"_s << 28 << 1071;
        QTest::newRow("MRK") << u"MRK"_s << 16 << 678;
        QTest::newRow("LUK") << u"LUK"_s << 24 << 1151;
        QTest::newRow("JHN") << u"JHN"_s << 21 << 879;
        QTest::newRow("ACT") << u"ACT"_s << 28 << 1007;
        QTest::newRow("ROM") << u"ROM"_s << 16 << 433;
        QTest::newRow("1CO") << u"1CO"_s << 16 << 437;
        QTest::newRow("2CO") << u"2CO"_s << 13 << 256;
        QTest::newRow("GAL") << u"GAL"_s << 6 << 149;
        QTest::newRow("EPH") << u"EPH"_s << 6 << 155;
        QTest::newRow("PHP") << u"PHP"_s << 4 << 104;
        QTest::newRow("COL") << u"COL"_s << 4 << 95;
        QTest::newRow("1TH") << u"1TH"_s << 5 << 89;
        QTest::newRow("2TH") << u"2TH"_s << 3 << 47;
        QTest::newRow("1TI") << u"1TI"_s << 6 << 113;
        QTest::newRow("2TI") << u"2TI"_s << 4 << 83;
        QTest::newRow("TIT") << u"TIT"_s << 3 << 46;
        QTest::newRow("PHM") << u"PHM"_s << 1 << 25;
        QTest::newRow("HEB") << u"HEB"_s << 13 << 303;
        QTest::newRow("JAS") << u"JAS"_s << 5 << 108;
        QTest::newRow("1PE") << u"1PE"_s << 5 << 105;
        QTest::newRow("2PE") << u"2PE"_s << 3 << 61;
        QTest::newRow("1JN") << u"1JN"_s << 5 << 105;
        QTest::newRow("2JN") << u"2JN"_s << 1 << 13;
        QTest::newRow("3JN") << u"3JN"_s << 1 << 15;
        QTest::newRow("JUD") << u"JUD"_s << 1 << 25;
        QTest::newRow("REV") << u"REV"_s << 22 << 404;
    }

    void books()
    {
        QFETCH(QString, id);
        QFETCH(int, chapters);
        QFETCH(int, verses);
        const auto book = std::find_if(BibleBook::all().cbegin(), BibleBook::all().cend(),
                                       [&](const BibleBook& b) { return b.id == id; });
        // Has to come before the iterator is dereferenced; an id the program does not know ends
        // the row here.
        QVERIFY(book != BibleBook::all().cend());
        QCOMPARE(m_bible.chapterCount(*book), chapters);
        int entries = 0;
        // An unknown id would give an empty list here, leaving no entries to count, and the
        // comparison at the end would fail.
        for (const Bible::Chapter& chapter : m_bible.chapters().value(id)) {
            // An empty chapter would still be counted as a chapter, so it is caught here.
            QVERIFY(!chapter.isEmpty());
            entries += int(chapter.size());
        }
        int omitted = 0;
        // Keys have the form book.chapter.verse, such as MAT.17.21, so the id with its dot picks
        // out the verses of this book.
        for (const QString& key : Bible::omittedVerses())
            omitted += key.startsWith(id + u'.') ? 1 : 0;
        QCOMPARE(entries + omitted, verses);
    }

    void entriesAreWholeAndLeftOutVersesAbsent()
    {
        QSet<QString> keys;
        int entries = 0;
        for (auto book = m_bible.chapters().cbegin(); book != m_bible.chapters().cend(); ++book) {
            for (qsizetype c = 0; c < book->size(); ++c) {
                // Starts again for each chapter. Numbers must be at least 1 and strictly rising,
                // which rules out duplicates and wrong order but allows the gaps that left-out
                // verses leave.
                qint64 previous = 0;
                for (const Bible::Entry& entry : book->at(c)) {
                    QVERIFY(entry.number > previous);
                    previous = entry.number;
                    QVERIFY(!entry.text.trimmed().isEmpty());
                    // The marker for a missing verse must not have been taken in as if it were the
                    // verse's text.
                    QVERIFY2(!entry.text.contains(u"(없음)"_s), qPrintable(entry.text));
                    // Chapters are stored from index 0 but numbered from 1. The key must be built
                    // exactly like those in the list of left-out verses, or the last check would
                    // pass without comparing anything.
                    keys.insert(book.key() + u'.' + QString::number(c + 1) + u'.' + QString::number(entry.number));
                    ++entries;
                }
            }
        }
        QCOMPARE(entries, 31089);
        QCOMPARE(Bible::omittedVerses().size(), 13);
        for (const QString& key : Bible::omittedVerses())
            QVERIFY2(!keys.contains(key), qPrintable(key));
    }

    void theBestKnownVerse()
    {
        const QList<Bible::Verse> verses = m_bible.verses(*BibleReference::parse(u"요 3:16"_s));
        // Ends the test if the list is empty, before its first element is read.
        QCOMPARE(verses.size(), 1);
        QVERIFY(verses[0].text.startsWith(u"하나님이 세상을 이처럼 사랑하사"_s));
        // Matthew 17:20 stands alone: 17:21 is left out, not merged into it.
        const QList<Bible::Verse> mat = m_bible.verses(*BibleReference::parse(u"마 17:20"_s));
        // On an empty list, value(0) gives a default verse, so a failed lookup shows up as a wrong
        // label and not as an access out of range.
        QCOMPARE(mat.value(0).label(), u"17:20"_s);
        // A label with a single number shows that no neighbouring verse was joined to this one.
        QCOMPARE(m_bible.verses(*BibleReference::parse(u"마 23:13"_s)).value(0).label(), u"23:13"_s);
    }
};

// Reading and counting text needs no GUI application object.
QTEST_GUILESS_MAIN(tst_BibleResource)
#include "tst_BibleResource.moc"

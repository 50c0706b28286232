// The book table, the Bible resource format and verse selection over small
// texts made here.
#include <SongKit/Bible/Bible.h>

#include <Platform/Core/Error.h>
#include <Platform/Json/JsonReader.h>

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// Looks a book up by its code, which BibleBook::named() does not accept. A wrong code is a mistake
// in the test itself, so it ends the run, and qFatal() not returning is why no value follows it.
BibleBook book(const char* id)
{
    for (const BibleBook& b : BibleBook::all()) {
        if (b.id == QLatin1String(id))
            return b;
    }
    qFatal("no book %s", id);
}

// A text whose chapters are given as "1,2,3|14,15,17" (one chapter per "|").
QByteArray textWith(const char* id, const char* chapters)
{
    // For example "1,2|1" becomes the chapters [[1,"1:1"],[2,"1:2"]] and [[1,"2:1"]]. Each entry's
    // text is its own chapter and number, which labels() relies on to tell entries apart.
    QByteArray out = "{\"name\":\"개역한글\",\"attribution\":\"대한성서공회\",\"books\":[{\"id\":\"" + QByteArray(id) +
                     "\",\"chapters\":[";
    const QList<QByteArray> list = QByteArray(chapters).split('|');
    for (qsizetype c = 0; c < list.size(); ++c) {
        out += c ? ",[" : "[";
        // split() on an empty array gives one empty element, not none, so an empty chapter has to
        // be caught here or it would yield a broken entry.
        const QList<QByteArray> numbers = list[c].isEmpty() ? QList<QByteArray>() : list[c].split(',');
        for (qsizetype v = 0; v < numbers.size(); ++v)
            out += (v ? ",[" : "[") + numbers[v] + ",\"" + QByteArray::number(c + 1) + ":" + numbers[v] + "\"]";
        out += "]";
    }
    return out + "]}]}";
}

// Joins the labels with spaces, as in "3:14 3:15-16 3:17", so one string shows which entries were
// chosen, in what order and how far each run reaches.
QString labels(const QList<Bible::Verse>& verses)
{
    QStringList out;
    // A merged entry is checked against its first number only: the text of 3:15-16 is "3:15".
    for (const Bible::Verse& verse : verses) {
        // The text must be the entry's own: a wrong entry shows as "!".
        const bool own = verse.text == QString::number(verse.chapter) + u':' + QString::number(verse.number);
        out.append(verse.label() + (own ? u""_s : u"!"_s));
    }
    return out.join(u' ');
}

} // namespace

// The tests cover the book table and its name lookup, then the choice of verses for a reference,
// and last the decoding of good, odd and broken texts from memory and from a file.
class tst_BibleText : public QObject {
    Q_OBJECT

private slots:
    void theTableHoldsSixtySixBooksInOrder()
    {
        const QList<BibleBook>& all = BibleBook::all();
        QCOMPARE(all.size(), 66);
        QCOMPARE(all.first(), (BibleBook{u"GEN"_s, u"창세기"_s, u"창"_s}));
        // Counting from 0, index 42 is the 43rd book. With the first and last entries it pins the
        // order of the table.
        QCOMPARE(all[42], (BibleBook{u"JHN"_s, u"요한복음"_s, u"요"_s}));
        QCOMPARE(all.last(), (BibleBook{u"REV"_s, u"요한계시록"_s, u"계"_s}));
        // Sets drop duplicates, so two books that shared a code or an abbreviation would bring the
        // size below 66.
        QSet<QString> ids, abbreviations;
        for (const BibleBook& b : all) {
            ids.insert(b.id);
            abbreviations.insert(b.abbreviation);
        }
        QCOMPARE(ids.size(), 66);
        QCOMPARE(abbreviations.size(), 66);
        QCOMPARE(BibleBook::aliases().size(), 13);
    }

    void bookNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("id");
        QTest::newRow("abbreviation") << u"요"_s << u"JHN"_s;
        QTest::newRow("full name") << u"요한일서"_s << u"1JN"_s;
        QTest::newRow("two-syllable abbreviation") << u"요일"_s << u"1JN"_s;
        // As a prefix this fits several books, among them 요한복음 and 요한일서. It still finds a book
        // because a short name is tried as a name of its own and is not left to the prefix rule.
        QTest::newRow("short name") << u"요한"_s << u"JHN"_s;
        QTest::newRow("short name of a later book") << u"계시록"_s << u"REV"_s;
        QTest::newRow("unique prefix") << u"사도행"_s << u"ACT"_s;
        // Both books of Samuel begin this way, and with no short name to decide, the lookup gives
        // nothing and does not pick the first.
        QTest::newRow("ambiguous prefix") << u"사무엘"_s << QString();
        // The three-letter codes belong to the file format and are not names a user can type.
        QTest::newRow("book code") << u"GEN"_s << QString();
        // White space is dropped inside the name as well as around it, the tab and the wide
        // ideographic space included, which leaves 요한.
        QTest::newRow("spaces everywhere") << u" 요 \t한\u3000"_s << u"JHN"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("spaces only") << u"  \n"_s << QString();
        QTest::newRow("abbreviation before prefix") << u"애"_s << u"LAM"_s;
    }

    void bookNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, id);
        const std::optional<BibleBook> found = BibleBook::named(typed);
        // No match is turned into an empty string, so the rows that expect QString() expect
        // std::nullopt.
        QCOMPARE(found ? found->id : QString(), id);
    }

    void selection_data()
    {
        QTest::addColumn<QByteArray>("chapters");
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<qint64>("chapter");
        // The columns cannot hold an absent verse, so 0 stands for one and the test turns it into
        // std::nullopt. A row with 0 in both verse columns asks for whole chapters.
        QTest::addColumn<qint64>("verse"); // 0: none
        QTest::addColumn<qint64>("endChapter");
        QTest::addColumn<qint64>("endVerse"); // 0: none
        QTest::addColumn<QString>("expected");
        const QByteArray five = "1|1|1|1|1,2,3";
        QTest::newRow("plain verses") << five << u"JHN"_s << 5ll << 0ll << 5ll << 0ll << u"5:1 5:2 5:3"_s;
        // Chapter 3 jumps from 15 to 17. The missing 16 is taken to be merged into the entry
        // before it, which becomes 15-16.
        const QByteArray gap = "1,2|1|14,15,17|1,2";
        QTest::newRow("merged run") << gap << u"JHN"_s << 3ll << 0ll << 3ll << 0ll << u"3:14 3:15-16 3:17"_s;
        // Verse 16 has no entry of its own; asking for it finds the run that contains it.
        QTest::newRow("the run covers the first verse")
            << gap << u"JHN"_s << 3ll << 16ll << 3ll << 16ll << u"3:15-16"_s;
        QTest::newRow("after the run") << gap << u"JHN"_s << 3ll << 17ll << 3ll << 17ll << u"3:17"_s;
        // A run is known only by the number that follows it in the same chapter, so the last entry
        // of chapter 2 stays a single verse. The end verse 14 then stops before the run 15-16.
        QTest::newRow("last entry never a run") << gap << u"JHN"_s << 2ll << 0ll << 3ll << 14ll << u"2:1 3:14"_s;
        QTest::newRow("across chapters") << gap << u"JHN"_s << 3ll << 17ll << 4ll << 1ll << u"3:17 4:1"_s;
        // Chapter 1 ends at verse 2, so it adds nothing, and the selection goes on with chapter 2
        // and does not come back empty.
        QTest::newRow("first verse past the chapter") << gap << u"JHN"_s << 1ll << 9ll << 2ll << 0ll << u"2:1"_s;
        // An end chapter beyond the book is cut back to the last one there is, chapter 4.
        QTest::newRow("past the end of the book") << gap << u"JHN"_s << 4ll << 0ll << 200ll << 0ll << u"4:1 4:2"_s;
        // The start is not moved in the same way: chapter 0 gives nothing, although chapter 1 lies
        // within the range.
        QTest::newRow("chapter 0") << gap << u"JHN"_s << 0ll << 0ll << 1ll << 0ll << QString();
        QTest::newRow("beyond the last chapter") << gap << u"JHN"_s << 5ll << 0ll << 6ll << 0ll << QString();
        QTest::newRow("end chapter before start") << gap << u"JHN"_s << 3ll << 0ll << 2ll << 0ll << QString();
        QTest::newRow("end verse before start") << gap << u"JHN"_s << 3ll << 16ll << 3ll << 10ll << QString();
        QTest::newRow("book not in the file") << gap << u"ROM"_s << 1ll << 0ll << 1ll << 0ll << QString();
        // Matthew 18:11 is left out: 10 then 12 is no run.
        const QByteArray mat = "1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|20,22|10,12|1|1|1|1|13,15";
        // Verse 11 is known to be omitted, so the gap does not turn 10 into the run 10-11.
        QTest::newRow("omitted verse in the gap")
            << mat << u"MAT"_s << 18ll << 10ll << 18ll << 12ll << u"18:10 18:12"_s;
        QTest::newRow("second omitted verse") << mat << u"MAT"_s << 17ll << 0ll << 17ll << 0ll << u"17:20 17:22"_s;
        QTest::newRow("third omitted verse") << mat << u"MAT"_s << 23ll << 0ll << 23ll << 0ll << u"23:13 23:15"_s;
        // Verses 2 and 3 are ordinary ones, so this gap does make a run, even in a chapter that
        // has omitted verses elsewhere.
        QTest::newRow("a run beside an omission")
            << QByteArray("1|1|1|1|1|1|1|1|1,4") << u"MRK"_s << 9ll << 0ll << 9ll << 0ll << u"9:1-3 9:4"_s;
        // The gap holds 43 and 44. The run takes in 43 and stops there, because 44 is an omitted
        // verse.
        QTest::newRow("a run ends before an omission")
            << QByteArray("1|1|1|1|1|1|1|1|42,45") << u"MRK"_s << 9ll << 0ll << 9ll << 0ll << u"9:42-43 9:45"_s;
        // Neither neighbour is offered in place of an omitted verse.
        QTest::newRow("a reference to the omitted verse")
            << mat << u"MAT"_s << 18ll << 11ll << 18ll << 11ll << QString();
    }

    void selection()
    {
        QFETCH(QByteArray, chapters);
        QFETCH(QString, bookId);
        QFETCH(qint64, chapter);
        QFETCH(qint64, verse);
        QFETCH(qint64, endChapter);
        QFETCH(qint64, endVerse);
        QFETCH(QString, expected);
        // The row for Romans decodes a text that holds John only, so the book asked for is really
        // absent from it.
        const Bible bible = Bible::decode(textWith(bookId == u"ROM" ? "JHN" : qPrintable(bookId), chapters));
        const BibleBook b = book(qPrintable(bookId));
        const auto optional = [](qint64 v) { return v ? std::optional<qint64>(v) : std::nullopt; };
        const BibleReference reference{b, chapter, optional(verse), endChapter, optional(endVerse)};
        const QList<Bible::Verse> verses = bible.verses(reference);
        QCOMPARE(labels(verses), expected);
        // The entries in the text do not name their book, so each verse must be given the one it
        // was found under.
        for (const Bible::Verse& v : verses)
            QCOMPARE(v.book, b);
    }

    void hugeNumbersNeitherOverflowNorCountThroughTheGap()
    {
        const qint64 max = std::numeric_limits<qint64>::max();
        // One chapter with two entries, numbered -max and max. Their difference does not fit in 64
        // bits, and a loop over the numbers between them would not end in any useful time.
        const QByteArray text = "{\"name\":\"n\",\"attribution\":\"a\",\"books\":[{\"id\":\"JHN\",\"chapters\":[[[-" +
                                QByteArray::number(max) + ",\"a\"],[" + QByteArray::number(max) + ",\"b\"]]]}]}";
        const Bible bible = Bible::decode(text);
        const QList<Bible::Verse> verses = bible.verses(BibleReference::make(book("JHN"), 1));
        QCOMPARE(verses.size(), 2);
        // The run ends one before the next entry, found from that entry's number alone.
        QCOMPARE(verses[0].lastNumber, max - 1);
        QCOMPARE(verses[1].lastNumber, max);
        // A start verse without an end means that verse alone, so only the run that covers max - 5
        // is found.
        QCOMPARE(bible.verses(BibleReference::make(book("JHN"), 1, max - 5)).size(), 1);
        // With max as the end verse the second entry is chosen too, and the comparison at the very
        // top of the range must not wrap.
        QCOMPARE(bible.verses(BibleReference::make(book("JHN"), 1, max - 5, 1, max)).size(), 2);
    }

    void decodesTheFormat()
    {
        // Holds what a decoder has to put up with: unknown keys, a third element in an entry, an
        // empty chapter, a book code outside the table, the same book twice, and a whole number
        // written as 2.0.
        const QByteArray text = R"({"extra":1,"name":"개역한글","attribution":"대한성서공회",
            "books":[{"id":"JHN","chapters":[[[1,"태초에",{"x":1}]],[]],"more":[]},
                     {"id":"XYZ","chapters":[[[1,"?"]]]},
                     {"id":"ROM","chapters":[[[1,"old"]]]},
                     {"id":"ROM","chapters":[[[1,"new"]],[[2.0,"two"]]]}]})";
        const Bible bible = Bible::decode(text);
        QCOMPARE(bible.name(), u"개역한글"_s);
        QCOMPARE(bible.attribution(), u"대한성서공회"_s);
        // The empty second chapter counts, so the chapters after such a one would keep their
        // numbers.
        QCOMPARE(bible.chapterCount(book("JHN")), 2);
        QCOMPARE(bible.chapterCount(book("ROM")), 2);
        QCOMPARE(bible.chapterCount(book("GEN")), 0);
        // The later of two entries for one book replaces the earlier one as a whole.
        QCOMPARE(bible.verses(BibleReference::make(book("ROM"), 1)).value(0).text, u"new"_s);
        QCOMPARE(bible.verses(BibleReference::make(book("ROM"), 2)).value(0).number, 2);
        // An empty chapter and a book that is not there both give an empty list, not an exception.
        QVERIFY(bible.verses(BibleReference::make(book("JHN"), 2)).isEmpty());
        QVERIFY(bible.verses(BibleReference::make(book("GEN"), 1)).isEmpty());
        QCOMPARE(bible.chapters().size(), 3);
    }

    // Apart from the first two, each row is a complete text with a single thing wrong, so the
    // refusal can only come from that. Keep to this when adding rows.
    void refusesWhatIsNotTheFormat_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("{\"name\":");
        QTest::newRow("top level array") << QByteArray("[]");
        QTest::newRow("name missing") << QByteArray(R"({"attribution":"a","books":[]})");
        QTest::newRow("attribution missing") << QByteArray(R"({"name":"n","books":[]})");
        QTest::newRow("books missing") << QByteArray(R"({"name":"n","attribution":"a"})");
        QTest::newRow("name not a string") << QByteArray(R"({"name":1,"attribution":"a","books":[]})");
        QTest::newRow("book id missing") << QByteArray(R"({"name":"n","attribution":"a","books":[{"chapters":[]}]})");
        QTest::newRow("chapters missing") << QByteArray(R"({"name":"n","attribution":"a","books":[{"id":"JHN"}]})");
        QTest::newRow("chapter not an array")
            << QByteArray(R"({"name":"n","attribution":"a","books":[{"id":"JHN","chapters":[{}]}]})");
        QTest::newRow("entry without text")
            << QByteArray(R"({"name":"n","attribution":"a","books":[{"id":"JHN","chapters":[[[16]]]}]})");
        QTest::newRow("entry text not a string")
            << QByteArray(R"({"name":"n","attribution":"a","books":[{"id":"JHN","chapters":[[[16,7]]]}]})");
        // Only a fraction is refused; 2.0 is accepted by the format test above.
        QTest::newRow("fractional verse number")
            << QByteArray(R"({"name":"n","attribution":"a","books":[{"id":"JHN","chapters":[[[16.5,"t"]]]}]})");
        QTest::newRow("verse number as text")
            << QByteArray(R"({"name":"n","attribution":"a","books":[{"id":"JHN","chapters":[[["16","t"]]]}]})");
        // 1e30 is a whole number but does not fit in qint64. It must be refused, since converting
        // it would not give a usable verse number.
        QTest::newRow("verse number beyond 64 bits")
            << QByteArray(R"({"name":"n","attribution":"a","books":[{"id":"JHN","chapters":[[[1e30,"t"]]]}]})");
    }

    void refusesWhatIsNotTheFormat()
    {
        QFETCH(QByteArray, text);
        // Caught by hand because the test also looks at the failure's description, which
        // QVERIFY_THROWS_EXCEPTION does not hand over.
        try {
            Bible::decode(text);
            QFAIL("decoded");
        } catch (const JsonReader::Failure& failure) {
            QVERIFY(!failure.description().isEmpty());
        }
    }

    void readsFilesAndReportsMissingOnes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"krv.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(textWith("JHN", "1,2"));
        // Closing writes out the buffered data; without it fromFile() could find an empty or
        // cut-off file.
        file.close();
        QCOMPARE(Bible::fromFile(path).verses(BibleReference::make(book("JHN"), 1)).size(), 2);
        // A missing file is reported as a FileSystemError, apart from the JsonReader::Failure of a
        // file that is there but malformed.
        QVERIFY_THROWS_EXCEPTION(FileSystemError, Bible::fromFile(dir.filePath(u"none.json"_s)));
    }
};

QTEST_GUILESS_MAIN(tst_BibleText)
#include "tst_BibleText.moc"

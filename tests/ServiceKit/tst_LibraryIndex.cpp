// The library's records, their index file and the folder scan: what a record
// holds for a song, how it is written and read back, that a damaged index is
// discarded whole, the listing order and when a record still stands for its file.

#include "../Support/SongFixtures.h"

#include <Platform/Storage/FileIO.h>
#include <ServiceKit/Library/LibraryIndex.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <sys/stat.h>
#include <fcntl.h>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// A native song file with one slide per text (an empty text gives a slide
// without text) and one picture element per picture path.
void writeSong(const QString& path, const QString& storedTitle, const QStringList& texts,
               const QStringList& pictures = {}, std::optional<QString> category = std::nullopt)
{
    QList<SlidePtr> slides;
    // Counts on through both loops, so slide ids stay unique when a song has texts and pictures.
    int n = 0;
    for (const QString& text : texts) {
        QList<SlideElement> elements;
        if (!text.isEmpty())
            elements.append(textBox({StyledRun{text, textStyle(QStringLiteral("Noto Sans CJK KR"))}}));
        slides.append(slideWith(elements, RVColor::black, std::nullopt, QStringLiteral("S%1").arg(n++)));
    }
    for (const QString& picture : pictures) {
        // Only the path goes into the song. It may lead to no file, which is how the tests make
        // songs with lost pictures.
        slides.append(slideWith({std::make_shared<Picture>(QStringLiteral("P%1").arg(n), RVRect3D{},
                                                           QUrl::fromLocalFile(picture), MediaCue::Fit::fill, 1.0)},
                                RVColor::black, std::nullopt, QStringLiteral("S%1").arg(n)));
        ++n;
    }
    SongPtr song = songWith({groupWith(slides)}, QSizeF(1920, 1080), storedTitle, QUrl::fromLocalFile(path));
    song->category = std::move(category);
    song->write(QUrl::fromLocalFile(path));
}

// Replaces the content of an existing file, since WriteOnly truncates. A failed QVERIFY leaves
// only this helper; the calling test goes on, though it is already marked as failed.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sets a file's modification date to `seconds` since 2001 (with fraction).
void setModified(const QString& path, double seconds)
{
    // 978307200 is the number of seconds from the start of 1970 to the start of 2001, which turns
    // the index's dates into Unix time.
    const double unix = seconds + 978307200.0;
    struct timespec times[2];
    times[0].tv_sec = time_t(unix);
    // The whole seconds are cut off and the rest becomes nanoseconds: a date ending in .25 gives
    // 250000000.
    times[0].tv_nsec = long((unix - double(times[0].tv_sec)) * 1e9);
    // utimensat() takes the access time first and the modification time second; both get the same
    // value.
    times[1] = times[0];
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A complete record without the two optional fields. Tests look for its encoded text, such as
// "slideCount":3 or "size":4096, so changing a value here means changing those searches too.
LibraryItemInfo sampleRecord()
{
    LibraryItemInfo info;
    info.id = QStringLiteral("/songs/주 은혜/a.pro6");
    info.url = QUrl::fromLocalFile(info.id);
    info.title = QStringLiteral("a");
    info.slideCount = 3;
    info.searchText = QStringLiteral("가사\n제목");
    info.imageSlideCount = 1;
    info.hasPresentImages = true;
    info.normalizedSearch = QStringLiteral("a\n제목\n\n가사");
    // Each syllable is reduced to its first consonant: 제목 becomes ㅈㅁ and 가사 becomes ㄱㅅ. The line
    // structure matches that of normalizedSearch.
    info.searchInitials = QStringLiteral("a\nㅈㅁ\n\nㄱㅅ");
    // The fraction is one eighth, which a double holds exactly, so the value can be compared after
    // a round trip through text.
    info.modified = 787654321.125;
    info.size = 4096;
    return info;
}

// Encodes the same record twice and lets the caller spoil the bytes. With a sound record next to
// the spoiled one, a reader that merely skipped bad records would still return something and so
// fail the test.
QByteArray encodedWith(const std::function<void(QByteArray&)>& damage)
{
    QByteArray bytes = LibraryIndex::encode({sampleRecord(), sampleRecord()});
    damage(bytes);
    return bytes;
}

} // namespace

// Follows library records along their whole way. writeSong() makes real song files, indexFile()
// turns one into a record, encode() and save() store the records, decode() and load() bring them
// back, and scan() combines the stored records with what is in the folder. A stored index is only
// a shortcut, so the tests insist that damage throws it away whole and that a record is reused
// only while date and size still fit its file.
class tst_LibraryIndex : public QObject {
    Q_OBJECT

private slots:
    void indexesWhatTheListShows()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("그림.png"));
        // This picture exists on disk and the next path doesn't. The difference decides
        // hasPresentImages below.
        touch(picture);
        const QString missing = dir.filePath(QStringLiteral("없는.png"));

        // Title from the file name (only the last extension), document title only when it differs.
        const QString same = dir.filePath(QStringLiteral("Amazing.vesperon"));
        writeSong(same, QStringLiteral("Amazing"), {QStringLiteral("Amazing grace")});
        // The stored title equals the file name, so documentTitle stays unset. It is still part of
        // the search text, after the lyrics and a line feed.
        const std::optional<LibraryItemInfo> a = LibraryIndex::indexFile(QUrl::fromLocalFile(same));
        QVERIFY(a);
        QCOMPARE(a->id, same);
        QCOMPARE(a->title, QStringLiteral("Amazing"));
        QVERIFY(!a->documentTitle);
        QCOMPARE(a->searchText, QStringLiteral("Amazing grace\nAmazing"));
        QVERIFY(!a->hasNoSlideText());
        QCOMPARE(a->size, QFileInfo(same).size());

        const QString dotted = dir.filePath(QStringLiteral("a.b.vesperon"));
        // Here the stored title differs from the file name, so both are kept. Only ".vesperon" is
        // cut off, and "a.b" stays whole.
        writeSong(dotted, QStringLiteral("은혜 아니면"), {QStringLiteral("주 은혜")}, {}, QStringLiteral("찬양"));
        const std::optional<LibraryItemInfo> b = LibraryIndex::indexFile(QUrl::fromLocalFile(dotted));
        QVERIFY(b);
        QCOMPARE(b->title, QStringLiteral("a.b"));
        QCOMPARE(b->documentTitle, QStringLiteral("은혜 아니면"));
        QCOMPARE(b->category, QStringLiteral("찬양"));
        // The keys cover the file name, the document title, the category and the lyrics.
        QVERIFY(b->searchInitials.contains(QStringLiteral("ㅇㅎㅇㄴㅁ")));
        QVERIFY(b->searchInitials.contains(QStringLiteral("ㅊㅇ")));
        // The lyrics read 주 은혜, but the normalized key holds them without the space.
        QVERIFY(b->normalizedSearch.contains(QStringLiteral("주은혜")));

        // No text: a line feed and the title; pictures counted, presence from the disk.
        const QString pictures = dir.filePath(QStringLiteral("그림.vesperon"));
        // One slide without text and four picture slides make five. The same missing picture is
        // counted three times, and the one that exists is enough to set hasPresentImages.
        writeSong(pictures, QStringLiteral("그림"), {QString()}, {missing, missing, missing, picture});
        const std::optional<LibraryItemInfo> c = LibraryIndex::indexFile(QUrl::fromLocalFile(pictures));
        QVERIFY(c);
        QCOMPARE(c->searchText, QStringLiteral("\n그림"));
        QCOMPARE(c->slideCount, 5);
        QCOMPARE(c->imageSlideCount, 4);
        QVERIFY(c->hasPresentImages);
        // Having no text isn't the same as being empty: a picture that can be shown makes the song
        // usable.
        QVERIFY(c->hasNoSlideText());
        QVERIFY(!c->isEmpty());

        const QString lost = dir.filePath(QStringLiteral("빈 곡.vesperon"));
        writeSong(lost, QStringLiteral("빈 곡"), {QString()}, {missing, missing, missing, missing});
        const std::optional<LibraryItemInfo> d = LibraryIndex::indexFile(QUrl::fromLocalFile(lost));
        QVERIFY(d);
        QCOMPARE(d->imageSlideCount, 4);
        QVERIFY(!d->hasPresentImages);
        // The four picture slides are still counted, but with none of the files on disk the song
        // has nothing to show and counts as empty.
        QVERIFY(d->isEmpty());

        // A decomposed file name gives the same title as the composed one.
        const QString decomposed = QStringLiteral("주님").normalized(QString::NormalizationForm_D);
        const QString decomposedPath = dir.filePath(decomposed + QStringLiteral(".vesperon"));
        writeSong(decomposedPath, QStringLiteral("주님"), {QStringLiteral("x")});
        const std::optional<LibraryItemInfo> e = LibraryIndex::indexFile(QUrl::fromLocalFile(decomposedPath));
        QVERIFY(e);
        QCOMPARE(e->title, QStringLiteral("주님"));
        // Without normalization before the comparison, the two spellings would count as different
        // titles and the document title would be listed as well.
        QVERIFY(!e->documentTitle);

        const QString broken = dir.filePath(QStringLiteral("깨진.vesperon"));
        touch(broken, "{ not a song");
        // A file that can't be read as a song gives no record at all, not one with blank fields.
        QVERIFY(!LibraryIndex::indexFile(QUrl::fromLocalFile(broken)));
    }

    void indexRoundTrip()
    {
        // The first record has both optional fields; the second has neither, and adds the edge
        // values: a path with a space, the earliest date and size zero.
        LibraryItemInfo full = sampleRecord();
        full.documentTitle = QStringLiteral("주 은혜/감사");
        full.category = QStringLiteral("찬양");
        LibraryItemInfo bare = sampleRecord();
        bare.id = QStringLiteral("/songs/b c.pro");
        bare.url = QUrl::fromLocalFile(bare.id);
        bare.modified = LibraryItemInfo::distantPast;
        bare.size = 0;
        const QList<LibraryItemInfo> records{full, bare};

        const QByteArray bytes = LibraryIndex::encode(records);
        // The lines inside the texts must come out as escapes, leaving the whole index on one
        // line.
        QVERIFY(!bytes.contains('\n'));
        // Slashes are escaped, while Hangul stays as plain UTF-8. The URL in the next check is
        // percent-encoded as well, so the blank in the path becomes %20 there but not in an id.
        QVERIFY(bytes.contains(R"("id":"\/songs\/주 은혜\/a.pro6")"));
        QVERIFY(bytes.contains(R"("url":"file:\/\/\/songs\/b%20c.pro")"));
        QVERIFY(bytes.contains(R"("modified":787654321.125)"));
        // A date without a fraction is written as a whole number, without exponent or decimal
        // point.
        QVERIFY(bytes.contains(R"("modified":-63114076800)"));
        // Absent optional keys are left out, not written as null.
        QCOMPARE(bytes.count("\"documentTitle\""), 1);
        QCOMPARE(bytes.count("\"category\""), 1);
        QVERIFY(!bytes.contains("null"));

        const std::optional<QList<LibraryItemInfo>> read = LibraryIndex::decode(bytes);
        QVERIFY(read);
        QCOMPARE(*read, records);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("library-index-v2.json"));
        QVERIFY(LibraryIndex::save(path, records));
        const QHash<QString, LibraryItemInfo> byPath = LibraryIndex::load(path);
        QCOMPARE(byPath.size(), 2);
        // The map's keys are decoded paths, so the lookup uses a real blank and not %20.
        QCOMPARE(byPath.value(QStringLiteral("/songs/b c.pro")), bare);
        QCOMPARE(byPath.value(QStringLiteral("/songs/주 은혜/a.pro6")), full);
    }

    void damagedIndexIsDiscardedWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Swaps one exact piece of text, at its first occurrence only. It depends on the encoder's
        // spelling without blanks, so a change in the output format has to be carried over to
        // these rows.
        const auto replace = [](const char* from, const char* to) {
            return encodedWith([=](QByteArray& b) { b.replace(b.indexOf(from), qsizetype(qstrlen(from)), to); });
        };
        // Drops the closing bracket, so both records are complete but the array isn't.
        QTest::newRow("not JSON") << encodedWith([](QByteArray& b) { b.chop(1); });
        QTest::newRow("an object, not an array") << QByteArray(R"({"id":"x"})");
        // Position 1 is just after the opening bracket, so the array starts with the number 1 and
        // two good records follow.
        QTest::newRow("an item that is no object") << encodedWith([](QByteArray& b) { b.insert(1, "1,"); });
        QTest::newRow("second record without size") << replace(",\"size\":4096", "");
        QTest::newRow("required key null") << replace("\"slideCount\":3", "\"slideCount\":null");
        QTest::newRow("count as text") << replace("\"slideCount\":3", "\"slideCount\":\"3\"");
        QTest::newRow("fractional size") << replace("\"size\":4096", "\"size\":40.5");
        QTest::newRow("flag as number") << replace("\"hasPresentImages\":true", "\"hasPresentImages\":1");
        QTest::newRow("category as number") << replace("\"imageSlideCount\"", "\"category\":7,\"imageSlideCount\"");
        QTest::newRow("url not a URL") << replace("file:", "fi le:");
        // The inserted text closes the url string at once and gives the rest of the address to a
        // key named x. The JSON stays valid, and only the empty URL is wrong.
        QTest::newRow("url empty") << replace("file:", "\",\"x\":\"");
        // The last value of a repeated key counts, so the null beats the valid 3 before it.
        QTest::newRow("a later null for a required key")
            << replace("\"slideCount\":3", "\"slideCount\":3,\"slideCount\":null");
        QTest::newRow("optional key of the wrong type")
            << replace("\"imageSlideCount\"", "\"documentTitle\":[],\"imageSlideCount\"");
        QTest::newRow("negative count") << replace("\"slideCount\":3", "\"slideCount\":-1");
        // 2147483648 is one more than the largest 32-bit int. It must be rejected rather than wrap
        // to a negative count.
        QTest::newRow("count beyond an int") << replace("\"slideCount\":3", "\"slideCount\":2147483648");
        // 가 takes three bytes in UTF-8, so cutting after four ends the file one byte into 사,
        // inside both a string and a character.
        QTest::newRow("truncated inside a string")
            << encodedWith([](QByteArray& b) { b.truncate(b.indexOf("가사") + 4); });
        // These are the first two of the three bytes of 가, so the sequence breaks off in the
        // middle.
        QTest::newRow("broken UTF-8") << replace("가사", "\xEA\xB0");
        // Turns the first escaped line feed into a real one, which JSON doesn't allow inside a
        // string.
        QTest::newRow("raw line feed in a string") << replace("\\n", "\n");
        QTest::newRow("content after the array") << encodedWith([](QByteArray& b) { b.append(",[]"); });
        QTest::newRow("empty file") << QByteArray();
    }

    void damagedIndexIsDiscardedWhole()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!LibraryIndex::decode(bytes));
        // Asked again for two pieces, because reading in pieces must be just as strict as reading
        // in one go.
        QVERIFY(!LibraryIndex::decode(bytes, 2));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.json"));
        FileIO::writeAtomically(path, bytes);
        // To the caller a damaged index looks like no index, and the next scan reads the songs
        // again.
        QVERIFY(LibraryIndex::load(path).isEmpty());
    }

    // Large indexes are read in pieces side by side; the pieces must make the
    // same records in the same order as one reading, and damage anywhere in
    // any piece still discards the whole file.
    void indexReadInPiecesReadsAsWhole()
    {
        QList<LibraryItemInfo> records;
        for (int i = 0; i < 60; ++i) {
            LibraryItemInfo info = sampleRecord();
            // Quotes, commas, brackets and braces in the texts look like the borders between
            // records. A split that ignored whether it stood inside a string would cut in the
            // wrong place.
            info.id = QStringLiteral("/songs/곡 %1, \"따옴표\" [괄호]/{%1}.pro6").arg(i);
            info.url = QUrl::fromLocalFile(info.id);
            info.title = QStringLiteral("곡 %1").arg(i);
            info.searchText = QStringLiteral("가사 %1,\n\t}{][\\ 🎵\n곡").arg(i);
            // Every third record gets the optional key, so the records differ in shape as well as
            // in length.
            if (i % 3 == 0)
                info.category = QStringLiteral("찬양");
            // Sizes run from 1000 to 1059 and are unique, which lets the damage below pick out one
            // record.
            info.size = 1000 + i;
            records.append(info);
        }
        const QByteArray bytes = LibraryIndex::encode(records);
        // One piece is the plain reading to compare with. Seven doesn't divide 60, so the pieces
        // can't all hold the same number of records.
        for (int pieces : {1, 2, 3, 4, 7})
            QCOMPARE(LibraryIndex::decode(bytes, pieces), std::optional(records));

        QByteArray late = bytes;
        // Spoils the last record, number 59. The 11 is the length of "size":1059 in bytes.
        late.replace(late.lastIndexOf("\"size\":1059"), 11, "\"size\":1.5");
        QByteArray early = bytes;
        // Spoils the second record, so the damage lies near the front, while the other copy has it
        // at the very end. Either must sink the whole result.
        early.replace(early.indexOf("\"size\":1001"), 11, "\"size\":\"1\"");
        for (int pieces : {1, 2, 4}) {
            QVERIFY(!LibraryIndex::decode(late, pieces));
            QVERIFY(!LibraryIndex::decode(early, pieces));
        }
    }

    void repeatedKeysCountByTheirLastValue()
    {
        QByteArray bytes = LibraryIndex::encode({sampleRecord()});
        // The first value has the wrong type, but a valid one follows. Types may therefore only be
        // judged once the last value is known.
        bytes.replace("\"slideCount\":3", "\"slideCount\":\"x\",\"slideCount\":3");
        // The closing null cancels the 5 before it, and the optional category counts as absent.
        bytes.replace("\"title\":\"a\"", "\"title\":\"old\",\"category\":5,\"title\":\"a\",\"category\":null");
        bytes.replace("\"id\":", "\"\\u0069d\":\"replaced\",\"id\":");
        QCOMPARE(LibraryIndex::decode(bytes), std::optional(QList<LibraryItemInfo>{sampleRecord()}));
    }

    void indexReadsByKeyAndFirstPathWins()
    {
        QByteArray bytes = LibraryIndex::encode({sampleRecord()});
        // Position 2 is inside the first object. The unknown key has a nested value, so the reader
        // must step over whole structures to find the keys it knows.
        bytes.insert(2, R"("later":[1,{"x":2}],)");
        // Changes id and title but keeps the URL. Since load() goes by the URL's path, the two
        // records compete for one entry, and the earlier one stays.
        LibraryItemInfo second = sampleRecord();
        second.id = QStringLiteral("other id");
        second.title = QStringLiteral("second");
        const QByteArray both = LibraryIndex::encode({sampleRecord(), second});

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.json"));
        FileIO::writeAtomically(path, bytes);
        QCOMPARE(LibraryIndex::load(path).value(sampleRecord().url.path()), sampleRecord());
        FileIO::writeAtomically(path, both);
        const QHash<QString, LibraryItemInfo> byPath = LibraryIndex::load(path);
        QCOMPARE(byPath.size(), 1);
        QCOMPARE(byPath.value(sampleRecord().url.path()).title, QStringLiteral("a"));
        // A missing index isn't an error; it gives an empty map, as on a first start.
        QVERIFY(LibraryIndex::load(dir.filePath(QStringLiteral("absent.json"))).isEmpty());
    }

    void listingOrder()
    {
        QTemporaryDir dir;
        for (const char* name : {"b.pro6", "a.pro", "10.pro6", "9.pro6", ".x.pro6", "notes.txt", "B.vesperon",
                                 "Zeta.PRO6", "곡 2.vesperon", "곡 10.vesperon", "noextension"})
            touch(dir.filePath(QString::fromUtf8(name)));
        // The song inside this folder must not appear, as the listing doesn't go into subfolders.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        touch(dir.filePath(QStringLiteral("sub/0.pro6")));
        // A folder whose name ends like a song file is listed: the choice goes by name and doesn't
        // check for a plain file.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.pro6")));

        QStringList names;
        for (const QUrl& url : LibraryIndex::listSongFiles(dir.path()))
            names << url.fileName();
        // Digit runs as numbers, case ignored; under the C locale of the tests
        // the names are ordered as a Korean desktop orders them (Hangul first).
        const QStringList expected{
            QStringLiteral("9.pro6"),         QStringLiteral("10.pro6"),     QStringLiteral("곡 2.vesperon"),
            QStringLiteral("곡 10.vesperon"), QStringLiteral("a.pro"),       QStringLiteral("b.pro6"),
            QStringLiteral("B.vesperon"),     QStringLiteral("folder.pro6"), QStringLiteral("Zeta.PRO6")};
        // Also missing from the result are the hidden .x.pro6, the text file and the name without
        // an extension. Zeta.PRO6 stays, because the extension is matched without regard to case.
        QCOMPARE(names, expected);
        QVERIFY(LibraryIndex::listSongFiles(dir.filePath(QStringLiteral("missing"))).isEmpty());
    }

    void isCurrentBoundary_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<qint64>("sizeChange");
        QTest::addColumn<bool>("current");
        // Dates may differ by less than one second in either direction, and a full second is too
        // much. The size has no such tolerance, and one byte makes the record stale.
        QTest::newRow("same") << 0.0 << qint64(0) << true;
        QTest::newRow("0.5 s later") << 0.5 << qint64(0) << true;
        QTest::newRow("0.9 s earlier") << -0.9 << qint64(0) << true;
        QTest::newRow("1.0 s later") << 1.0 << qint64(0) << false;
        QTest::newRow("1.0 s earlier") << -1.0 << qint64(0) << false;
        QTest::newRow("same date, other size") << 0.0 << qint64(1) << false;
    }

    void isCurrentBoundary()
    {
        QFETCH(double, offset);
        QFETCH(qint64, sizeChange);
        QFETCH(bool, current);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.pro6"));
        touch(path, "12345");
        // A quarter is exact in a double, and so is adding or taking away one second. The 1.0 rows
        // therefore lie precisely on the limit and not slightly beside it.
        const double recorded = 700000000.25;
        setModified(path, recorded + offset);
        LibraryItemInfo info = sampleRecord();
        info.modified = recorded;
        // The file holds the five bytes of "12345", so only the row with a size change disagrees
        // with it.
        info.size = 5 + sizeChange;
        QCOMPARE(info.isCurrent(path), current);
        // With no file to stand for, a record is out of date whatever it holds.
        QVERIFY(!info.isCurrent(dir.filePath(QStringLiteral("gone.pro6"))));
    }

    void scanReusesCurrentRecordsAndPlacesByPosition()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 40; ++i) {
            paths << dir.filePath(QStringLiteral("%1.vesperon").arg(i));
            writeSong(paths.last(), QStringLiteral("곡 %1").arg(i), {QStringLiteral("가사 %1").arg(i)});
        }
        // It has a song's extension, so the scan tries it, but it yields no record.
        touch(dir.filePath(QStringLiteral("broken.vesperon")), "{");
        QThreadPool pool;
        pool.setMaxThreadCount(3);
        // Atomic because the indexer is called from the pool's threads, up to three at a time.
        std::atomic<int> reads{0};
        // Wraps the real indexer to count the files that are read. The names 0.vesperon to
        // 9.vesperon have 10 characters and so fall under the limit of 11; from 10.vesperon on
        // there is no delay.
        const LibraryIndex::Indexer counting = [&reads](const QUrl& url) {
            ++reads;
            // Late finishers for the low numbers: the order must not follow completion.
            if (url.fileName().size() < 11)
                QThread::msleep(2);
            return LibraryIndex::indexFile(url);
        };

        // Without stored records all 41 files have to be read. The broken one counts as a read but
        // leaves no entry, hence 40 results.
        const QList<LibraryItemInfo> first = LibraryIndex::scan(dir.path(), {}, pool, counting);
        QCOMPARE(reads.load(), 41);
        QCOMPARE(first.size(), 40);
        // Position i must hold song i, so the numbers are also ordered as numbers, with 2 before
        // 10.
        for (int i = 0; i < 40; ++i)
            QCOMPARE(first.at(i).title, QString::number(i));

        // Keyed by the URL's path, in the same form that LibraryIndex::load() returns, since
        // scan() looks records up that way.
        QHash<QString, LibraryItemInfo> index;
        for (const LibraryItemInfo& info : first)
            index.insert(info.url.path(), info);
        reads = 0;
        const QList<LibraryItemInfo> again = LibraryIndex::scan(dir.path(), index, pool, counting);
        QCOMPARE(again, first);
        // No record is kept for a failed file, so it can't be recognized as unchanged and is tried
        // again in each scan.
        QCOMPARE(reads.load(), 1); // only the file that never loads

        // A changed size is read again; the rest stays.
        writeSong(paths.at(7), QStringLiteral("곡 7"), {QStringLiteral("더 긴 가사로 바뀐 일곱째")});
        reads = 0;
        const QList<LibraryItemInfo> changed = LibraryIndex::scan(dir.path(), index, pool, counting);
        // Song 7 and the broken file. The rewrite may come within a second of the recorded date,
        // which still counts as current, so it is the longer text and thus the other size that
        // makes the record stale.
        QCOMPARE(reads.load(), 2);
        // The new record takes its old place, although it was read anew while its neighbours came
        // from the index.
        QVERIFY(changed.at(7).searchText.startsWith(QStringLiteral("더 긴 가사")));
        QVERIFY(!LibraryItemInfo::sameListing(changed, first));
    }
};

QTEST_GUILESS_MAIN(tst_LibraryIndex)
#include "tst_LibraryIndex.moc"

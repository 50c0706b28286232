// The bounded cache behind the picture, glyph, font and thumbnail caches:
// limits in entries and bytes, the two eviction orders, entries too large to
// keep, and many threads at once.
#include <Platform/Core/BoundedCache.h>

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace vesperon;

// Drives BoundedCache with short text scripts and checks what it kept, in which order, and whether
// its byte count adds up. Each data row gives an eviction order, three limits, a script and two
// expected strings; run() plays the script into a fresh cache and state() reads the outcome back.
// The value stored under a key is that entry's own size, so sumOfValues() can check bytes() from
// the contents alone. The threaded test uses the same idea and compares the counters only after
// its threads have joined.
Q_DECLARE_METATYPE(CacheEviction)

namespace {

// Each value is the size its entry was stored with, so the state reads back as
// "key:bytes" pairs, first stored first.
using SizeCache = BoundedCache<QString, qsizetype>;

// Runs a script of steps: "a:10" stores a with 10 bytes, "?a" reads a (which
// must not change any order). Answers which stores were kept, as "1" or "0".
QString run(SizeCache& cache, const QString& script)
{
    QString kept;
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (step.startsWith(u'?')) {
            // The value read is dropped, and the step adds no digit to the answer: "a:1 ?a b:1"
            // answers two digits, not three.
            cache.value(step.mid(1));
            continue;
        }
        const QString key = step.section(u':', 0, 0);
        const qsizetype bytes = step.section(u':', 1, 1).toLongLong();
        // The size goes in twice, as the value and as the bytes counted for it; state() and
        // sumOfValues() depend on the two being equal.
        kept += cache.insert(key, bytes, bytes) ? u'1' : u'0';
    }
    return kept;
}

// Relies on keys() listing the first stored first. A key that is listed but has no value would
// show as -1, which no script stores, so such a mismatch fails the comparison.
QString state(const SizeCache& cache)
{
    QStringList pairs;
    for (const QString& key : cache.keys())
        pairs << key + u':' + QString::number(cache.value(key).value_or(-1));
    return pairs.join(u' ');
}

// Adds up the sizes from the entries themselves, so that a replacement or an eviction that left
// bytes() wrong shows as a difference.
qsizetype sumOfValues(const SizeCache& cache)
{
    qsizetype sum = 0;
    for (const QString& key : cache.keys())
        sum += cache.value(key).value_or(0);
    return sum;
}

} // namespace

class tst_BoundedCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void limits_data()
    {
        QTest::addColumn<CacheEviction>("eviction");
        QTest::addColumn<qsizetype>("maxCount");
        QTest::addColumn<qsizetype>("maxBytes");
        // In the rows below, -1 switches a byte limit off, while a count of zero is a real limit
        // that lets nothing in.
        QTest::addColumn<qsizetype>("maxEntryBytes");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("state");

        const auto first = CacheEviction::firstStoredFirst;
        const auto whole = CacheEviction::wholeCache;
        QTest::newRow("count: the first stored leaves first")
            << first << qsizetype(3) << qsizetype(-1) << qsizetype(-1) << "a:1 b:1 c:1 d:1"
            << "1111"
            << "b:1 c:1 d:1";
        QTest::newRow("count: reading does not protect")
            << first << qsizetype(3) << qsizetype(-1) << qsizetype(-1) << "a:1 b:1 c:1 ?a ?a d:1"
            << "1111"
            << "b:1 c:1 d:1";
        QTest::newRow("count: replacing keeps the place and evicts nothing")
            << first << qsizetype(3) << qsizetype(-1) << qsizetype(-1) << "a:1 b:1 c:1 a:7"
            << "1111"
            << "a:7 b:1 c:1";
        // The three old entries hold 90 bytes and d brings 50, which makes 140. Dropping a (40)
        // leaves exactly 100, so b and c stay.
        QTest::newRow("bytes: as many old entries leave as the new one needs")
            << first << qsizetype(10) << qsizetype(100) << qsizetype(-1) << "a:40 b:30 c:20 d:50"
            << "1111"
            << "b:30 c:20 d:50";
        // Growing b from 30 to 70 takes the total from 90 to 130. Dropping a brings it to 90, and
        // b keeps its place before c.
        QTest::newRow("bytes: a replacement that grows evicts others, never itself")
            << first << qsizetype(10) << qsizetype(100) << qsizetype(-1) << "a:40 b:30 c:20 b:70"
            << "1111"
            << "b:70 c:20";
        QTest::newRow("bytes: exactly at the limit fits")
            << first << qsizetype(10) << qsizetype(100) << qsizetype(-1) << "a:60 b:40"
            << "11"
            << "a:60 b:40";
        QTest::newRow("bytes: larger than the whole limit is not kept and changes nothing")
            << first << qsizetype(10) << qsizetype(100) << qsizetype(-1) << "a:60 b:101 c:30"
            << "101"
            << "a:60 c:30";
        QTest::newRow("bytes: larger than one entry may be is not kept")
            << first << qsizetype(10) << qsizetype(100) << qsizetype(25) << "a:20 b:26 c:25"
            << "101"
            << "a:20 c:25";
        QTest::newRow("count zero keeps nothing")
            << first << qsizetype(0) << qsizetype(-1) << qsizetype(-1) << "a:1 b:1"
            << "00"
            << "";
        QTest::newRow("whole: the entry beyond the count empties the cache")
            << whole << qsizetype(3) << qsizetype(-1) << qsizetype(-1) << "a:1 b:1 c:1 d:1 e:1"
            << "11111"
            << "d:1 e:1";
        QTest::newRow("whole: a replacement is no new entry")
            << whole << qsizetype(3) << qsizetype(-1) << qsizetype(-1) << "a:1 b:1 c:1 b:2"
            << "1111"
            << "a:1 b:2 c:1";
        // a and b hold 70 bytes and c would make 101, one too many. Both leave, c is stored into
        // the empty cache, and d joins it.
        QTest::newRow("whole: bytes beyond the limit empty the cache")
            << whole << qsizetype(10) << qsizetype(100) << qsizetype(-1) << "a:40 b:30 c:31 d:5"
            << "1111"
            << "c:31 d:5";
        // b is within the 100 bytes of the whole cache but over the 50 allowed for one entry. It
        // must be refused before any eviction, or a would be lost for nothing.
        QTest::newRow("whole: a giant is drawn but not kept, the rest stays")
            << whole << qsizetype(10) << qsizetype(100) << qsizetype(50) << "a:40 b:60 c:10"
            << "101"
            << "a:40 c:10";
    }
    void limits()
    {
        QFETCH(CacheEviction, eviction);
        QFETCH(qsizetype, maxCount);
        QFETCH(qsizetype, maxBytes);
        QFETCH(qsizetype, maxEntryBytes);
        QFETCH(QString, script);
        QFETCH(QString, kept);
        QFETCH(QString, state);
        SizeCache cache(eviction, CacheLimits{maxCount, maxBytes, maxEntryBytes});
        QCOMPARE(run(cache, script), kept);
        // The column fetched above is a local variable named state that hides the function, so the
        // function needs the leading colons.
        QCOMPARE(::state(cache), state);
        QCOMPARE(cache.bytes(), sumOfValues(cache));
        QCOMPARE(cache.count(), cache.keys().size());
    }

    void lookupsAndClear()
    {
        // Two entries of 30 bytes together stay far below both limits, so nothing here leaves by
        // eviction.
        SizeCache cache(CacheEviction::firstStoredFirst, CacheLimits{4, 100});
        run(cache, "a:10 b:20");
        QVERIFY(cache.contains(QStringLiteral("a")));
        QVERIFY(!cache.contains(QStringLiteral("z")));
        QCOMPARE(cache.value(QStringLiteral("b")), std::optional<qsizetype>(20));
        QCOMPARE(cache.value(QStringLiteral("z")), std::nullopt);
        cache.clear();
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cache.bytes(), 0);
        QVERIFY(!cache.contains(QStringLiteral("a")));
        // Emptied, it fills again from the start.
        run(cache, "c:30 a:10");
        // a now comes after c: the place it had before clear() is forgotten.
        QCOMPARE(state(cache), QStringLiteral("c:30 a:10"));
    }

    // Six threads store and read overlapping keys; afterwards the limits hold
    // and the byte count agrees with what is held.
    void manyThreads_data()
    {
        QTest::addColumn<CacheEviction>("eviction");
        QTest::newRow("first stored first") << CacheEviction::firstStoredFirst;
        QTest::newRow("whole cache") << CacheEviction::wholeCache;
    }
    void manyThreads()
    {
        QFETCH(CacheEviction, eviction);
        // Both totals can be reached: the fifty smallest entries (keys 0 to 49) take 3450 bytes,
        // while larger ones pass 4000 with fewer than fifty.
        const CacheLimits limits{50, 4000, 200};
        SizeCache cache(eviction, limits);
        std::atomic<int> wrongValues = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            // t is captured by value, because the loop changes it while the threads run.
            threads.emplace_back([&cache, &wrongValues, t] {
                for (int i = 0; i < 3000; ++i) {
                    // The size follows from the key, so any value read must match its key.
                    const int n = (i * 7 + t * 13) % 120;
                    const QString key = QString::number(n);
                    // Sizes run from 20 bytes for key 0 to 258 for key 119. As 7 and 120 share no
                    // factor, each thread goes through all 120 keys, 25 times over.
                    const qsizetype bytes = 20 + n * 2;
                    cache.insert(key, bytes, bytes);
                    // Thread 0 asks for the key it has just stored, the others for one up to five
                    // further on. No value is a valid answer, since the entry may have been
                    // refused or evicted, so only a value that is present is checked.
                    const std::optional<qsizetype> read = cache.value(QString::number((n + t) % 120));
                    if (read && *read != 20 + ((n + t) % 120) * 2)
                        ++wrongValues;
                }
            });
        }
        // The joins come before any check: a failing QCOMPARE returns at once, and destroying a
        // thread that is still joinable ends the program. The separate calls for count, bytes and
        // keys also agree only when nothing is being stored.
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(wrongValues.load(), 0);
        QVERIFY(cache.count() <= limits.maxCount);
        QVERIFY(cache.bytes() <= limits.maxBytes);
        QCOMPARE(cache.bytes(), sumOfValues(cache));
        QCOMPARE(cache.count(), cache.keys().size());
        // Entries above 200 bytes (keys 91 and up) were never kept.
        for (const QString& key : cache.keys())
            QVERIFY2(key.toInt() <= 90, qPrintable(key));
    }
};

QTEST_GUILESS_MAIN(tst_BoundedCache)
#include "tst_BoundedCache.moc"

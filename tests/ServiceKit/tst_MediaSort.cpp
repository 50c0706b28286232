// Sorting the media bin's items and reading their durations once per file.
#include <ServiceKit/MediaBin/MediaDurations.h>
#include <ServiceKit/MediaBin/MediaSort.h>

#include <QPromise>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using Durations = QHash<QString, double>;

// Both types are columns of the sorts table. The alias also gives the hash a name without a comma,
// which would otherwise split the macro's argument.
Q_DECLARE_METATYPE(MediaSort)
Q_DECLARE_METATYPE(Durations)

namespace {

// A fixed time in UTC keeps the modified dates independent of the clock and time zone of the
// machine.
const QDateTime day(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// "name:size:minutes" items of /m/<name>.mp4, modified that many minutes after nine.
QList<MediaItem> items(const QString& words)
{
    // Parts left out count as 0. "clip10:5:3" becomes /m/clip10.mp4 with 5 bytes, modified at
    // 9:03, and a bare "a" becomes /m/a.mp4 with 0 bytes, modified at 9:00.
    QList<MediaItem> list;
    for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(u':');
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/m/") + parts.at(0) + QStringLiteral(".mp4"));
        list.append(MediaItem{url.toLocalFile(), url, parts.at(0), MediaCue::Kind::video,
                              parts.value(1, QStringLiteral("0")).toLongLong(),
                              day.addSecs(60 * parts.value(2, QStringLiteral("0")).toLongLong())});
    }
    return list;
}

QString names(const QList<MediaItem>& list)
{
    QStringList out;
    for (const MediaItem& item : list)
        out.append(item.name);
    return out.join(u' ');
}

// Builds the item from its bare name, so the key is meant for items written without size or
// minutes.
QString keyOf(const QString& name)
{
    return items(name).first().cacheKey();
}

// A prober whose reads the test finishes by hand, counting them.
struct ManualProber {
    // The promises are shared because QPromise can only be moved, while the hash and the lambda in
    // prober() need something to copy.
    QHash<QString, std::shared_ptr<QPromise<std::optional<double>>>> pending;
    // Counts each call of the prober, including a repeated one for a key that is already pending.
    int reads = 0;

    MediaDurations::Prober prober()
    {
        // Holds a pointer to this object, so the ManualProber has to outlive the MediaDurations
        // using it. The tests declare it first for that reason.
        return [this](const MediaItem& item) {
            ++reads;
            auto promise = std::make_shared<QPromise<std::optional<double>>>();
            promise->start();
            pending.insert(item.cacheKey(), promise);
            return promise->future();
        };
    }
    void land(const QString& key, std::optional<double> seconds)
    {
        // Taking the promise out lets a key be answered once; landing a key that was never asked
        // for, or was already answered, fails the test.
        auto promise = pending.take(key);
        QVERIFY(promise);
        // An empty optional is a result too: it reports a file whose duration could not be read.
        promise->addResult(seconds);
        promise->finish();
    }
};

} // namespace

// The first tests sort hand-written lists; the later ones drive MediaDurations through a
// ManualProber, so the moment each read ends is up to the test.
class tst_MediaSort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sorts_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<MediaSort>("sort");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<Durations>("durations");
        QTest::addColumn<QString>("expected");
        // By size this is autumn 5, clip10 5, clip1 7, Clip2 9; by time Clip2 9:01, autumn 9:02,
        // then clip10 and clip1 both at 9:03.
        const QString mixed = QStringLiteral("clip10:5:3 Clip2:9:1 autumn:5:2 clip1:7:3");
        QTest::newRow("custom keeps the order")
            << mixed << MediaSort::custom << true << Durations() << "clip10 Clip2 autumn clip1";
        // Digits compare as numbers, so 2 comes before 10, and the capital in Clip2 does not lift
        // it out of its place.
        QTest::newRow("names by value, case ignored")
            << mixed << MediaSort::name << false << Durations() << "autumn clip1 Clip2 clip10";
        QTest::newRow("Korean names by value")
            << "찬양10 찬양2 찬양1" << MediaSort::name << false << Durations() << "찬양1 찬양2 찬양10";
        QTest::newRow("names descending")
            << mixed << MediaSort::name << true << Durations() << "clip10 Clip2 clip1 autumn";
        // Descending turns only the sizes around: 9, 7, then the two files of 5 bytes with autumn
        // still ahead of clip10.
        QTest::newRow("equal sizes keep ascending names, both ways")
            << mixed << MediaSort::size << true << Durations() << "Clip2 clip1 autumn clip10";
        QTest::newRow("size ascending") << mixed << MediaSort::size << false << Durations()
                                        << "autumn clip10 clip1 Clip2";
        QTest::newRow("modified, tie by name")
            << mixed << MediaSort::modified << false << Durations() << "Clip2 autumn clip1 clip10";
        // Only b and d have a duration. In both directions c and a follow them, ordered by name.
        const Durations some{{keyOf("b"), 30.0}, {keyOf("d"), 10.0}};
        QTest::newRow("unknown durations last, ascending")
            << "c a b d" << MediaSort::duration << false << some << "d b a c";
        QTest::newRow("unknown durations last, descending")
            << "c a b d" << MediaSort::duration << true << some << "b d a c";
        // Equal keys and names: the incoming position decides, never flipped.
        QTest::newRow("twins keep their incoming order descending")
            << "x:1 x:1 a:1" << MediaSort::size << true << Durations() << "a x x";
    }

    void sorts()
    {
        QFETCH(QString, items);
        QFETCH(MediaSort, sort);
        QFETCH(bool, descending);
        QFETCH(Durations, durations);
        QFETCH(QString, expected);
        // The fetched column hides the helper of the same name inside this function, hence the
        // leading colons.
        QCOMPARE(names(MediaSorting::sorted(sort, ::items(items), descending, durations)), expected);
    }

    void twinsStayInIncomingPositions()
    {
        // Two items with the same name and size but different paths: the
        // incoming order decides in both directions.
        QList<MediaItem> list = items("x:1 x:1");
        list[1].id = QStringLiteral("/other/x.mp4");
        list[1].url = QUrl::fromLocalFile(list[1].id);
        for (const bool descending : {false, true}) {
            const QList<MediaItem> sorted = MediaSorting::sorted(MediaSort::size, list, descending, {});
            // Were descending done by reversing the finished list, /other/x.mp4 would come first
            // in the second round.
            QCOMPARE(sorted.at(0).id, list.at(0).id);
        }
    }

    void storedWords()
    {
        QCOMPARE(MediaSorts::table.fromWord(QStringLiteral("duration")), std::optional(MediaSort::duration));
        // A word outside the table gives no value instead of some default order.
        QCOMPARE(MediaSorts::table.fromWord(QStringLiteral("length")), std::nullopt);
        QCOMPARE(MediaSorts::label(MediaSort::modified), QStringLiteral("수정한 날짜"));
    }

    void aBadgeAndAPrefetchShareOneRead()
    {
        ManualProber probe;
        MediaDurations durations(probe.prober());
        const QList<MediaItem> list = items("a b");
        QObject badge;
        std::optional<double> badgeSeconds;
        bool badgeAnswered = false;
        // Asks for a before the prefetch does, so the prefetch finds that read already running and
        // must join it.
        durations.duration(list.at(0), &badge, [&](std::optional<double> s) {
            badgeSeconds = s;
            badgeAnswered = true;
        });
        bool done = false;
        QSignalSpy revisions(&durations, &MediaDurations::revisionChanged);
        durations.prefetch(list, [&done] { done = true; });
        QCOMPARE(probe.reads, 1); // a is being read for the badge; b waits its turn
        probe.land(keyOf("a"), 12.5);
        // The next read starts only after the first has landed, and the macro lets the event loop
        // run until it has.
        QTRY_COMPARE(probe.reads, 2);
        QVERIFY(badgeAnswered);
        QCOMPARE(badgeSeconds, std::optional(12.5));
        QCOMPARE(revisions.count(), 0); // nothing announced before the batch ends
        probe.land(keyOf("b"), std::nullopt);
        QTRY_VERIFY(done);
        // The batch learned one duration and met one unreadable file, which together make a single
        // revision.
        QCOMPARE(revisions.count(), 1);
        QCOMPARE(durations.revision(), quint64(1));
        QCOMPARE(durations.known().value(keyOf("a")), 12.5);
        QVERIFY(durations.unreadable().contains(keyOf("b")));

        // Everything known or unreadable: no read, no new revision.
        done = false;
        durations.prefetch(list, [&done] { done = true; });
        // Checked without running the event loop: with nothing to read, the callback has to come
        // before prefetch() returns.
        QVERIFY(done);
        QCOMPARE(probe.reads, 2);
        QCOMPARE(durations.revision(), quint64(1));
    }

    void aPrefetchThatLearnsNothingLeavesTheRevision()
    {
        ManualProber probe;
        MediaDurations durations(probe.prober());
        QList<MediaItem> list = items("a");
        MediaItem picture = list.first();
        picture.kind = MediaCue::Kind::image;
        list.prepend(picture);
        bool done = false;
        durations.prefetch(list, [&done] { done = true; });
        QCOMPARE(probe.reads, 1); // the picture is never read
        probe.land(keyOf("a"), std::nullopt);
        QTRY_VERIFY(done);
        // An unreadable file adds no known duration, so nobody has to sort again and the revision
        // stays at 0.
        QCOMPARE(durations.revision(), quint64(0));
    }

    void aModifiedFileIsReadAgain()
    {
        ManualProber probe;
        MediaDurations durations(probe.prober());
        MediaItem item = items("a").first();
        durations.prefetch({item});
        probe.land(item.cacheKey(), std::nullopt);
        QTRY_VERIFY(!durations.isPrefetching());
        durations.prefetch({item});
        // The failed read is remembered, so asking again for the unchanged item starts no second
        // one.
        QCOMPARE(probe.reads, 1);
        // Five seconds are enough to make it count as another file, which drops the remembered
        // failure.
        item.modifiedAt = item.modifiedAt.addSecs(5);
        durations.prefetch({item});
        QCOMPARE(probe.reads, 2);
    }

    void aNewPrefetchStopsTheOldOneBeforeItsNextFile()
    {
        ManualProber probe;
        MediaDurations durations(probe.prober());
        bool firstDone = false;
        // The callback belongs to the batch that gets replaced, so it must never be called.
        durations.prefetch(items("a b c"), [&firstDone] { firstDone = true; });
        durations.prefetch(items("d"));
        // a's read already started and still lands; b and c are never read.
        probe.land(keyOf("a"), 4.0);
        // This needs d's read to be pending already, although the event loop has not run since the
        // second prefetch.
        probe.land(keyOf("d"), 5.0);
        QTRY_VERIFY(!durations.isPrefetching());
        QCOMPARE(probe.reads, 2);
        QVERIFY(!firstDone);
        // The duration of a is kept although its batch was abandoned, and it shares the one
        // revision with d.
        QCOMPARE(durations.known().size(), 2);
        QCOMPARE(durations.revision(), quint64(1));
    }
};

QTEST_GUILESS_MAIN(tst_MediaSort)
#include "tst_MediaSort.moc"

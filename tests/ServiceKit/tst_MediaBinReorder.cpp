// The custom media order: its file, its splice into a whole list, the reorder
// drag with its release grace and the two kinds of drop target.
#include <ServiceKit/MediaBin/MediaBinDrag.h>
#include <ServiceKit/MediaBin/MediaOrderStore.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using Order = std::optional<QStringList>;

// Makes both types known to the meta-object system, so that they can be columns of a data table.
Q_DECLARE_METATYPE(Order)
Q_DECLARE_METATYPE(DropProposal)

namespace {

// Skipping empty parts matters for "": it gives an empty list, not a list with one empty id.
QStringList ids(const QString& spaced)
{
    return spaced.split(u' ', Qt::SkipEmptyParts);
}

// One word serves as id, file path and name, so a result can be read back from the ids alone.
QList<MediaItem> items(const QString& spaced)
{
    QList<MediaItem> list;
    for (const QString& id : ids(spaced))
        list.append(MediaItem{id, QUrl::fromLocalFile(id), id, MediaCue::Kind::video, 0, {}});
    return list;
}

// The reverse of items(), which lets whole lists be compared as one readable string.
QString joined(const QList<MediaItem>& list)
{
    QStringList out;
    for (const MediaItem& item : list)
        out.append(item.id);
    return out.join(u' ');
}

// A missing file and an empty one look alike here; a test that needs the difference asks
// QFile::exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A drag whose clock and button the test moves.
struct DragRig {
    qint64 now = 1000;
    bool buttonDown = true;
    // Both functions read the rig through its address, so a rig has to stay where it was made.
    // Time passes only when a test changes now.
    MediaBinDrag drag{[this] { return buttonDown; }, [this] { return now; }};
};

} // namespace

class tst_MediaBinReorder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void applies_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no stored order") << ""
                                         << "a b c"
                                         << "a b c";
        // The stored order puts c and a in front. Of the incoming "a n2 b c n1" that leaves n2, b
        // and n1, which follow in the order they came.
        QTest::newRow("ranked first, new files after in incoming order") << "c a"
                                                                         << "a n2 b c n1"
                                                                         << "c a n2 b n1";
        QTest::newRow("a repeated id counts at its first place") << "b a b"
                                                                 << "a b"
                                                                 << "b a";
        // "gone" names no incoming item. It adds nothing to the result and does not disturb the
        // ranks of c and b.
        QTest::newRow("stale ids are ignored") << "gone c b"
                                               << "a b c"
                                               << "c b a";
    }

    void applies()
    {
        QFETCH(QString, stored);
        QFETCH(QString, incoming);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        MediaOrderStore store(QUrl::fromLocalFile(dir.filePath("media-order.json")));
        // Without a stored order the call is left out, so the row tests a key that was never set
        // and not one set to an empty list.
        if (!stored.isEmpty())
            store.setOrder(ids(stored), QStringLiteral("store|video"));
        const auto id = [](const MediaItem& item) { return item.id; };
        QCOMPARE(joined(store.apply(items(incoming), QStringLiteral("store|video"), id)), expected);
        // Orders are kept by key: the one stored for video must not touch the images.
        QCOMPARE(joined(store.apply(items(incoming), QStringLiteral("store|image"), id)), incoming);
    }

    void ordersSurviveARestart()
    {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so the store has to create it when it first writes.
        const QUrl file = QUrl::fromLocalFile(dir.filePath("sub/media-order.json"));
        MediaOrderStore store(file);
        QSignalSpy changes(&store, &MediaOrderStore::ordersChanged);
        store.setOrder(ids("/m/b /m/a"), QStringLiteral("store|background"));
        store.setOrder(ids("/f/x"), QStringLiteral("/f|audio"));
        QCOMPARE(changes.count(), 2);
        // Read with no waiting in between, so both orders must be on disk by the time setOrder
        // returns.
        const QByteArray written = contents(file.toLocalFile());
        // The same order again writes nothing and tells no one.
        QFile::remove(file.toLocalFile());
        // The file was removed just before, so any write would bring it back and show in the check
        // below.
        store.setOrder(ids("/m/b /m/a"), QStringLiteral("store|background"));
        QCOMPARE(changes.count(), 2);
        QVERIFY(!QFile::exists(file.toLocalFile()));
        // Puts the saved bytes back for the second store, which has nothing else to load from.
        QFile rewrite(file.toLocalFile());
        QVERIFY(rewrite.open(QIODevice::WriteOnly));
        rewrite.write(written);
        rewrite.close();

        // Reads the file without the store, which fixes its form: one object, with an array of ids
        // under each key. Existing files depend on that form.
        const QJsonObject object = QJsonDocument::fromJson(written).object();
        QCOMPARE(object.value("store|background").toVariant().toStringList(), ids("/m/b /m/a"));
        MediaOrderStore again(file);
        again.load();
        QCOMPARE(again.orders(), store.orders());
    }

    void aDamagedFileIsNeverWrittenOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("media-order.json");
        // Three kinds of damage: the right outline with numbers for ids, valid JSON that is no
        // object, and text that is no JSON at all. All must count as unreadable and not as an
        // empty order.
        for (const QByteArray& damaged :
             {QByteArray("{\"store|video\": [1, 2]}"), QByteArray("[\"a\"]"), QByteArray("{not json")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
            file.close();
            MediaOrderStore store(QUrl::fromLocalFile(path));
            store.load();
            QVERIFY(store.isUnreadable());
            // Orders made after the failed load hold in memory, also over a second failed load.
            store.setOrder(ids("b a"), QStringLiteral("store|video"));
            store.load();
            QCOMPARE(store.orders().value("store|video"), ids("b a"));
            // The order set above has to live in memory without touching the file, so that what
            // the user had can still be recovered from it.
            QCOMPARE(contents(path), damaged);
        }
    }

    void splices_data()
    {
        QTest::addColumn<QString>("subset");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fits");
        // In "a x b c y" the subset's members hold places 0 and 3. These places are filled in the
        // subset's order, c then a, and x, b and y do not move, which gives "c x b a y".
        QTest::newRow("hidden items keep their places") << "c a"
                                                        << "a x b c y"
                                                        << "c x b a y" << true;
        QTest::newRow("whole list") << "c b a"
                                    << "a b c"
                                    << "c b a" << true;
        // There is no place for z, so nothing is moved, not even a.
        QTest::newRow("a member full lacks") << "a z"
                                             << "a b"
                                             << "a b" << false;
        // Two ids cannot fill the three places that a, b and a take up, so the full list stays as
        // it is.
        QTest::newRow("a path held twice") << "a b"
                                           << "a b a"
                                           << "a b a" << false;
    }

    void splices()
    {
        QFETCH(QString, subset);
        QFETCH(QString, full);
        QFETCH(QString, expected);
        QFETCH(bool, fits);
        // The two functions differ in how they answer a subset that does not fit: spliceOrder
        // returns the full list unchanged, splicedOrder returns no value.
        QCOMPARE(spliceOrder(ids(subset), ids(full)), ids(expected));
        QCOMPARE(splicedOrder(ids(subset), ids(full)).has_value(), fits);
    }

    void moves_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        // The index counts in the list without the moved id: taking a out leaves "b c d", and
        // inserting at 2 gives "b c a d".
        QTest::newRow("to the end") << "a" << 2 << "b c a d";
        // Without a the list has three ids, so 9 is cut to 3, behind the last one. In the next row
        // -3 becomes 0.
        QTest::newRow("clamped high") << "a" << 9 << "b c d a";
        QTest::newRow("clamped low") << "d" << -3 << "d a b c";
        QTest::newRow("not in the list") << "z" << 0 << "a b c d";
    }

    void moves()
    {
        QFETCH(QString, id);
        QFETCH(int, index);
        QFETCH(QString, expected);
        QCOMPARE(movingID(id, index, ids("a b c d")), ids(expected));
    }

    void hoverPreviews_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QStringList>("hovers");
        QTest::addColumn<Order>("preview");
        QTest::addColumn<Order>("committed");
        // The dragged id takes the target's index. C is at 2, so a lands behind it when it moves
        // right; in the next row d takes the 1 of b and lands in front of it when it moves left.
        QTest::newRow("A over C") << "a" << QStringList{"c"} << Order(ids("b c a d")) << Order(ids("b c a d"));
        QTest::newRow("D over B") << "d" << QStringList{"b"} << Order(ids("a d b c")) << Order(ids("a d b c"));
        // A preview that equals the starting order is still a preview, but finishing it commits
        // nothing, so a drop in place does not store an order.
        QTest::newRow("over itself") << "b" << QStringList{"b"} << Order(ids("a b c d")) << Order();
        // After c the preview is "b c a d", where b is at 0, so hovering b takes a back to the
        // front. Had the target been looked up in the starting order, index 1 would give "b a c
        // d".
        QTest::newRow("there and back") << "a" << QStringList{"c", "b"} << Order(ids("a b c d")) << Order();
        QTest::newRow("over an id outside the order") << "a" << QStringList{"z"} << Order() << Order();
    }

    void hoverPreviews()
    {
        QFETCH(QString, dragged);
        QFETCH(QStringList, hovers);
        QFETCH(Order, preview);
        QFETCH(Order, committed);
        DragRig rig;
        rig.drag.begin(dragged);
        for (const QString& target : hovers)
            rig.drag.hover(target, ids("a b c d"));
        QCOMPARE(rig.drag.preview(), preview);
        // An id counts as carried once a hover has produced a preview; beginning a drag is not
        // enough.
        QCOMPARE(rig.drag.carriedID().has_value(), preview.has_value());
        // finish hands over the order and ends the drag, so the preview has to be read before it.
        QCOMPARE(rig.drag.finish(), committed);
        QVERIFY(!rig.drag.draggingID());
        QVERIFY(!rig.drag.isWatching());
    }

    void aReleasedDragIsAbandonedAfterTheGrace()
    {
        DragRig rig;
        QSignalSpy abandoned(&rig.drag, &MediaBinDrag::abandoned);
        QVERIFY(!rig.drag.isWatching()); // no timer outside a drag
        rig.drag.begin(QStringLiteral("a"));
        QVERIFY(rig.drag.isWatching());
        rig.drag.hover(QStringLiteral("c"), ids("a b c"));
        rig.drag.poll();
        QVERIFY(!rig.drag.releasedAt());
        rig.buttonDown = false;
        rig.drag.poll();
        // The release is dated by the poll that first sees the button up.
        QCOMPARE(rig.drag.releasedAt(), std::optional<qint64>(1000));
        // The last millisecond of the grace. The drop may be delivered after the button is seen
        // up, so the preview must still be there.
        rig.now += MediaBinDrag::kReleaseGraceMs - 1;
        rig.drag.poll();
        QVERIFY(rig.drag.isActive()); // a drop that follows the release still counts
        QVERIFY(rig.drag.preview());
        rig.now += 1;
        // With the full grace over, the drag is inactive at once, even before a poll has cleaned
        // it up. The poll after it clears the state and sends the signal.
        QVERIFY(!rig.drag.isActive());
        rig.drag.poll();
        QCOMPARE(abandoned.count(), 1);
        QVERIFY(!rig.drag.preview());
        QVERIFY(!rig.drag.draggingID());
        QVERIFY(!rig.drag.isWatching());
    }

    void theEndOfThePlatformDragCountsAsTheRelease()
    {
        // The button cannot be polled during a drag everywhere: the end of
        // QDrag::exec tells the release even while the probe says "down".
        DragRig rig;
        rig.drag.begin(QStringLiteral("a"));
        rig.drag.noteReleased();
        QCOMPARE(rig.drag.releasedAt(), std::optional<qint64>(1000));
        rig.now += MediaBinDrag::kReleaseGraceMs;
        // The rig's button still reads as down, so this poll must keep the noted release and not
        // take it back.
        rig.drag.poll();
        QVERIFY(!rig.drag.draggingID());
    }

    void aNewDragStartsClean()
    {
        DragRig rig;
        rig.drag.begin(QStringLiteral("a"));
        rig.drag.hover(QStringLiteral("c"), ids("a b c"));
        // Begins while the first drag is unfinished. Its preview and original order must go, or b
        // could be dropped into an order made for a.
        rig.drag.begin(QStringLiteral("b"));
        QVERIFY(!rig.drag.preview());
        QVERIFY(rig.drag.original().isEmpty());
        QCOMPARE(rig.drag.draggingID(), std::optional<QString>(QStringLiteral("b")));
    }

    void cellDelegate_data()
    {
        QTest::addColumn<bool>("reordering");
        QTest::addColumn<DropProposal>("proposal");
        QTest::addColumn<bool>("targeted");
        QTest::addColumn<Order>("committed");
        QTest::addColumn<int>("imports");
        // Entering b with a in hand moves a to index 1 of "a b c", which gives "b a c". The cell
        // is not highlighted, because the moved item already shows the place.
        QTest::newRow("a drag of the bin's own item")
            << true << DropProposal::move << false << Order(ids("b a c")) << 0;
        QTest::newRow("files from outside") << false << DropProposal::copy << true << Order() << 1;
    }

    void cellDelegate()
    {
        QFETCH(bool, reordering);
        QFETCH(DropProposal, proposal);
        QFETCH(bool, targeted);
        QFETCH(Order, committed);
        QFETCH(int, imports);
        DragRig rig;
        if (reordering)
            rig.drag.begin(QStringLiteral("a"));
        // Starts without a value because a reorder may leave it uncalled on entry; value_or covers
        // that. After the drop it must hold false in both rows.
        std::optional<bool> highlight;
        Order commit;
        int imported = 0;
        // The delegate points to the rig's drag and its functions write to the variables above, so
        // all of these have to outlive it.
        const MediaCellDropDelegate cell{QStringLiteral("b"),
                                         &rig.drag,
                                         ids("a b c"),
                                         [&highlight](bool on) { highlight = on; },
                                         [&commit](const QStringList& order) { commit = order; },
                                         [&imported] { ++imported; }};
        QVERIFY(cell.validateDrop(true));
        QVERIFY(!cell.validateDrop(false));
        // Entering is what makes the preview in a reorder. Without it the drop below would have no
        // new order to commit.
        cell.dropEntered();
        QCOMPARE(highlight.value_or(false), targeted);
        QCOMPARE(cell.dropUpdated(), proposal);
        QVERIFY(cell.performDrop());
        QCOMPARE(highlight, std::optional(false));
        QCOMPARE(commit, committed);
        QCOMPARE(imported, imports);
    }

    void areaDelegates_data()
    {
        QTest::addColumn<bool>("withCommit");
        QTest::addColumn<bool>("reordering");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<DropProposal>("proposal");
        QTest::addColumn<bool>("performed");
        QTest::addColumn<int>("imports");
        QTest::newRow("scroll area, reorder") << true << true << true << DropProposal::move << true << 0;
        QTest::newRow("scroll area, files") << true << false << true << DropProposal::copy << true << 1;
        // An area without a commit function has nowhere to put a new order. It refuses the
        // reorder, while files from outside are still imported, as the next row shows.
        QTest::newRow("column, reorder refused") << false << true << false << DropProposal::forbidden << false << 0;
        QTest::newRow("column, files") << false << false << true << DropProposal::copy << true << 1;
    }

    void areaDelegates()
    {
        QFETCH(bool, withCommit);
        QFETCH(bool, reordering);
        QFETCH(bool, valid);
        QFETCH(DropProposal, proposal);
        QFETCH(bool, performed);
        QFETCH(int, imports);
        DragRig rig;
        if (reordering) {
            rig.drag.begin(QStringLiteral("a"));
            // Leaves the preview "b a", so that the drop on the area has an order to commit.
            rig.drag.hover(QStringLiteral("b"), ids("a b"));
        }
        int commits = 0;
        int imported = 0;
        // The second member is the commit function; it starts empty and is filled in for the
        // scroll area rows.
        MediaBinDropDelegate area{&rig.drag, nullptr, [](bool) {}, [&imported] { ++imported; }};
        if (withCommit)
            area.commit = [&commits](const QStringList&) { ++commits; };
        QCOMPARE(area.validateDrop(true), valid);
        QVERIFY(!area.validateDrop(false));
        QCOMPARE(area.dropUpdated(), proposal);
        QCOMPARE(area.performDrop(), performed);
        // A commit needs both a reorder and an area that accepts it. A drop of files must not
        // store an order.
        QCOMPARE(commits, withCommit && reordering ? 1 : 0);
        QCOMPARE(imported, imports);
        // A refused reorder drop leaves the drag to its grace.
        QCOMPARE(rig.drag.draggingID().has_value(), reordering && !withCommit);
    }
};

QTEST_GUILESS_MAIN(tst_MediaBinReorder)
#include "tst_MediaBinReorder.moc"

// The group kind store: first start, bad files kept aside at the first save,
// and the edit rules with their refusals.
#include <Platform/Storage/FileIO.h>
#include <ServiceKit/Templates/GroupPresetStore.h>
#include <SongKit/Model/GroupPalette.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using Kind = GroupPresetStore::EditError::Kind;

// Runs the group preset store against real files: loading, setting an unreadable file aside, and
// the edits with their refusals. The first-start test uses the store's default location; the
// others work in a temporary directory that init() empties before each function and data row. The
// edit tests begin with saved(), which writes a list and reads it back, then apply an edit. The
// tables in edits() and move() also load a second store from the same path, so memory and disk
// must agree. Refusals are thrown, and refusal() turns them into an optional kind, which this
// declaration makes usable as a test data column.
Q_DECLARE_METATYPE(std::optional<GroupPresetStore::EditError::Kind>)

namespace {

QByteArray fileBytes(const QString& path)
{
    // A file that can't be opened gives the same empty array as an empty file, so comparing the
    // result with non-empty bytes also proves that the file exists.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesOf(const QList<GroupPreset>& presets)
{
    QStringList names;
    for (const GroupPreset& p : presets)
        names << p.name;
    return names;
}

// Builds presets from a comma list, so "A,B" gives two. They all share grey, which
// unchangedEditsWriteNothing() relies on when it recolours a kind to grey and expects no change.
// Empty parts are kept by split(), so a doubled comma would make a kind without a name.
QList<GroupPreset> kinds(const QString& layout)
{
    QList<GroupPreset> presets;
    for (const QString& name : layout.split(QLatin1Char(',')))
        presets.append(GroupPreset{name, GroupPalette::grey});
    return presets;
}

} // namespace

class tst_GroupPresetStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("group-presets.json")); }
    // Spelled out by hand rather than asked of the store, so a change in how the store names a
    // set-aside file fails the tests.
    QString asidePath() const { return m_dir.filePath(QStringLiteral("group-presets.unreadable.json")); }

    // The load after the save matters: the returned store holds what came back from disk, and its
    // file exists before the edit under test begins.
    std::unique_ptr<GroupPresetStore> saved(const QList<GroupPreset>& presets)
    {
        auto store = std::make_unique<GroupPresetStore>(presets, path());
        store->save();
        store->load();
        return store;
    }

    // Runs the edit and answers the kind of its refusal, none when it ran.
    static std::optional<Kind> refusal(const std::function<void()>& edit)
    {
        // Only EditError counts as a refusal. Any other exception passes through and fails the
        // test instead of being taken for an answer.
        try {
            edit();
        } catch (const GroupPresetStore::EditError& error) {
            return error.kind();
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void init()
    {
        // One test object serves all cases, so m_dir is shared. removeRecursively() deletes the
        // directory itself too, and without the mkpath() that follows the next write would have no
        // place to go.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void firstStartWritesTheBuiltIns()
    {
        // Built without a path, so it uses the default location. The test holds only if no other
        // preset list is stored there beforehand.
        GroupPresetStore store;
        store.load();
        QVERIFY(store.filePath().endsWith(QStringLiteral("/Vesperon/group-presets.json")));
        QCOMPARE(store.presets(), GroupPreset::standard());
        QVERIFY(!store.isUnreadable());
        // Starts with a list of its own, so that finding the standard kinds after load() can't be
        // a leftover of the constructor.
        GroupPresetStore again(kinds(QStringLiteral("X")));
        again.load();
        QCOMPARE(again.presets(), GroupPreset::standard());
    }

    void badFilesAreSetAsideAtTheFirstEdit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A well-formed but empty list counts as unreadable, in line with the rule in
        // theLastKindStays() that a store keeps at least one kind.
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("not JSON") << QByteArray("garbage");
        QTest::newRow("colour of the wrong type") << QByteArray(R"([{"name":"A","color":"red"}])");
        QTest::newRow("a kind without a name") << QByteArray(R"([{"color":{"red":0,"green":0,"blue":0,"alpha":1}}])");
    }
    void badFilesAreSetAsideAtTheFirstEdit()
    {
        QFETCH(QByteArray, bytes);
        FileIO::writeAtomically(path(), bytes);
        GroupPresetStore store(kinds(QStringLiteral("X")), path());
        store.load();
        // The fallback is the standard set, not the X handed to the constructor.
        QCOMPARE(store.presets(), GroupPreset::standard());
        QVERIFY(store.isUnreadable());
        // Loading must leave the bad file as it is. Until an edit saves, the user's bytes are
        // still under the original name.
        QCOMPARE(fileBytes(path()), bytes);

        // The edit saves, and that save first moves the bad file aside and then writes the new
        // list. The flag must drop afterwards, or the next save would treat the good file as a bad
        // one.
        store.add(QStringLiteral("새 그룹"), GroupPalette::sky);
        QVERIFY(!store.isUnreadable());
        QCOMPARE(fileBytes(asidePath()), bytes);
        GroupPresetStore again(kinds(QStringLiteral("X")), path());
        again.load();
        QCOMPARE(again.presets(), store.presets());
    }

    void aTakenAsideNameGetsACounterAndAFailedMoveWritesNothing()
    {
        // The two files get different contents, so the checks below can tell which one ended up
        // under which name.
        FileIO::writeAtomically(asidePath(), "older");
        FileIO::writeAtomically(path(), "[{");
        GroupPresetStore store(GroupPreset::standard(), path());
        store.load();
        // Pink has to differ from the first standard colour, since an edit that changes nothing
        // doesn't save and so wouldn't move the file.
        store.recolor(0, GroupPalette::pink);
        QCOMPARE(fileBytes(asidePath()), QByteArray("older"));
        QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("group-presets.unreadable 2.json"))), QByteArray("[{"));

        // Its aside name would be too long for the file system: the move fails.
        const QString longPath = m_dir.filePath(QString(240, QLatin1Char('g')) + QStringLiteral(".json"));
        // The name has 240 + 5 = 245 characters, which fits the usual limit of 255 bytes.
        // Inserting ".unreadable" adds 11 and gives 256, one too many.
        FileIO::writeAtomically(longPath, "[{");
        GroupPresetStore stuck(GroupPreset::standard(), longPath);
        stuck.load();
        // The edit isn't wrapped in refusal(): a save that can't move the old file aside must not
        // throw here, yet it must not overwrite that file either.
        stuck.remove(0);
        QCOMPARE(fileBytes(longPath), QByteArray("[{"));
        QVERIFY(stuck.isUnreadable());
    }

    void edits_data()
    {
        QTest::addColumn<QString>("operation");
        // Adding ignores the index, removing and recolouring ignore the text. Both columns are
        // filled in all rows because a test data row needs a value for each column.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Kind>>("refused");
        QTest::addColumn<QString>("after");
        // Typed as the optional, because QTest rejects a value whose type differs from its column.
        // The refused rows wrap their kind in std::optional for the same reason.
        const std::optional<Kind> none;
        QTest::newRow("add trimmed") << "add" << 0 << " D " << none << "A,B,C,D";
        QTest::newRow("add spaces only") << "add" << 0 << "   " << std::optional(Kind::emptyName) << "A,B,C";
        QTest::newRow("add another's name in lower case")
            << "add" << 0 << "b" << std::optional(Kind::duplicateName) << "A,B,C";
        QTest::newRow("rename trimmed") << "rename" << 1 << "\tX\n" << none << "A,X,C";
        // Names are compared without regard to case, but a kind isn't compared with itself: row 1
        // is B and may become b, while the next row, renaming it to a, collides with A.
        QTest::newRow("rename to its own name in other letters") << "rename" << 1 << "b" << none << "A,b,C";
        QTest::newRow("rename to another's name")
            << "rename" << 1 << "a" << std::optional(Kind::duplicateName) << "A,B,C";
        QTest::newRow("rename to nothing") << "rename" << 1 << "" << std::optional(Kind::emptyName) << "A,B,C";
        // Three kinds have rows 0 to 2, so 3 is the first one outside. A bad row is ignored
        // without an exception, unlike a bad name, which is refused.
        QTest::newRow("rename out of range") << "rename" << 3 << "Z" << none << "A,B,C";
        QTest::newRow("remove") << "remove" << 1 << "" << none << "A,C";
        QTest::newRow("remove out of range") << "remove" << -1 << "" << none << "A,B,C";
        QTest::newRow("recolor out of range") << "recolor" << 5 << "" << none << "A,B,C";
    }
    void edits()
    {
        QFETCH(QString, operation);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(std::optional<Kind>, refused);
        QFETCH(QString, after);
        const auto store = saved(kinds(QStringLiteral("A,B,C")));
        const QByteArray before = fileBytes(path());
        const std::optional<Kind> result = refusal([&] {
            if (operation == QLatin1String("add"))
                store->add(text, GroupPalette::teal);
            else if (operation == QLatin1String("rename"))
                store->rename(index, text);
            else if (operation == QLatin1String("remove"))
                store->remove(index);
            else
                store->recolor(index, GroupPalette::teal);
        });
        QCOMPARE(result, refused);
        QCOMPARE(namesOf(store->presets()).join(QLatin1Char(',')), after);
        // Refused and ignored edits must leave the file byte for byte as it was. For the recolour
        // row this is the check that counts, since the names wouldn't show a changed colour.
        if (after == QLatin1String("A,B,C"))
            QCOMPARE(fileBytes(path()), before);
        // Given the standard set, so equality with the edited store can only come from the file.
        GroupPresetStore again(GroupPreset::standard(), path());
        again.load();
        QCOMPARE(again.presets(), store->presets());
    }

    void theLastKindStays()
    {
        const auto store = saved(kinds(QStringLiteral("A,B")));
        store->remove(0);
        QCOMPARE(namesOf(store->presets()), QStringList{QStringLiteral("B")});
        QCOMPARE(refusal([&] { store->remove(0); }), std::optional(Kind::lastOne));
        QCOMPARE(namesOf(store->presets()), QStringList{QStringLiteral("B")});
    }

    void unchangedEditsWriteNothing()
    {
        const auto store = saved(kinds(QStringLiteral("A,B,C")));
        // With the file gone, any save would bring it back, so its absence below shows that
        // nothing was written.
        QFile::remove(path());
        QSignalSpy changes(store.get(), &GroupPresetStore::presetsChanged);
        store->rename(0, QStringLiteral("A"));
        store->recolor(0, GroupPalette::grey);
        // Targets are gaps between rows. Gaps 1 and 2 lie directly before and after row 1, so both
        // moves leave the order alone and must neither signal nor save.
        store->move({1}, 1);
        store->move({1}, 2);
        QCOMPARE(changes.size(), 0);
        QVERIFY(!QFile::exists(path()));
        // The counter-check: a real change does recreate the file, so the absence checked above
        // means something.
        store->recolor(0, GroupPalette::red);
        QCOMPARE(store->presets()[0].color, GroupPalette::red);
        QVERIFY(QFile::exists(path()));
    }

    void move_data()
    {
        QTest::addColumn<QList<int>>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("after");
        // The target gap is counted before the moved rows are taken out. Taking A from A,B,C,D
        // leaves B,C,D, and gap 3 becomes 3 - 1 = 2, which puts A before D.
        QTest::newRow("first to before the last") << QList<int>{0} << 3 << "B,C,A,D";
        QTest::newRow("last to the top") << QList<int>{3} << 0 << "D,A,B,C";
        // Taking rows 0 and 2 leaves B,D. Both lay before gap 4, so the insertion point is 4 - 2 =
        // 2, and A and C keep their order.
        QTest::newRow("two to the end") << QList<int>{0, 2} << 4 << "B,D,A,C";
        QTest::newRow("gap past the end") << QList<int>{1} << 9 << "A,C,D,B";
        // Rows 7 and -1 are dropped before the shift is worked out. Only row 0 counts, so gap 2
        // becomes 1 and A lands after B.
        QTest::newRow("rows out of range ignored") << QList<int>{7, 0, -1} << 2 << "B,A,C,D";
        QTest::newRow("only rows out of range") << QList<int>{4} << 0 << "A,B,C,D";
    }
    void move()
    {
        QFETCH(QList<int>, from);
        QFETCH(int, to);
        QFETCH(QString, after);
        const auto store = saved(kinds(QStringLiteral("A,B,C,D")));
        store->move(from, to);
        QCOMPARE(namesOf(store->presets()).join(QLatin1Char(',')), after);
        GroupPresetStore again(GroupPreset::standard(), path());
        again.load();
        QCOMPARE(again.presets(), store->presets());
    }
};

QTEST_GUILESS_MAIN(tst_GroupPresetStore)
#include "tst_GroupPresetStore.moc"

// The template store: first start, files it cannot use and the file kept
// aside, the older size form, the active id in the settings, and the edits.
#include <Platform/Storage/FileIO.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Templates/TemplateStore.h>

#include <Support/SettingsSandbox.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using Problem = TemplateStore::RenameProblem;

// Runs a real template store against a JSON file in a temporary directory and against sandboxed
// settings. Most tests put bytes on disk first, load a store, make one edit, and then compare the
// list in memory with the raw file or with a second store loaded from the same path. The settings
// and the directory are emptied before each run, so no test may count on what another left. Where
// a test has to show that nothing was written, it deletes the file after loading and checks that
// it stays away.
Q_DECLARE_METATYPE(std::optional<TemplateStore::RenameProblem>)

namespace {

// Tests read this key through QSettings directly, so they see the stored text and not the store's
// own reading of it.
const QString kActive = QStringLiteral("activeTemplateID");

// A file that is missing or cannot be opened gives the same empty array as an empty file, so a
// comparison with non-empty bytes also proves that the file exists.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each template writes itself, so the bytes have the form the store reads back, ids included.
QByteArray templateFile(const QList<TextTemplate>& templates)
{
    JsonWriter out;
    out.beginArray();
    for (const TextTemplate& t : templates)
        t.write(out);
    out.endArray();
    return out.take();
}

// Leaves ids and styles out, for comparisons where only the names and their order count.
QStringList namesOf(const QList<TextTemplate>& templates)
{
    QStringList names;
    for (const TextTemplate& t : templates)
        names << t.name;
    return names;
}

// Tests that store two of these pick one by id, so they rely on empty() giving each template an id
// of its own.
TextTemplate styled(const QString& name, double size)
{
    TextTemplate t = TextTemplate::empty(name);
    t.fontSize = size;
    return t;
}

// The order matters: the first-start test checks the styles by index, 0 to 2, after comparing this
// list.
const QStringList kBuiltInNames{QStringLiteral("크게 (예배당)"), QStringLiteral("외곽선 (밝은 배경용)"),
                                QStringLiteral("방송 자막")};

} // namespace

class tst_TemplateStore : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

    // The aside files are looked for in this directory too, so clearing it removes them along with
    // the template file.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("templates.json")); }

    // A store on `templates` written to its file and loaded.
    std::unique_ptr<TemplateStore> storeWith(const QList<TextTemplate>& templates)
    {
        // The file has to be there before load(), or the store would start with the built-ins.
        // Once loaded, the list lives in memory, so a test may delete the file and go on using the
        // store.
        FileIO::writeAtomically(path(), templateFile(templates));
        auto store = std::make_unique<TemplateStore>(path());
        store->load();
        return store;
    }

private Q_SLOTS:
    // Runs once before all tests. A QSettings made without arguments finds its storage by these
    // two names, so they must be set before the first one is used.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("TemplateStore"));
    }

    // Qt Test calls this before each test function and again for each data row.
    // removeRecursively() deletes the directory itself as well, so it has to be made again before
    // a test can write into it.
    void init()
    {
        m_settings.reset();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void activeIDIsStoredAndRemovedForNone()
    {
        const TextTemplate kept = styled(QStringLiteral("보존"), 70);
        FileIO::writeAtomically(path(), templateFile({kept}));
        const QUuid id = kept.id;
        {
            // This store is never loaded, so its list is empty: setActiveID() takes an id without
            // checking that a template has it.
            TemplateStore store(path());
            QSignalSpy changes(&store, &TemplateStore::activeIDChanged);
            store.setActiveID(id);
            store.setActiveID(id);
            // The second call passes the id already set and must not signal again, so the count
            // stays at 1.
            QCOMPARE(changes.size(), 1);
            Settings::flush();
            QCOMPARE(QUuid(QSettings().value(kActive).toString()), id);
            // QUuid parses upper and lower case alike, with or without braces, so the comparison
            // above would accept several spellings. This one pins the stored text: upper case, no
            // braces.
            QCOMPARE(QSettings().value(kActive).toString(), id.toString(QUuid::WithoutBraces).toUpper());
        }
        TemplateStore reopened(path());
        reopened.load();
        QCOMPARE(reopened.activeID(), std::optional<QUuid>(id));
        QCOMPARE(reopened.active(), std::optional<TextTemplate>(kept));
        reopened.setActiveID(std::nullopt);
        Settings::flush();
        // No active template means no key at all, not a key with an empty value. The store loaded
        // next must then come up without an active id.
        QVERIFY(!QSettings().contains(kActive));
        TemplateStore empty(path());
        empty.load();
        QCOMPARE(empty.activeID(), std::optional<QUuid>());
    }

    void firstStartWritesTheBuiltIns()
    {
        TemplateStore store;
        // Constructing the store reads nothing; the list stays empty until load().
        QVERIFY(store.templates().isEmpty());
        store.load();
        QVERIFY(store.filePath().endsWith(QStringLiteral("/Vesperon/templates.json")));
        QCOMPARE(namesOf(store.templates()), kBuiltInNames);
        QCOMPARE(store.activeID(), std::nullopt);
        QVERIFY(!QSettings().contains(kActive));

        const TextTemplate& large = store.templates()[0];
        QCOMPARE(large.fontSize, std::optional<double>(100));
        QCOMPARE(large.verticalAlignment, std::optional<VerticalAlignment>(VerticalAlignment::middle));
        QCOMPARE(large.shadow, (std::optional<TextTemplate::ShadowStyle>({true, 30, RVColor::black, 2, -2})));
        QCOMPARE(large.stroke, std::nullopt);
        const TextTemplate& outlined = store.templates()[1];
        // Unset and switched off are different results. This template has no font size at all,
        // while its shadow is set with false as its first member, so a nullopt shadow would fail
        // the next check.
        QCOMPARE(outlined.fontSize, std::nullopt);
        QCOMPARE(outlined.shadow, (std::optional<TextTemplate::ShadowStyle>({false, 24, RVColor::black, 2, -2})));
        QCOMPARE(outlined.stroke, (std::optional<TextTemplate::StrokeStyle>({true, 4, RVColor::black})));
        const TextTemplate& broadcast = store.templates()[2];
        QCOMPARE(broadcast.fontSize, std::optional<double>(64));
        QCOMPARE(broadcast.verticalAlignment, std::optional<VerticalAlignment>(VerticalAlignment::bottom));
        QCOMPARE(broadcast.shadow, (std::optional<TextTemplate::ShadowStyle>({true, 16, RVColor::black, 1, -1})));
        for (const TextTemplate& t : store.templates()) {
            QCOMPARE(t.textColor, std::optional<RVColor>(RVColor{1, 1, 1, 1}));
            QCOMPARE(t.alignment, std::optional<TextTemplate::Alignment>(TextTemplate::Alignment::center));
            // Members a built-in does not set must stay nullopt; a default value written in their
            // place would fail here.
            QVERIFY(!t.fontName && !t.fontSizeScale && !t.lineSpacing && !t.lineSpacingScale && !t.allCaps && !t.box);
        }
        // What was written reads back as the same list, ids included.
        TemplateStore again;
        again.load();
        QCOMPARE(again.templates(), store.templates());
    }

    // keptAside tells the two outcomes apart: a valid but empty list may be replaced at once,
    // while content that cannot be read must survive.
    void filesThatGiveNoTemplates_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("empty list: replaced") << QByteArray("[]") << false;
        QTest::newRow("not JSON") << QByteArray("garbage") << true;
        QTest::newRow("an object") << QByteArray("{}") << true;
        QByteArray wrongType = templateFile({styled(QStringLiteral("가"), 80)});
        // Turns the number 80 into the string "80". The search text must match the writer's output
        // exactly, without a space after the colon; otherwise the file stays valid, loads its one
        // template and the row fails. One bad member makes the whole file unusable.
        wrongType.replace("\"fontSize\":80", "\"fontSize\":\"80\"");
        QTest::newRow("a member of the wrong type") << wrongType << true;
    }
    void filesThatGiveNoTemplates()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, keptAside);
        FileIO::writeAtomically(path(), bytes);
        TemplateStore store(path());
        store.load();
        QCOMPARE(namesOf(store.templates()), kBuiltInNames);
        QCOMPARE(store.isUnreadable(), keptAside);
        if (!keptAside) {
            // Here load() has already written the built-ins, so a second store finds the same list
            // without any edit in between.
            TemplateStore again(path());
            again.load();
            QCOMPARE(again.templates(), store.templates());
            return;
        }
        // Loading alone leaves the unreadable file as it was, though the list already shows the
        // built-ins.
        QCOMPARE(fileBytes(path()), bytes);
        // The first edit moves the file aside, then writes the list.
        store.rename(store.templates()[0].id, QStringLiteral("바뀜"));
        QVERIFY(!store.isUnreadable());
        QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("templates.unreadable.json"))), bytes);
        TemplateStore again(path());
        again.load();
        QCOMPARE(again.templates(), store.templates());
    }

    // The plain aside name is taken by an earlier file, which must not be lost, so the new one
    // gets " 2" before its extension. save() moves the file aside as an edit does.
    void aTakenAsideNameGetsACounter()
    {
        FileIO::writeAtomically(m_dir.filePath(QStringLiteral("templates.unreadable.json")), "older");
        FileIO::writeAtomically(path(), "[{");
        TemplateStore store(path());
        store.load();
        store.save();
        QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("templates.unreadable.json"))), QByteArray("older"));
        QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("templates.unreadable 2.json"))), QByteArray("[{"));
        QCOMPARE(namesOf(TemplateStore::builtIns()), namesOf(store.templates()));
    }

    void aBadFileThatCannotBeMovedIsNotWrittenOver()
    {
        // A name so long that its aside name is too long for the file system: the move fails.
        const QString longPath = m_dir.filePath(QString(240, QLatin1Char('t')) + QStringLiteral(".json"));
        FileIO::writeAtomically(longPath, "[{");
        TemplateStore store(longPath);
        store.load();
        // 240 letters plus ".unreadable.json" make 256 characters, one more than the usual limit
        // of 255, while the file's own name has 245 and can be created.
        store.add(TextTemplate::empty(QStringLiteral("새")));
        QCOMPARE(fileBytes(longPath), QByteArray("[{"));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QFileInfo(longPath).fileName()});
        QVERIFY(store.isUnreadable());
        // The edit still counts in memory, three built-ins plus the added one, and the store goes
        // on reporting the file as unreadable.
        QCOMPARE(store.templates().size(), 4);
    }

    // A scale without a size becomes a size of 60 times the scale: 1.25 gives 75, and the scale is
    // cleared. A template that has both, 80 and 2 here, keeps both. Loading does not write the
    // result back.
    void theOlderSizeFormIsMigratedInMemoryOnly()
    {
        const QByteArray old =
            R"([{"fontSizeScale":1.25,"id":"6D1C1A2E-7F53-4C1B-9C43-2B5E5D8C1F00","name":"옛"},)"
            R"({"fontSize":80,"fontSizeScale":2,"id":"6D1C1A2E-7F53-4C1B-9C43-2B5E5D8C1F01","name":"둘"}])";
        FileIO::writeAtomically(path(), old);
        TemplateStore store(path());
        store.load();
        QCOMPARE(store.templates().size(), 2);
        QCOMPARE(store.templates()[0].fontSize, std::optional<double>(75));
        QCOMPARE(store.templates()[0].fontSizeScale, std::nullopt);
        QCOMPARE(store.templates()[1].fontSize, std::optional<double>(80));
        QCOMPARE(store.templates()[1].fontSizeScale, std::optional<double>(2));
        QCOMPARE(fileBytes(path()), old);
    }

    void aStoredActiveIDThatNamesNothingStaysInTheSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not an id") << QStringLiteral("kein-uuid");
        QTest::newRow("a template no longer there") << QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    void aStoredActiveIDThatNamesNothingStaysInTheSettings()
    {
        QFETCH(QString, stored);
        // Has to be stored before storeWith() loads, since the test is about what load() makes of
        // it: no active template, but the text is left in place.
        QSettings().setValue(kActive, stored);
        const auto store = storeWith({styled(QStringLiteral("가"), 80)});
        QCOMPARE(store->activeID(), std::nullopt);
        QCOMPARE(store->active(), std::nullopt);
        QCOMPARE(QSettings().value(kActive).toString(), stored);
    }

    // An empty problem means the name was accepted. The last column is the first template's name
    // afterwards, which for a refused name is the old one.
    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<Problem>>("problem");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed") << QStringLiteral("  새 이름 \n") << std::optional<Problem>()
                                 << QStringLiteral("새 이름");
        QTest::newRow("spaces only") << QStringLiteral("   ") << std::optional<Problem>(Problem::emptyName)
                                     << QStringLiteral("첫째 Alpha");
        QTest::newRow("another's name in upper case")
            << QStringLiteral("SECOND") << std::optional<Problem>(Problem::duplicateName)
            << QStringLiteral("첫째 Alpha");
        // The comparison ignores case but leaves out the template being renamed, so a change of
        // case alone is no duplicate.
        QTest::newRow("its own name in other letters")
            << QStringLiteral("첫째 ALPHA") << std::optional<Problem>() << QStringLiteral("첫째 ALPHA");
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<Problem>, problem);
        QFETCH(QString, stored);
        const auto store = storeWith({styled(QStringLiteral("첫째 Alpha"), 80), styled(QStringLiteral("second"), 60)});
        const QByteArray before = fileBytes(path());
        QCOMPARE(store->rename(store->templates()[0].id, typed), problem);
        QCOMPARE(store->templates()[0].name, stored);
        QCOMPARE(store->templates()[1].name, QStringLiteral("second"));
        if (problem)
            QCOMPARE(fileBytes(path()), before);
        // Holds for both outcomes: after an accepted name the file has the new list, after a
        // refused one file and memory are both unchanged.
        TemplateStore again(path());
        again.load();
        QCOMPARE(again.templates(), store->templates());
    }

    void renameToTheSameNameOrOfNothingWritesNothing()
    {
        const auto store = storeWith({styled(QStringLiteral("가"), 80)});
        QFile::remove(path());
        QCOMPARE(store->rename(store->templates()[0].id, QStringLiteral("가")), std::nullopt);
        // An id that names nothing gives nullopt, the same answer as success, so a caller cannot
        // tell the two apart by the result.
        QCOMPARE(store->rename(QUuid::createUuid(), QStringLiteral("나")), std::nullopt);
        QVERIFY(!QFile::exists(path()));
    }

    void addMakesTheNewTemplateActive()
    {
        const auto store = storeWith({styled(QStringLiteral("가"), 80)});
        store->setActiveID(store->templates()[0].id);
        // The name is already in the list. add() takes it all the same, while rename() would
        // answer duplicateName.
        const TextTemplate added = TextTemplate::empty(QStringLiteral("가"));
        store->add(added);
        QCOMPARE(store->templates().size(), 2);
        QCOMPARE(store->activeID(), std::optional<QUuid>(added.id));
        Settings::flush();
        QCOMPARE(QSettings().value(kActive).toString(), added.id.toString(QUuid::WithoutBraces).toUpper());
        TemplateStore again(path());
        again.load();
        QCOMPARE(again.templates(), store->templates());
    }

    void deleteTheActiveOneClearsTheKey()
    {
        const auto store = storeWith({styled(QStringLiteral("가"), 80), styled(QStringLiteral("나"), 60)});
        const QUuid first = store->templates()[0].id;
        store->setActiveID(first);
        store->deleteID(first);
        QCOMPARE(namesOf(store->templates()), QStringList{QStringLiteral("나")});
        QCOMPARE(store->activeID(), std::nullopt);
        Settings::flush();
        QVERIFY(!QSettings().contains(kActive));
        const QByteArray after = fileBytes(path());
        // An id that names nothing still rewrites the file, with the same content.
        QFile::remove(path());
        store->deleteID(QUuid::createUuid());
        QCOMPARE(fileBytes(path()), after);
    }

    void overwriteKeepsIdAndNameAndWritesOnlyChanges()
    {
        const auto store = storeWith({styled(QStringLiteral("가"), 80), styled(QStringLiteral("나"), 60)});
        // Copies, not references, because overwrite() changes the list they come from.
        const TextTemplate target = store->templates()[1];
        TextTemplate source = store->templates()[0];
        source.allCaps = true;
        store->overwrite(target.id, source);
        const TextTemplate result = store->templates()[1];
        QCOMPARE(result.id, target.id);
        QCOMPARE(result.name, QStringLiteral("나"));
        QCOMPARE(result.fontSize, std::optional<double>(80));
        QCOMPARE(result.allCaps, std::optional<bool>(true));
        QFile::remove(path());
        // The target already equals the source apart from id and name, so this call changes
        // nothing and must not bring the file back.
        store->overwrite(target.id, source);
        QVERIFY(!QFile::exists(path()));
    }

    void updateReplacesOnlyAStoredTemplate()
    {
        const auto store = storeWith({styled(QStringLiteral("가"), 80)});
        TextTemplate draft = store->templates()[0];
        // update() accepts the empty name that rename() refuses. It finds the template by id and
        // returns false, adding nothing, when the id is not in the list.
        draft.name = QStringLiteral("");
        draft.fontSize = 120;
        QVERIFY(store->update(draft));
        QCOMPARE(store->templates()[0], draft);
        QVERIFY(!store->update(TextTemplate::empty(QStringLiteral("없음"))));
        QCOMPARE(store->templates(), QList<TextTemplate>{draft});
    }

    void settingTheListNotifiesOnlyChangesAndNeverSaves()
    {
        const auto store = storeWith({styled(QStringLiteral("가"), 80)});
        QFile::remove(path());
        QSignalSpy changes(store.get(), &TemplateStore::templatesChanged);
        // Setting an equal list is no change and sends no signal.
        store->setTemplates(store->templates());
        QCOMPARE(changes.size(), 0);
        store->setTemplates({});
        QCOMPARE(changes.size(), 1);
        QVERIFY(!QFile::exists(path()));
    }
};

// Makes a main() with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_TemplateStore)
#include "tst_TemplateStore.moc"

// The stage layout store: first start, files it cannot use, repaired choices,
// and the edits that save.
#include <Platform/Storage/FileIO.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Stage/StageLayoutStore.h>

#include <Support/SettingsSandbox.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using Uses = StageLayoutStore::UsesSettings;

namespace {

// Both keys are spelled out here and not taken from the store. A key renamed there would lose the
// choices already saved, and these tests would then fail.
const QString kSelected = QStringLiteral("stageLayoutSelectedID");
const QString kPicture = QStringLiteral("stageLayoutPictureSelectedID");

// The settings file as the next start reads it, with every choice written.
QVariant stored(const QString& key)
{
    Settings::flush();
    return QSettings().value(key);
}

// Flushed first as in stored(), so that a missing key means it was removed or never set, not that
// its write is still waiting.
bool isStored(const QString& key)
{
    Settings::flush();
    return QSettings().contains(key);
}

QStringList namesOf(const QList<StageLayout>& layouts)
{
    QStringList names;
    for (const StageLayout& l : layouts)
        names << l.name;
    return names;
}

// The form in which the store writes ids: upper case and no braces. The tests compare text, so a
// change of case would count as a difference.
QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A file that cannot be opened and an empty one both give an empty array. Only a match with
// non-empty bytes proves that the file is there.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a file the store can read, using the layouts' own writer: a JSON array with one entry per
// layout, in list order.
QByteArray layoutFile(const QList<StageLayout>& layouts)
{
    JsonWriter out;
    out.beginArray();
    for (const StageLayout& l : layouts)
        l.write(out);
    out.endArray();
    return out.take();
}

// The order matters as much as the names, since the tests below pick presets by position: 0 is the
// default choice, 2 the one that is duplicated, 4 the last one left in remove().
const QStringList kPresetNames{QStringLiteral("인도자"), QStringLiteral("설교자"), QStringLiteral("덱"),
                               QStringLiteral("단순"), QStringLiteral("영상 모니터")};

} // namespace

// The tests run real stores over a file in a temporary directory and over sandboxed settings, both
// emptied before each test. A store given only a path keeps its choices to itself, while Uses::yes
// or no arguments ties it to the settings. To check what was saved, a test opens a second store on
// the same path or reads the bytes and the settings directly, so that state held in the first
// store cannot hide a missing write.
class tst_StageLayoutStore : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("stage-layouts.json")); }

private slots:
    // A default-constructed QSettings finds its place by the organization name, so the name must
    // be set before the first test reads or writes a key.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init()
    {
        m_settings.reset();
        QFile::remove(path());
        // Clears files set aside by earlier tests too. A leftover "stage-layouts.unreadable.json"
        // would push the next one to a numbered name. The directory itself goes as well, hence the
        // mkpath() after it.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void firstStartWritesThePresets()
    {
        StageLayoutStore store;
        QVERIFY(store.filePath().endsWith(QStringLiteral("/stage-layouts.json")));
        QVERIFY(QFile::exists(store.filePath()));
        QCOMPARE(namesOf(store.layouts()), kPresetNames);
        QCOMPARE(store.selected().name, QStringLiteral("인도자"));
        QCOMPARE(store.pictureLayout(), std::nullopt);
        // The default choice is written at once, without a call to setSelectedID(). Having no
        // picture layout is stored as no key at all, not as an empty value.
        QCOMPARE(stored(kSelected).toString(), idText(store.layouts().first().id));
        QVERIFY(!isStored(kPicture));
        // What was written reads back as the same list.
        StageLayoutStore again;
        QCOMPARE(again.layouts(), store.layouts());
    }

    // An empty list is readable and holds nothing to lose, so it is replaced at once. The other
    // rows cannot be read and must survive. One faulty layout makes the whole file unreadable,
    // instead of dropping out and leaving the rest to be saved without it.
    void filesThatGiveNoLayouts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("empty list: replaced") << QByteArray("[]") << false;
        QTest::newRow("not JSON") << QByteArray("[{") << true;
        QTest::newRow("an object") << QByteArray("{}") << true;
        QByteArray lacksName = layoutFile(StageLayout::presets());
        // This relies on the writer's exact text, with no space after the colon and a comma
        // following the name. If that format changed, nothing would be cut out and the row would
        // hold a readable file.
        lacksName.replace(R"("name":"설교자",)", "");
        QTest::newRow("one layout without a name") << lacksName << true;
    }
    void filesThatGiveNoLayouts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, keptAside);
        FileIO::writeAtomically(path(), bytes);
        const QString storedID = idText(QUuid::createUuid());
        // Set before the store is built, because the store reads and repairs the choice in its
        // constructor. The id is random and so matches no preset, as if it named a layout in the
        // file.
        QSettings().setValue(kSelected, storedID);

        StageLayoutStore store(path(), Uses::yes);
        QCOMPARE(namesOf(store.layouts()), kPresetNames);
        QCOMPARE(store.selected().name, QStringLiteral("인도자"));
        QCOMPARE(store.isUnreadable(), keptAside);
        if (!keptAside) {
            // With nothing to keep, the presets are already in the file and the stale id has been
            // replaced by that of the selected preset.
            QCOMPARE(StageLayoutStore(path()).layouts(), store.layouts());
            QCOMPARE(stored(kSelected).toString(), idText(store.selected().id));
            return;
        }
        // Nothing is written over the file or the choice that names its layouts.
        QCOMPARE(fileBytes(path()), bytes);
        QCOMPARE(stored(kSelected).toString(), storedID);
        // Even a deliberate choice is held back while the file is unreadable, since the stored id
        // may still name a layout in it. The settings catch up after the first edit.
        store.setSelectedID(store.layouts()[1].id);
        QCOMPARE(stored(kSelected).toString(), storedID);

        // The first edit sets the file aside and then saves.
        StageLayout changed = store.selected();
        changed.name = QStringLiteral("바뀜");
        // The order inside this call matters: saving before the old file is set aside would
        // destroy its bytes. Once it is aside, the store is no longer unreadable and the file and
        // the choice are both written.
        store.update(changed);
        QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("stage-layouts.unreadable.json"))), bytes);
        QVERIFY(!store.isUnreadable());
        QCOMPARE(StageLayoutStore(path()).layouts(), store.layouts());
        QCOMPARE(stored(kSelected).toString(), idText(changed.id));
    }

    void aSecondAsideFileTakesTheNextName()
    {
        FileIO::writeAtomically(m_dir.filePath(QStringLiteral("stage-layouts.unreadable.json")), "older");
        FileIO::writeAtomically(path(), "[{");
        StageLayoutStore store(path());
        // Resetting counts as an edit, so it sets the file aside too. The plain name is taken
        // here, so " 2" goes in before the extension and the older file keeps its bytes.
        store.resetToPresets();
        QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("stage-layouts.unreadable.json"))), QByteArray("older"));
        QCOMPARE(fileBytes(m_dir.filePath(QStringLiteral("stage-layouts.unreadable 2.json"))), QByteArray("[{"));
    }

    void storedChoicesAreRepaired_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expectedSelected");
        QTest::addColumn<QString>("expectedPicture");
        // "A", "B": ids of the file's layouts; "?": an id of none; "-": no key.
        QTest::newRow("both valid") << "B"
                                    << "A"
                                    << "B"
                                    << "A";
        // The main choice must name a layout, so a bad one becomes the first layout of the file.
        // The picture choice may be absent, so a bad one is removed, key and all.
        QTest::newRow("main names nothing") << "?"
                                            << "-"
                                            << "A"
                                            << "-";
        QTest::newRow("picture names nothing") << "B"
                                               << "?"
                                               << "B"
                                               << "-";
        QTest::newRow("main not a UUID") << "nonsense"
                                         << "-"
                                         << "A"
                                         << "-";
    }
    void storedChoicesAreRepaired()
    {
        QFETCH(QString, selected);
        QFETCH(QString, picture);
        QFETCH(QString, expectedSelected);
        QFETCH(QString, expectedPicture);
        const QList<StageLayout> layouts{StageLayout::leader(), StageLayout::deck()};
        FileIO::writeAtomically(path(), layoutFile(layouts));
        // Turns a row's code into the text of a setting; other codes, such as "nonsense", pass
        // through unchanged. "?" gives a new id on every call, so it can serve as input but not in
        // an expected column.
        const auto text = [&](const QString& code) -> QString {
            if (code == u"A")
                return idText(layouts[0].id);
            if (code == u"B")
                return idText(layouts[1].id);
            if (code == u"?")
                return idText(QUuid::createUuid());
            return code;
        };
        // "-" leaves the key unset, which is a different case from a key holding an unusable
        // value.
        if (selected != u"-")
            QSettings().setValue(kSelected, text(selected));
        if (picture != u"-")
            QSettings().setValue(kPicture, text(picture));

        StageLayoutStore store(path(), Uses::yes);
        QCOMPARE(store.layouts(), layouts);
        // Read from the settings file, not from the store: the repair has to be saved as well as
        // applied in memory.
        QCOMPARE(stored(kSelected).toString(), text(expectedSelected));
        QCOMPARE(idText(store.selected().id), text(expectedSelected));
        QCOMPARE(isStored(kPicture), expectedPicture != u"-");
        if (expectedPicture != u"-")
            QCOMPARE(idText(store.pictureLayout()->id), text(expectedPicture));
        else
            QCOMPARE(store.pictureLayout(), std::nullopt);
    }

    void aStoreOnItsOwnFileLeavesTheSettingsAlone()
    {
        // Not a UUID, so a store that used the settings would have replaced it, as the "main not a
        // UUID" row shows.
        QSettings().setValue(kSelected, QStringLiteral("kept"));
        StageLayoutStore store(path());
        store.resetToPresets();
        store.setPictureSelectedID(store.layouts()[2].id);
        QCOMPARE(stored(kSelected).toString(), QStringLiteral("kept"));
        QVERIFY(!isStored(kPicture));
    }

    void remove()
    {
        StageLayoutStore store(path());
        // Ids are taken from this copy throughout, because positions in the store's own list shift
        // with every removal.
        const QList<StageLayout> presets = store.layouts();
        store.setSelectedID(presets[1].id);
        store.setPictureSelectedID(presets[2].id);

        // Removing the selected layout moves the choice to the first one left and does not touch
        // the picture choice. Removing the picture layout, further down, leaves no picture choice.
        store.remove(presets[1].id);
        QCOMPARE(store.selectedID(), std::optional<QUuid>(presets[0].id));
        QCOMPARE(store.pictureSelectedID(), std::optional<QUuid>(presets[2].id));
        store.remove(presets[2].id);
        QCOMPARE(store.pictureSelectedID(), std::nullopt);
        QCOMPARE(namesOf(StageLayoutStore(path()).layouts()), (QStringList{"인도자", "단순", "영상 모니터"}));

        store.remove(presets[0].id);
        store.remove(presets[3].id);
        const QByteArray last = fileBytes(path());
        // The spy starts after the earlier removals, so it counts signals from the last call
        // alone.
        QSignalSpy changes(&store, &StageLayoutStore::layoutsChanged);
        // The last layout cannot be removed: the list stays, no signal is sent and the file keeps
        // its bytes.
        store.remove(presets[4].id);
        QCOMPARE(namesOf(store.layouts()), QStringList{QStringLiteral("영상 모니터")});
        QCOMPARE(changes.count(), 0);
        QCOMPARE(fileBytes(path()), last);
    }

    void duplicate()
    {
        StageLayoutStore store(path());
        const StageLayout source = store.layouts()[2];
        const StageLayout a = store.duplicate(source, QStringLiteral("덱 사본"));
        const StageLayout b = store.duplicate(source, QStringLiteral("덱 사본"));
        // Two copies may share a name, as identity rests on the id. Each copy therefore needs an
        // id of its own, unlike its widgets, which compare equal to the source's.
        QVERIFY(a.id != b.id && a.id != source.id);
        QCOMPARE(a.widgets, source.widgets);
        // The five presets fill positions 0 to 4, so the copies are appended at 5 and 6 in the
        // order they were made. The selection stays on the first preset.
        QCOMPARE(store.layouts().mid(5), (QList<StageLayout>{a, b}));
        QCOMPARE(store.selected().name, QStringLiteral("인도자"));
        QCOMPARE(StageLayoutStore(path()).layouts(), store.layouts());
    }

    void updateOfAnUnknownLayoutWritesNothing()
    {
        StageLayoutStore store(path());
        // The constructor has just written the presets. With that file gone, one that exists after
        // update() can only come from update().
        QFile::remove(path());
        // Has the same name as the preset at position 3 but an id of its own. Layouts are matched
        // by id, so the store does not know this one.
        StageLayout stranger = StageLayout::simple();
        store.update(stranger);
        QVERIFY(!QFile::exists(path()));
        StageLayout known = store.layouts()[3];
        known.widgets.first().frame = {0, 0, 6, 8};
        store.update(known);
        QCOMPARE(StageLayoutStore(path()).layouts()[3], known);
    }

    void resetGivesNewIds()
    {
        StageLayoutStore store(path());
        const QList<StageLayout> before = store.layouts();
        // The picture choice is set first so that the reset has one to drop. The old ids name
        // nothing afterwards, so the main choice goes to the new first preset.
        store.setPictureSelectedID(before[1].id);
        store.resetToPresets();
        QCOMPARE(namesOf(store.layouts()), kPresetNames);
        QVERIFY(store.layouts().first().id != before.first().id);
        QCOMPARE(store.selectedID(), std::optional<QUuid>(store.layouts().first().id));
        QCOMPARE(store.pictureSelectedID(), std::nullopt);
    }

    void anEmptyListGivesOneSteadyFallback()
    {
        StageLayoutStore store(path());
        store.setLayouts({});
        const StageLayout first = store.selected();
        QCOMPARE(first.name, QStringLiteral("인도자"));
        // Equality covers the id, so the fallback must be kept between calls. A leader layout
        // built afresh each time would carry another id.
        QCOMPARE(store.selected(), first);
        QCOMPARE(store.pictureLayout(), std::nullopt);
    }
};

// An application object without a GUI is enough: the organization name and the default settings
// belong to QCoreApplication.
QTEST_GUILESS_MAIN(tst_StageLayoutStore)
#include "tst_StageLayoutStore.moc"

// A store file's format version: written with every save, absent in the files
// users already have, refused when newer, migrated when older.
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Storage/StoreFile.h>
#include <Platform/Storage/StoreFormat.h>
#include <Platform/Storage/StoreHealth.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

using namespace vesperon;

namespace {

// Runs StoreFile with a StoreFormat against real files in temporary folders. A test writes raw
// bytes or saves entries, loads them through a decoder into an Entries map, then compares the
// state, the problem text and the bytes left on disk. The helpers entriesEncoder and
// entriesDecoder play the part of a store's own code, and RenamingFormat supplies migration steps
// that record their order. The tests share the process-wide StoreHealth, which is therefore reset
// around each of them.
const QString kStoreName = QStringLiteral("테스트 설정");

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// True only when the file opened and took all the bytes. It closes on return, so a load that
// follows sees the whole content.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

using Entries = std::map<QString, qint64>;

// Decodes an object of text keys and integers, as the stores keyed by path do:
// every member must be an entry, so a version key left in would be refused.
std::function<bool(const JsonValue&)> entriesDecoder(Entries& into)
{
    // The decoder holds a reference: the map must outlive it, and the test reads the result from
    // that map after the load.
    return [&into](const JsonValue& document) {
        // migration() loads twice into the same map. Without the clearing, entries of the first
        // load could pass for entries of the second.
        into.clear();
        if (document.type() != JsonValue::Type::object)
            return false;
        for (const JsonValue::Member& member : document.object()) {
            const QString key = QString::fromStdString(member.key);
            into[key] = JsonReader::integer(member.value, key);
        }
        return true;
    };
}

std::function<void(JsonWriter&)> entriesEncoder(const Entries& entries)
{
    // The entries are copied into the encoder, so it stays valid after the map it was made from is
    // gone, as with the temporary maps some tests pass.
    return [entries](JsonWriter& out) {
        out.beginObject();
        // The map hands out its keys in sorted order, whatever order the test inserted them in.
        // The expected bytes rely on this, since they are compared as exact text.
        for (const auto& [key, value] : entries) {
            out.key(QStringView(key));
            out.value(value);
        }
        out.endObject();
    };
}

// Version 2 of the test store calls "name" what version 1 called "title";
// version 3 adds "size" with a default. The steps note the order they ran in.
struct RenamingFormat {
    // Filled while a store loads, one text for each step run, such as "1→2". A test that loads
    // again clears it first.
    QStringList steps;
    // The returned format keeps a pointer to this object, so the object must stay in place for as
    // long as a StoreFile uses the format. Each call of the step moves a document up by one
    // version: with a current version of 3, a version 1 document goes through it twice.
    StoreFormat format(qint64 currentVersion)
    {
        return StoreFormat(currentVersion, [this](const JsonValue& document, qint64 fromVersion) {
            steps.append(QStringLiteral("%1→%2").arg(fromVersion).arg(fromVersion + 1));
            JsonValue::Object members;
            for (const JsonValue::Member& member : document.object()) {
                // The member keeps its place and value under the new key: {"title":5} becomes
                // {"name":5}. In later steps a "title" would pass through unchanged.
                if (fromVersion == 1 && member.key == "title")
                    members.push_back({"name", member.value});
                else
                    members.push_back(member);
            }
            // Only the step from 2 to 3 adds the member, so a file that is already at version 3
            // must bring its own "size". migration() finds it saved as 12.
            if (fromVersion == 2)
                members.push_back({"size", JsonValue(JsonValue::Number{12, 12})});
            return JsonValue(std::move(members));
        });
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the test of the same name. init() and cleanup() run around every row.
class tst_StoreFormat : public QObject {
    Q_OBJECT

private slots:
    // A store that failed to load in one row is still listed in StoreHealth afterwards, and would
    // break the next row that expects notSaved() to be empty.
    void init() { StoreHealth::shared().reset(); }
    void cleanup() { StoreHealth::shared().reset(); }

    // The version goes where sorted keys put it, and nothing else changes.
    void writtenFileCarriesTheVersion_data()
    {
        // The test gives each key its position in this list as its value, so the first key is
        // saved as 0 and the second as 1.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("empty") << QStringList() << QByteArray("{\"formatVersion\":1}");
        QTest::newRow("paths before it") << QStringList{"/a/b.mp4", "/c.mp4"}
                                         << QByteArray("{\"/a/b.mp4\":0,\"/c.mp4\":1,\"formatVersion\":1}");
        QTest::newRow("keys after it") << QStringList{"lastCompleted", "records"}
                                       << QByteArray("{\"formatVersion\":1,\"lastCompleted\":0,\"records\":1}");
        QTest::newRow("on both sides") << QStringList{"audience", "savedAt"}
                                       << QByteArray("{\"audience\":0,\"formatVersion\":1,\"savedAt\":1}");
        // "Z" comes before "f" by character code, and Hangul comes after all ASCII letters, so the
        // version lands between the two.
        QTest::newRow("capitals sort first")
            << QStringList{"Zeta", "한글"} << QByteArray("{\"Zeta\":0,\"formatVersion\":1,\"한글\":1}");
        // A key that is a prefix of another sorts before it: "formatVersio", then "formatVersion",
        // then "formatVersion2". A comparison that stopped at the common part would misplace the
        // version.
        QTest::newRow("just before") << QStringList{"formatVersio", "formatVersion2"}
                                     << QByteArray("{\"formatVersio\":0,\"formatVersion\":1,\"formatVersion2\":1}");
    }

    void writtenFileCarriesTheVersion()
    {
        QFETCH(QStringList, keys);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        Entries entries;
        for (qsizetype i = 0; i < keys.size(); ++i)
            entries[keys[i]] = i;

        // A default StoreFormat is at version 1, which is the number in the expected bytes of
        // every row.
        const StoreFile file(path, kStoreName, StoreFormat());
        QVERIFY(file.save(entriesEncoder(entries)));
        QCOMPARE(readBytes(path), bytes);

        // Without a format the store writes what it always wrote.
        const StoreFile plain(path, kStoreName);
        QVERIFY(plain.save(entriesEncoder(entries)));
        QByteArray without = bytes;
        // The order of the replacements matters. The first takes the version with the comma before
        // it, the second handles a version in first place, the third a version on its own. With
        // the bare pattern first, {"a":0,"formatVersion":1} would keep a stray comma.
        without.replace(",\"formatVersion\":1", "")
            .replace("\"formatVersion\":1,", "")
            .replace("\"formatVersion\":1", "");
        QCOMPARE(readBytes(path), without);
    }

    // A list store has no top-level object for the key: left as it is.
    void anArrayIsWrittenAsItWas()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.json");
        const StoreFile file(path, kStoreName, StoreFormat());
        // The object inside the array gets no version either: only an object at the top level
        // carries one.
        QVERIFY(file.save([](JsonWriter& out) {
            out.beginArray();
            out.beginObject();
            out.key("id");
            out.value(qint64(1));
            out.endObject();
            out.endArray();
        }));
        QCOMPARE(readBytes(path), QByteArray("[{\"id\":1}]"));
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        // An empty text in an unreadable row means that the file is refused for some reason other
        // than a newer version.
        QTest::addColumn<QString>("problem");

        QTest::newRow("no version: as before") << QByteArray("{\"/a.mp4\":3,\"/b.mp4\":4}") << true << QString();
        // The version sits between two entries here, so it has to be taken out from any position
        // before the decoder sees the document.
        QTest::newRow("version 1") << QByteArray("{\"/a.mp4\":3,\"formatVersion\":1,\"/b.mp4\":4}") << true
                                   << QString();
        QTest::newRow("version 0 reads as 1")
            << QByteArray("{\"/a.mp4\":3,\"/b.mp4\":4,\"formatVersion\":0}") << true << QString();
        QTest::newRow("newer version")
            << QByteArray("{\"/a.mp4\":3,\"/b.mp4\":4,\"formatVersion\":2}") << false
            << QStringLiteral(
                   "테스트 설정 파일은 형식 2으로 저장되어 있습니다. 이 버전은 1까지 읽습니다 — 앱을 업데이트하세요.");
        // Without its version this file would decode as an empty store, so the number alone has to
        // cause the refusal.
        QTest::newRow("newer version, nothing else")
            << QByteArray("{\"formatVersion\":7}") << false
            << QStringLiteral(
                   "테스트 설정 파일은 형식 7으로 저장되어 있습니다. 이 버전은 1까지 읽습니다 — 앱을 업데이트하세요.");
        // A "2" in quotes is malformed, not newer: the user must not be told to update the app
        // because of it.
        QTest::newRow("version as text") << QByteArray("{\"/a.mp4\":3,\"formatVersion\":\"2\"}") << false << QString();
        QTest::newRow("version with a fraction")
            << QByteArray("{\"/a.mp4\":3,\"formatVersion\":1.5}") << false << QString();
    }

    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QVERIFY(writeBytes(path, bytes));

        StoreFile file(path, kStoreName, StoreFormat());
        Entries entries;
        const StoreFile::State state = file.load(entriesDecoder(entries));

        if (readable) {
            QCOMPARE(state, StoreFile::State::present);
            QCOMPARE(entries, (Entries{{"/a.mp4", 3}, {"/b.mp4", 4}}));
            QVERIFY(file.lastProblem().isEmpty());
            QVERIFY(!file.isOfNewerVersion());
            QVERIFY(StoreHealth::shared().notSaved().isEmpty());
            return;
        }
        QCOMPARE(state, StoreFile::State::unreadable);
        QVERIFY(file.isUnreadable());
        // Only the rows with an expected text are of a newer version; the malformed ones are
        // unreadable without being newer.
        QCOMPARE(file.isOfNewerVersion(), !problem.isEmpty());
        if (!problem.isEmpty())
            QCOMPARE(file.lastProblem(), problem);
        else
            QVERIFY(!file.lastProblem().contains(QStringLiteral("앱을 업데이트하세요")));
        // The failed load alone puts the store on this list, before any save is tried.
        QCOMPARE(StoreHealth::shared().notSaved(), QStringList{kStoreName});
        // What the later release wrote stays for it.
        QVERIFY(!file.save(entriesEncoder({{"/c.mp4", 1}})));
        // The refused save must leave every byte alone, in the malformed files as well as in the
        // newer ones.
        QCOMPARE(readBytes(path), bytes);
    }

    void newerVersionMessage()
    {
        // The arguments are the store's name, the version found and the version supported, in that
        // order. The two numbers differ so that a swap would show.
        const StoreFormat::NewerVersion error(QStringLiteral("미디어 설정"), 3, 1);
        QCOMPARE(error.found(), 3);
        QCOMPARE(error.supported(), 1);
        QCOMPARE(
            error.description(),
            QStringLiteral(
                "미디어 설정 파일은 형식 3으로 저장되어 있습니다. 이 버전은 1까지 읽습니다 — 앱을 업데이트하세요."));
    }

    void migration_data()
    {
        QTest::addColumn<qint64>("currentVersion");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("no version: from 1")
            << qint64(2) << QByteArray("{\"title\":5}") << QStringList{"1→2"} << QStringList{"name"};
        QTest::newRow("version 1") << qint64(2) << QByteArray("{\"formatVersion\":1,\"title\":5}") << QStringList{"1→2"}
                                   << QStringList{"name"};
        QTest::newRow("version 0 as 1") << qint64(2) << QByteArray("{\"formatVersion\":0,\"title\":5}")
                                        << QStringList{"1→2"} << QStringList{"name"};
        QTest::newRow("current: no step")
            << qint64(2) << QByteArray("{\"formatVersion\":2,\"name\":5}") << QStringList() << QStringList{"name"};
        // A file without a version counts as version 1, so reaching 3 takes "1→2" and then "2→3".
        QTest::newRow("two steps in order")
            << qint64(3) << QByteArray("{\"title\":5}") << QStringList{"1→2", "2→3"} << QStringList{"name", "size"};
        // The steps start from the version in the file: from 2 to 3 only the last one runs.
        QTest::newRow("one of two steps") << qint64(3) << QByteArray("{\"formatVersion\":2,\"name\":5}")
                                          << QStringList{"2→3"} << QStringList{"name", "size"};
    }

    void migration()
    {
        QFETCH(qint64, currentVersion);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, keys);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        QVERIFY(writeBytes(path, bytes));

        RenamingFormat renaming;
        StoreFile file(path, kStoreName, renaming.format(currentVersion));
        Entries entries;
        QCOMPARE(file.load(entriesDecoder(entries)), StoreFile::State::present);
        QCOMPARE(renaming.steps, steps);
        QStringList decodedKeys;
        for (const auto& [key, value] : entries)
            decodedKeys.append(key);
        QCOMPARE(decodedKeys, keys);
        // The value has to survive the renaming, not just the key.
        QCOMPARE(entries.at("name"), 5);

        // The file stays as it was until the store saves; then it is the current version.
        QCOMPARE(readBytes(path), bytes);
        QVERIFY(file.save(entriesEncoder(entries)));
        // "formatVersion" sorts before "name" and "size", so it opens the object in both cases.
        const QByteArray expected = currentVersion == 2 ? QByteArray("{\"formatVersion\":2,\"name\":5}")
                                                        : QByteArray("{\"formatVersion\":3,\"name\":5,\"size\":12}");
        QCOMPARE(readBytes(path), expected);

        // Read back: no step runs on a current file.
        renaming.steps.clear();
        QCOMPARE(file.load(entriesDecoder(entries)), StoreFile::State::present);
        QVERIFY(renaming.steps.isEmpty());
    }

    // A step that cannot bring the file forward leaves it unreadable, and kept.
    void failedMigrationKeepsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        const QByteArray bytes("{\"title\":5}");
        QVERIFY(writeBytes(path, bytes));
        // The file has no version and the current one is 2, so the load has to call this step,
        // which always throws.
        StoreFile file(path, kStoreName, StoreFormat(2, [](const JsonValue&, qint64) -> JsonValue {
                           throw JsonReader::Failure(QStringLiteral("옮길 수 없습니다"));
                       }));
        Entries entries;
        QCOMPARE(file.load(entriesDecoder(entries)), StoreFile::State::unreadable);
        // The text of the failure reaches the user unchanged.
        QCOMPARE(file.lastProblem(), QStringLiteral("옮길 수 없습니다"));
        QVERIFY(!file.save(entriesEncoder({{"name", 1}})));
        QCOMPARE(readBytes(path), bytes);
    }
};

// The tests need no display, so they run with a QCoreApplication. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_StoreFormat)
#include "tst_StoreFormat.moc"

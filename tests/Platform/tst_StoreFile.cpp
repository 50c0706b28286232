// A store's JSON file: a missing file is empty, an unreadable one is never written over.
#include <Platform/Core/Error.h>
#include <Platform/Json/JsonFile.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Storage/StoreFile.h>
#include <Platform/Storage/StoreHealth.h>

#include <Support/FileSizeLimit.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>
#include <optional>

using namespace vesperon;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// What a store of these names writes.
std::function<void(JsonWriter&)> namesDocument(const QStringList& names)
{
    return [names](JsonWriter& out) {
        out.beginArray();
        for (const QString& name : names)
            out.value(name);
        out.endArray();
    };
}

// The same list as Qt's own writer has it: the form files of this store always had.
QByteArray namesBytes(const QStringList& names)
{
    return QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
}

// A small store whose file "names.json" is a list of names, in a folder of its own.
struct NamesStore {
    QTemporaryDir dir;
    QString path = dir.filePath("names.json");
    StoreFile file{path, QStringLiteral("이름 목록")};
    QStringList names;

    // Puts these bytes in place of the file (a null array: no file).
    bool place(const QByteArray& bytes)
    {
        QFile::remove(path);
        if (bytes.isNull())
            return true;
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }

    StoreFile::State load()
    {
        names.clear();
        return file.load([this](const JsonValue& document) {
            if (document.type() != JsonValue::Type::array)
                return false;
            for (const JsonValue& value : document.array())
                names.append(JsonReader::string(value, QStringLiteral("names")));
            return true;
        });
    }

    // Every file in the folder, temporary ones included.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

Q_DECLARE_METATYPE(StoreFile::State)

class tst_StoreFile : public QObject {
    Q_OBJECT

private slots:
    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // null: no file
        QTest::addColumn<StoreFile::State>("state");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("missing") << QByteArray() << StoreFile::State::missing << QStringList();
        QTest::newRow("present") << QByteArray("[\"찬양\",\"기도\"]") << StoreFile::State::present
                                 << QStringList{"찬양", "기도"};
        QTest::newRow("empty list") << QByteArray("[]") << StoreFile::State::present << QStringList();
        QTest::newRow("empty file") << QByteArray("") << StoreFile::State::unreadable << QStringList();
        QTest::newRow("cut short") << QByteArray("[\"찬양\",") << StoreFile::State::unreadable << QStringList();
        QTest::newRow("not the store's") << QByteArray("{\"names\":[]}") << StoreFile::State::unreadable
                                         << QStringList();
        QTest::newRow("wrong item") << QByteArray("[\"찬양\",3]") << StoreFile::State::unreadable << QStringList();
    }

    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(StoreFile::State, state);
        QFETCH(QStringList, names);
        NamesStore store;
        QVERIFY(store.place(bytes));

        QCOMPARE(store.load(), state);
        QCOMPARE(store.file.isUnreadable(), state == StoreFile::State::unreadable);
        if (state == StoreFile::State::present)
            QCOMPARE(store.names, names);
    }

    void saveAfterLoad_data() { load_data(); }

    // The file after one change: written unless it could not be read.
    void saveAfterLoad()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(StoreFile::State, state);
        NamesStore store;
        QVERIFY(store.place(bytes));
        store.load();

        store.names.append("새 이름");
        const bool saved = store.file.save(namesDocument(store.names));

        QCOMPARE(saved, state != StoreFile::State::unreadable);
        QCOMPARE(readBytes(store.path), saved ? namesBytes(store.names) : bytes);
        QCOMPARE(store.files(), QStringList{"names.json"});
    }

    void writeSaysWhyItRefused()
    {
        NamesStore store;
        QVERIFY(store.place("[1"));
        QCOMPARE(store.load(), StoreFile::State::unreadable);
        try {
            store.file.write(namesDocument({"x"}));
            QFAIL("an unreadable file was written over");
        } catch (const FileSystemError& error) {
            QCOMPARE(error.kind(), FileSystemError::Kind::writeFailed);
            QCOMPARE(error.path(), store.path);
        }
        QCOMPARE(readBytes(store.path), QByteArray("[1"));
    }

    // A file repaired by the operator is the store's again after the next load.
    void repairedFileIsWrittenAgain()
    {
        NamesStore store;
        QVERIFY(store.place("[1"));
        QCOMPARE(store.load(), StoreFile::State::unreadable);
        QVERIFY(store.place("[\"a\"]"));
        QCOMPARE(store.load(), StoreFile::State::present);
        QVERIFY(store.file.save(namesDocument({"a", "b"})));
        QCOMPARE(readBytes(store.path), QByteArray("[\"a\",\"b\"]"));
    }

    // A store that will not keep this run's changes is named to StoreHealth,
    // once: at load when its file cannot be read, at a write that failed.
    void aStoreThatIsNotSavedIsReportedOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<bool>("reported");
        QTest::newRow("missing, saved") << QByteArray() << false << false;
        QTest::newRow("read, saved") << QByteArray("[\"a\"]") << false << false;
        QTest::newRow("unreadable") << QByteArray("[\"a\",") << false << true;
        QTest::newRow("not the store's") << QByteArray("{}") << false << true;
        QTest::newRow("read, disk full") << QByteArray("[\"a\"]") << true << true;
    }

    void aStoreThatIsNotSavedIsReportedOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fullDisk);
        QFETCH(bool, reported);
        StoreHealth& health = StoreHealth::shared();
        health.reset();
        QSignalSpy spy(&health, &StoreHealth::storeNotSaved);
        NamesStore store;
        QVERIFY(store.place(bytes));
        store.load();
        for (int i = 0; i < 2; ++i) {
            std::optional<test::FileSizeLimit> limit;
            if (fullDisk)
                limit.emplace(4);
            (void)store.file.save(namesDocument({"a", "a much longer name"}));
        }
        QCOMPARE(spy.size(), reported ? 1 : 0);
        QCOMPARE(health.notSaved(), reported ? QStringList{QStringLiteral("이름 목록")} : QStringList());
        health.reset();
    }

    void anOversizeFileIsUnreadableAndKept()
    {
        NamesStore store;
        QByteArray huge("[\"a\"");
        huge.append(QByteArray(JsonFile::maximumBytes, ' '));
        huge.append(']');
        QVERIFY(store.place(huge));
        QCOMPARE(store.load(), StoreFile::State::unreadable);
        QVERIFY(!store.file.save(namesDocument({"b"})));
        QCOMPARE(QFileInfo(store.path).size(), huge.size());
        StoreHealth::shared().reset();
    }

    // Content that JSON cannot hold is never half written: the old file stays,
    // the store is reported, and it stays writable.
    void aNumberThatIsNoNumberKeepsTheOldFile()
    {
        StoreHealth::shared().reset();
        NamesStore store;
        QVERIFY(store.place("[\"a\"]"));
        QCOMPARE(store.load(), StoreFile::State::present);
        const auto withNaN = [](JsonWriter& out) {
            out.beginArray();
            out.value(QStringLiteral("a"));
            out.value(std::numeric_limits<double>::quiet_NaN());
            out.endArray();
        };

        QVERIFY(!store.file.save(withNaN));
        QVERIFY_THROWS_EXCEPTION(JsonWriter::NonFiniteNumber, store.file.write(withNaN));
        QCOMPARE(readBytes(store.path), QByteArray("[\"a\"]"));
        QCOMPARE(StoreHealth::shared().notSaved(), QStringList{QStringLiteral("이름 목록")});
        QVERIFY(store.file.save(namesDocument({"b"})));
        QCOMPARE(readBytes(store.path), QByteArray("[\"b\"]"));
        StoreHealth::shared().reset();
    }

    void failedWriteKeepsTheOldFile()
    {
        NamesStore store;
        QVERIFY(store.place("[\"a\"]"));
        QCOMPARE(store.load(), StoreFile::State::present);

        bool saved = true;
        {
            // The old file fits under the limit, the new one does not.
            test::FileSizeLimit limit(8);
            QVERIFY(limit.isActive());
            saved = store.file.save(namesDocument({"a", "a much longer name"}));
        }

        QVERIFY(!saved);
        QCOMPARE(readBytes(store.path), QByteArray("[\"a\"]"));
        QCOMPARE(store.files(), QStringList{"names.json"});
        // The store stays writable: the file was read, only this write failed.
        QVERIFY(store.file.save(namesDocument({"b"})));
        QCOMPARE(readBytes(store.path), QByteArray("[\"b\"]"));
    }
};

QTEST_GUILESS_MAIN(tst_StoreFile)
#include "tst_StoreFile.moc"

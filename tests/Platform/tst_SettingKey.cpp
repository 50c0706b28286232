// Typed user-defaults keys: what each kind of stored value reads as, and the
// form a value is written in.
#include <Platform/Settings/SettingKey.h>
#include <Platform/Settings/Settings.h>

#include <Support/SettingsSandbox.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <limits>

using namespace vesperon;

namespace {

// The settings hold these as words, so the numeric values of the enumerators never reach the file.
enum class Shade { light, dark };

QString shadeWord(Shade shade)
{
    return shade == Shade::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The match is exact, case included. An empty result means the stored text is no known word, and
// the key then reads as its default: "Dark" and "dim" both read as light.
std::optional<Shade> shadeFromWord(QStringView word)
{
    if (word == u"light")
        return Shade::light;
    if (word == u"dark")
        return Shade::dark;
    return std::nullopt;
}

// Handed to kEven by address as its check on a value that has already been read as an int. A value
// that fails is replaced by the default, not adjusted: 10 stays 10, 11 becomes 4.
bool isEven(const int& value)
{
    return value % 2 == 0;
}

// These keys are built before main() and shared by all the tests. The defaults true and 7 differ
// from false and 0, so a fallback to the default can be told from a conversion that quietly gave
// zero.
const SettingKey<bool> kFlag("test.flag", true);
const SettingKey<int> kCount("test.count", 7);
// Both edges belong to the range. A number outside it moves to the nearer edge (1 reads as 5, 900
// as 60), while a missing value reads as 8.
const SettingKey<int> kClamped("test.clamped", 8, SettingRange<int>{5, 60});
// Same range and default as kClamped, but a number outside it reads as 8 instead of an edge. The
// two keys differ only in this rule, so their rows can be compared directly.
const SettingKey<int> kBounded("test.bounded", 8, SettingRange<int>{5, 60, OutOfRange::useDefault});
const SettingKey<int> kEven("test.even", 4, &isEven);
const SettingKey<double> kRatio("test.ratio", 0.5, SettingRange<double>{0.0, 1.0});
const SettingKey<QString> kName("test.name", QStringLiteral("기본"));
const SettingKey<QByteArray> kBytes("test.bytes", QByteArray("{}"));
const SettingKey<QStringList> kList("test.list", QStringList{QStringLiteral("a")});
const SettingKey<QUuid> kID("test.id", QUuid());
// The pair must be inverse to each other: the first function gives the word that is written, the
// second turns a stored word back into the enumerator.
const SettingKey<Shade> kShade("test.shade", Shade::light, SettingWords<Shade>{&shadeWord, &shadeFromWord});

const QUuid kSomeID = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));

// What the key named `which` reads for the value in the settings, as a variant.
QVariant readBack(const QString& which)
{
    // The labels are those of the "key" column in the data functions. nameOf() has to know the
    // same ones, so a new key needs a branch in both.
    if (which == u"bool")
        return Settings::get(kFlag);
    if (which == u"int")
        return Settings::get(kCount);
    if (which == u"int 5…60 clamped")
        return Settings::get(kClamped);
    if (which == u"int 5…60 or default")
        return Settings::get(kBounded);
    if (which == u"even int")
        return Settings::get(kEven);
    if (which == u"double 0…1")
        return Settings::get(kRatio);
    if (which == u"string")
        return Settings::get(kName);
    if (which == u"bytes")
        return Settings::get(kBytes);
    if (which == u"list")
        return Settings::get(kList);
    if (which == u"uuid")
        return Settings::get(kID);
    // Returned as its word, so that rows can give the expected value as plain text.
    if (which == u"enum")
        return shadeWord(Settings::get(kShade));
    // No row expects this text, so a mistyped label fails its comparison.
    return QStringLiteral("<no such key>");
}

// Gives the untyped name, which lets conversion() store a value of any kind under a key, including
// kinds the typed key would not accept.
QString nameOf(const QString& which)
{
    if (which == u"bool")
        return kFlag.name();
    if (which == u"int")
        return kCount.name();
    if (which == u"int 5…60 clamped")
        return kClamped.name();
    if (which == u"int 5…60 or default")
        return kBounded.name();
    if (which == u"even int")
        return kEven.name();
    if (which == u"double 0…1")
        return kRatio.name();
    if (which == u"string")
        return kName.name();
    if (which == u"bytes")
        return kBytes.name();
    if (which == u"list")
        return kList.name();
    if (which == u"uuid")
        return kID.name();
    return kShade.name();
}

// The raw lines of the settings file, for the stored form of a value.
QString storedLine(const QString& key)
{
    // The path follows from the organization and application names, so this finds the right file
    // only after initTestCase() has set them.
    QFile file(QSettings().fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    // The '=' is part of the match, so a key that is only the beginning of a longer name is not
    // taken for it. The line is returned whole, key included.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line);
    return QStringLiteral("<absent>");
}

// A value as a later run reads it from the settings file. QSettings keeps
// every file it has opened in a process-wide cache, so the value goes through
// a file of its own that is then read under a name never opened before.
QVariant asTheFileGivesItBack(const QVariant& value)
{
    // Static, so the number goes on rising across rows: the first call uses written-1 and
    // reread-1, the next written-2 and reread-2. A repeated name would be answered from the cache,
    // and QFile::copy() does not overwrite an existing file.
    static int files = 0;
    const QString folder = QFileInfo(QSettings().fileName()).absolutePath();
    const QString written = QStringLiteral("%1/written-%2.ini").arg(folder).arg(++files);
    // Uses the number already raised by the statement above, so both names of a pair carry the
    // same one.
    const QString reread = QStringLiteral("%1/reread-%2.ini").arg(folder).arg(files);
    {
        QSettings file(written, QSettings::IniFormat);
        file.setValue(QStringLiteral("value"), value);
        // The value must be in the file before it is copied; until a sync it may exist only in
        // memory.
        file.sync();
    }
    if (!QFile::copy(written, reread))
        return {};
    // Gives an invalid variant when the file holds no usable value, as for an empty list.
    return QSettings(reread, QSettings::IniFormat).value(QStringLiteral("value"));
}

} // namespace

// Each test works on the keys above through the real settings file in the sandbox, so the tests
// depend on init() to start from nothing stored.
class tst_SettingKey : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private slots:
    // Runs once, ahead of the first init(). A default-constructed QSettings takes its file from
    // these two names.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("SettingKey"));
    }
    // Qt Test calls this before each data row too, not only before each function. Without it a
    // "missing" row would read what the row before it stored.
    void init() { m_settings.reset(); }

    // A value written in this run keeps its type; the same value read from
    // the file by the next run is text. Both must read alike, so every row
    // is checked both ways: as stored now, and as the file gives it back.
    void conversion_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<QVariant>("expected");
        // Where the file's text reads otherwise than the typed value (the file
        // has no types: a list of one is its text, a number is its digits);
        // invalid: the same as `expected`.
        QTest::addColumn<QVariant>("fromFile");

        // A default-constructed QVariant is invalid, which conversion() takes as "store nothing":
        // such a row checks the default only.
        const QVariant nothing;
        QTest::newRow("bool missing") << "bool" << nothing << QVariant(true) << QVariant();
        QTest::newRow("bool false") << "bool" << QVariant(false) << QVariant(false) << QVariant();
        QTest::newRow("bool word false") << "bool" << QVariant(QStringLiteral("false")) << QVariant(false)
                                         << QVariant();
        QTest::newRow("bool word true") << "bool" << QVariant(QStringLiteral("true")) << QVariant(true) << QVariant();
        QTest::newRow("bool other word") << "bool" << QVariant(QStringLiteral("no")) << QVariant(true) << QVariant();
        // QVariant's own toBool() would make this false. The key does not take numbers as a bool,
        // so it reads as the default, true.
        QTest::newRow("bool number") << "bool" << QVariant(0) << QVariant(true) << QVariant();
        // As a typed list this is no bool and gives the default. The file holds a list of one as
        // the bare text false, which is one.
        QTest::newRow("bool list") << "bool" << QVariant(QStringList{"false"}) << QVariant(true) << QVariant(false);

        QTest::newRow("int missing") << "int" << nothing << QVariant(7) << QVariant();
        QTest::newRow("int number") << "int" << QVariant(-12) << QVariant(-12) << QVariant();
        QTest::newRow("int text") << "int" << QVariant(QStringLiteral(" 42 ")) << QVariant(42) << QVariant();
        // 2^40 is past the int range and is held at the largest int. Cutting it to 32 bits would
        // give 0 instead.
        QTest::newRow("int 64-bit") << "int" << QVariant(qlonglong(1) << 40)
                                    << QVariant(std::numeric_limits<int>::max()) << QVariant();
        // Seen as a signed 64-bit number this would be -1, so the unsigned case has to be told
        // apart before narrowing.
        QTest::newRow("int huge unsigned") << "int" << QVariant(std::numeric_limits<qulonglong>::max())
                                           << QVariant(std::numeric_limits<int>::max()) << QVariant();
        // A fraction is refused, not rounded: the result is the default 7, neither 8 nor 9.
        QTest::newRow("int fraction") << "int" << QVariant(8.5) << QVariant(7) << QVariant();
        QTest::newRow("int fraction text") << "int" << QVariant(QStringLiteral("8.5")) << QVariant(7) << QVariant();
        QTest::newRow("int word") << "int" << QVariant(QStringLiteral("abc")) << QVariant(7) << QVariant();
        QTest::newRow("int empty") << "int" << QVariant(QString()) << QVariant(7) << QVariant();
        // A bool does not count as 1, and the file's text "true" is no number either.
        QTest::newRow("int bool") << "int" << QVariant(true) << QVariant(7) << QVariant();

        QTest::newRow("clamped inside") << "int 5…60 clamped" << QVariant(30) << QVariant(30) << QVariant();
        QTest::newRow("clamped edge") << "int 5…60 clamped" << QVariant(5) << QVariant(5) << QVariant();
        QTest::newRow("clamped below") << "int 5…60 clamped" << QVariant(1) << QVariant(5) << QVariant();
        QTest::newRow("clamped above") << "int 5…60 clamped" << QVariant(QStringLiteral("900")) << QVariant(60)
                                       << QVariant();
        // Below the int range as well as below 5; it still ends at the lower edge, not at the
        // default.
        QTest::newRow("clamped negative")
            << "int 5…60 clamped" << QVariant(-99999999999LL) << QVariant(5) << QVariant();
        QTest::newRow("clamped missing") << "int 5…60 clamped" << nothing << QVariant(8) << QVariant();
        QTest::newRow("bounded inside") << "int 5…60 or default" << QVariant(60) << QVariant(60) << QVariant();
        // One step past the edge is already outside: 61 and 4 read as 8, where kClamped would give
        // 60 and 5.
        QTest::newRow("bounded above") << "int 5…60 or default" << QVariant(61) << QVariant(8) << QVariant();
        QTest::newRow("bounded below") << "int 5…60 or default" << QVariant(4) << QVariant(8) << QVariant();
        QTest::newRow("checked passes") << "even int" << QVariant(10) << QVariant(10) << QVariant();
        QTest::newRow("checked fails") << "even int" << QVariant(11) << QVariant(4) << QVariant();

        QTest::newRow("double missing") << "double 0…1" << nothing << QVariant(0.5) << QVariant();
        QTest::newRow("double number") << "double 0…1" << QVariant(0.25) << QVariant(0.25) << QVariant();
        QTest::newRow("double whole") << "double 0…1" << QVariant(1) << QVariant(1.0) << QVariant();
        QTest::newRow("double text") << "double 0…1" << QVariant(QStringLiteral("0.75")) << QVariant(0.75)
                                     << QVariant();
        // Only a point is taken as the decimal separator, so the text does not depend on a locale.
        QTest::newRow("double comma") << "double 0…1" << QVariant(QStringLiteral("0,75")) << QVariant(0.5)
                                      << QVariant();
        QTest::newRow("double above") << "double 0…1" << QVariant(3.5) << QVariant(1.0) << QVariant();
        // NaN compares false with both edges, so a clamp made of comparisons would let it through.
        // It has to read as the default.
        QTest::newRow("double nan") << "double 0…1" << QVariant(QStringLiteral("nan")) << QVariant(0.5) << QVariant();
        QTest::newRow("double word") << "double 0…1" << QVariant(QStringLiteral("half")) << QVariant(0.5) << QVariant();

        QTest::newRow("string missing") << "string" << nothing << QVariant(QStringLiteral("기본")) << QVariant();
        QTest::newRow("string") << "string" << QVariant(QStringLiteral("찬양 팀"))
                                << QVariant(QStringLiteral("찬양 팀")) << QVariant();
        // An empty string is a stored value, not a missing one, so the default must not replace
        // it.
        QTest::newRow("string empty") << "string" << QVariant(QString("")) << QVariant(QString("")) << QVariant();
        QTest::newRow("string number") << "string" << QVariant(12) << QVariant(QStringLiteral("12")) << QVariant();
        QTest::newRow("string list") << "string" << QVariant(QStringList{"a", "b"}) << QVariant(QStringLiteral("기본"))
                                     << QVariant();

        QTest::newRow("bytes missing") << "bytes" << nothing << QVariant(QByteArray("{}")) << QVariant();
        QTest::newRow("bytes") << "bytes" << QVariant(QByteArray("{\"a\":1}")) << QVariant(QByteArray("{\"a\":1}"))
                               << QVariant();
        QTest::newRow("bytes as text") << "bytes" << QVariant(QStringLiteral("{\"글\":1}"))
                                       << QVariant(QStringLiteral("{\"글\":1}").toUtf8()) << QVariant();
        // A typed number is not bytes and gives the default. From the file it is the text 3, which
        // is taken as its UTF-8 bytes.
        QTest::newRow("bytes number") << "bytes" << QVariant(3) << QVariant(QByteArray("{}"))
                                      << QVariant(QByteArray("3"));

        QTest::newRow("list missing") << "list" << nothing << QVariant(QStringList{"a"}) << QVariant();
        QTest::newRow("list") << "list" << QVariant(QStringList{"/a", "/b"}) << QVariant(QStringList{"/a", "/b"})
                              << QVariant();
        // The file gives this back as a plain string, so the key has to accept a string as a list
        // of one.
        QTest::newRow("list of one") << "list" << QVariant(QStringList{"/a"}) << QVariant(QStringList{"/a"})
                                     << QVariant();
        // QSettings has no form of its own for an empty list and reads it back as an invalid
        // variant. conversion() then removes the key, so the second pass sees the default.
        QTest::newRow("list empty") << "list" << QVariant(QStringList{}) << QVariant(QStringList{})
                                    << QVariant(QStringList{"a"});
        // One item of the wrong kind refuses the whole list; the number is neither dropped nor
        // converted. In the file both items are text, so there the list is accepted.
        QTest::newRow("list with a number") << "list" << QVariant(QVariantList{QStringLiteral("/a"), 3})
                                            << QVariant(QStringList{"a"}) << QVariant(QStringList{"/a", "3"});
        QTest::newRow("list number") << "list" << QVariant(5) << QVariant(QStringList{"a"})
                                     << QVariant(QStringList{"5"});

        const QVariant someID = QVariant(kSomeID);
        QTest::newRow("uuid missing") << "uuid" << nothing << QVariant(QUuid()) << QVariant();
        QTest::newRow("uuid upper") << "uuid" << QVariant(kSomeID.toString(QUuid::WithoutBraces).toUpper()) << someID
                                    << QVariant();
        QTest::newRow("uuid braces") << "uuid" << QVariant(kSomeID.toString()) << someID << QVariant();
        QTest::newRow("uuid garbage") << "uuid" << QVariant(QStringLiteral("kept")) << QVariant(QUuid()) << QVariant();
        // Refused as a typed list, but the file reduces it to the text of its one item, which is a
        // valid id.
        QTest::newRow("uuid list") << "uuid" << QVariant(QStringList{kSomeID.toString()}) << QVariant(QUuid())
                                   << someID;

        QTest::newRow("enum missing") << "enum" << nothing << QVariant(QStringLiteral("light")) << QVariant();
        QTest::newRow("enum word") << "enum" << QVariant(QStringLiteral("dark")) << QVariant(QStringLiteral("dark"))
                                   << QVariant();
        QTest::newRow("enum other case") << "enum" << QVariant(QStringLiteral("Dark"))
                                         << QVariant(QStringLiteral("light")) << QVariant();
        QTest::newRow("enum unknown") << "enum" << QVariant(QStringLiteral("dim")) << QVariant(QStringLiteral("light"))
                                      << QVariant();
        // Shade::dark has the value 1, yet a stored 1 does not read as dark: only the words count.
        QTest::newRow("enum number") << "enum" << QVariant(1) << QVariant(QStringLiteral("light")) << QVariant();
    }

    // Checks two reads of the same key in turn: first of the value as set in this run, then of
    // what the file made of it.
    void conversion()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        QFETCH(QVariant, fromFile);
        if (stored.isValid())
            QVERIFY(Settings::set(nameOf(key), stored));
        QCOMPARE(readBack(key), expected);

        if (!stored.isValid())
            return;
        // The next run reads the value from the file, as text.
        const QVariant asText = asTheFileGivesItBack(stored);
        // No value from the file means the next run would find the key absent, so it is removed
        // here. Leaving it would read the typed value from the first pass again.
        QVERIFY(asText.isValid() ? Settings::set(nameOf(key), asText) : Settings::remove(nameOf(key)));
        QCOMPARE(readBack(key), fromFile.isValid() ? fromFile : expected);
    }

    // The form each kind of value is written in, as earlier versions of the
    // program wrote it, and that it reads back as itself.
    void storedForm_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("line");

        // The rows name only the key and the line; the value written is chosen in storedForm(), so
        // a change to one needs the matching change in the other.
        QTest::newRow("bool") << "bool"
                              << "test.flag=false";
        QTest::newRow("int") << "int"
                             << "test.count=-3";
        QTest::newRow("double") << "double 0…1"
                                << "test.ratio=0.25";
        QTest::newRow("string") << "string"
                                << "test.name=A B";
        // The @ByteArray wrapper is how QSettings marks a QByteArray, so this line also shows that
        // the value was handed over as bytes, not as text.
        QTest::newRow("bytes") << "bytes"
                               << "test.bytes=@ByteArray({})";
        QTest::newRow("list") << "list"
                              << "test.list=/a, /b";
        // Upper case without braces, although QUuid::toString() gives lower case with braces by
        // default.
        QTest::newRow("uuid") << "uuid"
                              << "test.id=0F8FAD5B-D9CB-469F-A165-70867728950E";
        QTest::newRow("enum") << "enum"
                              << "test.shade=dark";
    }

    // The typed set() needs the key's type at compile time, so there is one branch for each key
    // instead of a value column.
    void storedForm()
    {
        QFETCH(QString, key);
        QFETCH(QString, line);
        QVariant expected;
        bool stored = false;
        if (key == u"bool") {
            stored = Settings::set(kFlag, false);
            expected = false;
        } else if (key == u"int") {
            stored = Settings::set(kCount, -3);
            expected = -3;
        } else if (key == u"double 0…1") {
            stored = Settings::set(kRatio, 0.25);
            expected = 0.25;
        } else if (key == u"string") {
            stored = Settings::set(kName, QStringLiteral("A B"));
            expected = QStringLiteral("A B");
        } else if (key == u"bytes") {
            stored = Settings::set(kBytes, QByteArray("{}"));
            expected = QByteArray("{}");
        } else if (key == u"list") {
            stored = Settings::set(kList, QStringList{QStringLiteral("/a"), QStringLiteral("/b")});
            expected = QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
        } else if (key == u"uuid") {
            stored = Settings::set(kID, kSomeID);
            expected = kSomeID;
        } else {
            stored = Settings::set(kShade, Shade::dark);
            // The word, because that is what readBack() returns for this key.
            expected = QStringLiteral("dark");
        }
        QVERIFY(stored);
        QCOMPARE(storedLine(nameOf(key)), line);
        QCOMPARE(readBack(key), expected);
    }

    // A deferred change reads back typed at once; a removed key reads as the default.
    void deferredAndRemoved()
    {
        Settings::setDeferred(kClamped, 42);
        QCOMPARE(Settings::get(kClamped), 42);
        // find() tells a stored value from a default, which get() cannot: after the removal below
        // it is empty, while get() gives 8.
        QCOMPARE(Settings::find(kClamped), std::optional<int>(42));
        // The file is looked at only after this, since a deferred change may still be waiting to
        // be written.
        Settings::flush();
        QCOMPARE(storedLine(kClamped.name()), QStringLiteral("test.clamped=42"));
        Settings::removeDeferred(kClamped);
        QVERIFY(!Settings::contains(kClamped));
        QCOMPARE(Settings::get(kClamped), 8);
        QCOMPARE(Settings::find(kClamped), std::nullopt);
        Settings::flush();
        // The file itself must still be there: storedLine() would give "<no file>" otherwise.
        QCOMPARE(storedLine(kClamped.name()), QStringLiteral("<absent>"));
        // set() and remove() write before they return, so no flush() is needed ahead of the look
        // at the file.
        QVERIFY(Settings::set(kClamped, 9));
        QVERIFY(Settings::remove(kClamped));
        QCOMPARE(storedLine(kClamped.name()), QStringLiteral("<absent>"));
    }

    // Every declaration is recorded, a repeated name as often as it is
    // declared, which is what the program's uniqueness check looks for.
    void declarationsAreRecorded()
    {
        for (const QString& name :
             {QStringLiteral("test.flag"), QStringLiteral("test.count"), QStringLiteral("test.shade")})
            QCOMPARE(SettingKeys::declared().count(name), 1);
        // Has to come after the loop, which expects "test.count" to be recorded once. The
        // different default, 1 instead of 7, does not make it a different name.
        const SettingKey<int> sameName("test.count", 1);
        QCOMPARE(SettingKeys::declared().count(QStringLiteral("test.count")), 2);
        QCOMPARE(sameName.name(), kCount.name());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_SettingKey)
#include "tst_SettingKey.moc"

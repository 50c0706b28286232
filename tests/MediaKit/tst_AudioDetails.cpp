/*
 * Tests how AudioDetails joins song titles and artists read from tags with notes typed by the
 * user, and keeps them in one JSON file. A scripted reader stands in for real tag reading, so a
 * test decides what a read returns and when it finishes. Asking for a song's details answers at
 * once and may start a read; when that read lands, the generation goes up, and the tests wait for
 * this before looking at memory or at the file. Destroying the store and opening another on the
 * same path plays the part of a restart.
 */
#include "MediaTestSupport.h"

#include <MediaKit/Audio/AudioDetails.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// A tag reader the test controls: counts its calls and can be held until released.
struct ScriptedReader {
    // Atomic because reads run on pool threads while the test thread looks at the count and sets
    // the flag. The title and artist are plain fields, so change them before the first read
    // starts.
    std::atomic<int> calls{0};
    std::atomic<bool> gated{false};
    // Starts with no permits, so a gated read blocks until the test releases one; each permit
    // frees one read.
    QSemaphore gate;
    QString title = QStringLiteral("Amazing Grace");
    std::optional<QString> artist = QStringLiteral("Choir");

    // The returned reader holds its own reference to the script, so a read still running when the
    // fixture drops m_reader has valid state to use. It ignores the path and answers the same for
    // any song.
    static AudioDetails::Reader readerOf(const std::shared_ptr<ScriptedReader>& self)
    {
        return [self](const QUrl&, const QString&) {
            ++self->calls;
            // Counting comes before the gate, so a held read already shows in the count.
            if (self->gated)
                self->gate.acquire();
            return AudioDetails::TitleAndArtist{self->title, self->artist};
        };
    }
};

// The path doubles as the item's id, which is the key in the stored file: song("a") is found under
// "/music/a.mp3". No audio file is needed there.
MediaItem song(const QString& name)
{
    const QString path = QStringLiteral("/music/") + name + QStringLiteral(".mp3");
    return MediaItem{path, QUrl::fromLocalFile(path), name, MediaCue::Kind::audio, 1000, MediaItem::distantPast()};
}

// Text that does not parse gives an empty object, so a bad file shows up as a failed comparison.
QJsonObject fileObject(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

} // namespace

class tst_AudioDetails : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<ScriptedReader> m_reader;
    // The "support" folder is not created by init(), so a test that writes no file first also
    // relies on the store to make the folder.
    QString m_path;

    // Does not call load(); tests that start from a stored file do so themselves. Stores made
    // within one test share m_reader, so its count spans a reopening.
    std::unique_ptr<AudioDetails> makeStore()
    {
        return std::make_unique<AudioDetails>(QUrl::fromLocalFile(m_path), ScriptedReader::readerOf(m_reader));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_reader = std::make_shared<ScriptedReader>();
        m_path = m_dir->filePath(QStringLiteral("support/audio-details.json"));
    }
    void cleanup()
    {
        // Never leave a pool thread waiting on the gate.
        m_reader->gated = false;
        // The flag is cleared first so that later reads pass straight through; the permits then
        // free reads that had already seen it set. A failed check returns early from a test,
        // possibly with a read still held.
        m_reader->gate.release(100);
    }

    void firstLandedReadCreatesTheFile()
    {
        auto store = makeStore();
        store->load();
        QVERIFY(!store->isUnreadable());

        // Until the read lands, the item's own name serves as the title.
        const AudioDetails::Details shown = store->details(song("intro"));
        QCOMPARE(shown, (AudioDetails::Details{QStringLiteral("intro"), std::nullopt, QString()}));
        QTRY_COMPARE(store->generation(), quint64(1));

        const QJsonObject written = fileObject(m_path);
        // Keys come back sorted, and "/" sorts before "f", so the path precedes the version.
        QCOMPARE(written.keys(), (QStringList{song("intro").id, QStringLiteral("formatVersion")}));
        QCOMPARE(written.value("formatVersion").toInteger(), 1);
        QCOMPARE(written.value(song("intro").id).toObject(),
                 (QJsonObject{{"title", "Amazing Grace"}, {"artist", "Choir"}, {"note", ""}}));
        QCOMPARE(store->details(song("intro")),
                 (AudioDetails::Details{QStringLiteral("Amazing Grace"), QStringLiteral("Choir"), QString()}));
    }

    void onlyOneReadPerPath()
    {
        auto store = makeStore();
        // Held before the first request, so the read cannot land during the loop and all three
        // calls must get the placeholder.
        m_reader->gated = true;
        QSignalSpy generation(store.get(), &AudioDetails::generationChanged);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(store->details(song("intro")).title, std::optional(QStringLiteral("intro")));
        QVERIFY(store->loading().contains(song("intro").id));

        m_reader->gate.release();
        QTRY_COMPARE(generation.count(), 1);
        QCOMPARE(store->generation(), quint64(1));
        QVERIFY(store->loading().isEmpty());

        // Known now: answered from memory, and after a restart from the file.
        store->details(song("intro"));
        // The first store is still open, so what is loaded here was saved when the read landed,
        // not on closing.
        auto reopened = makeStore();
        reopened->load();
        QCOMPARE(reopened->details(song("intro")).title, std::optional(QStringLiteral("Amazing Grace")));
        QVERIFY(reopened->loading().isEmpty());
        QCOMPARE(m_reader->calls.load(), 1);
    }

    void storedEntryWithoutTitleIsReadAgainKeepingItsNote()
    {
        QVERIFY(writeFile(m_path,
                          QJsonDocument(QJsonObject{{song("intro").id, QJsonObject{{"note", "느리게"}}}}).toJson()));
        auto store = makeStore();
        store->load();
        QVERIFY(!store->isUnreadable());

        const AudioDetails::Details first = store->details(song("intro"));
        // With an entry already stored, the missing title stays empty instead of falling back to
        // the name "intro".
        QCOMPARE(first, (AudioDetails::Details{std::nullopt, std::nullopt, QStringLiteral("느리게")}));
        QTRY_COMPARE(store->generation(), quint64(1));
        QCOMPARE(store->details(song("intro")),
                 (AudioDetails::Details{QStringLiteral("Amazing Grace"), QStringLiteral("Choir"),
                                        QStringLiteral("느리게")}));
    }

    void noteTypedWhileReadingSurvives()
    {
        auto store = makeStore();
        m_reader->gated = true;
        store->details(song("intro"));
        // The note arrives between the start and the landing of the read, so the result has to be
        // merged into the entry, not replace it.
        store->setNote(QStringLiteral("2절 생략"), song("intro"));
        m_reader->gate.release();
        QTRY_COMPARE(store->generation(), quint64(1));
        QCOMPARE(store->details(song("intro")).note, QStringLiteral("2절 생략"));
        QCOMPARE(fileObject(m_path).value(song("intro").id).toObject().value("note").toString(),
                 QStringLiteral("2절 생략"));
    }

    void noteTypedFirstStillLetsTheTagsBeRead()
    {
        auto store = makeStore();
        store->setNote(QStringLiteral("입장곡"), song("intro"));
        // Setting a note makes an entry but starts no read; asking for the details does.
        QVERIFY(store->loading().isEmpty());
        QCOMPARE(m_reader->calls.load(), 0);

        store->details(song("intro"));
        QTRY_COMPARE(store->generation(), quint64(1));
        QCOMPARE(store->details(song("intro")),
                 (AudioDetails::Details{QStringLiteral("Amazing Grace"), QStringLiteral("Choir"),
                                        QStringLiteral("입장곡")}));
        QCOMPARE(m_reader->calls.load(), 1);
    }

    void missingArtistIsLeftOutOfTheFile()
    {
        m_reader->artist = std::nullopt;
        auto store = makeStore();
        store->details(song("intro"));
        QTRY_COMPARE(store->generation(), quint64(1));
        QCOMPARE(fileObject(m_path).value(song("intro").id).toObject(),
                 (QJsonObject{{"title", "Amazing Grace"}, {"note", ""}}));
    }

    void noteEditsAreSavedOnceAfterAQuietMoment()
    {
        auto store = makeStore();
        for (const char* note : {"a", "ab", "abc", "abcd", "abcde"})
            store->setNote(QString::fromLatin1(note), song("intro"));
        // No event loop has run since the edits, so a delayed save cannot have happened yet.
        QVERIFY(!QFile::exists(m_path));

        QTRY_VERIFY(QFile::exists(m_path));
        QCOMPARE(fileObject(m_path).value(song("intro").id).toObject(), (QJsonObject{{"note", "abcde"}}));
        QCOMPARE(m_reader->calls.load(), 0);
    }

    void pendingNoteIsWrittenWhenTheStoreCloses()
    {
        auto store = makeStore();
        store->setNote(QStringLiteral("마지막 곡"), song("outro"));
        store.reset();
        // Checked straight after destruction, so closing must finish the write itself rather than
        // leave it to a timer.
        QCOMPARE(fileObject(m_path).value(song("outro").id).toObject(), (QJsonObject{{"note", "마지막 곡"}}));
    }

    void fileRoundTrip()
    {
        const QJsonObject stored{
            {song("a").id,
             QJsonObject{{"title", "주 하나님 지으신 모든 세계"}, {"artist", "찬양대"}, {"note", "전주 길게"}}},
            {song("b").id, QJsonObject{{"title", QJsonValue::Null}, {"note", ""}, {"tempo", 72}}},
        };
        QVERIFY(writeFile(m_path, QJsonDocument(stored).toJson()));
        auto store = makeStore();
        store->load();
        QCOMPARE(store->entries().size(), 2);
        QCOMPARE(store->entries().value(song("a").id),
                 (AudioDetails::Details{QStringLiteral("주 하나님 지으신 모든 세계"), QStringLiteral("찬양대"),
                                        QStringLiteral("전주 길게")}));
        // A null title counts as absent. On rewriting, both it and the unknown "tempo" key are
        // dropped.
        QCOMPARE(store->entries().value(song("b").id), (AudioDetails::Details{std::nullopt, std::nullopt, QString()}));

        store->setNote(QStringLiteral("후주"), song("a"));
        store.reset();
        const QJsonObject rewritten = fileObject(m_path);
        QCOMPARE(rewritten.value(song("a").id).toObject().value("note").toString(), QStringLiteral("후주"));
        QCOMPARE(rewritten.value(song("b").id).toObject(), (QJsonObject{{"note", ""}}));
    }

    // A file as earlier versions wrote it: read whole, and written again byte for
    // byte ("/" and U+2028 as they are, control characters escaped), with only
    // the format version added after the paths.
    void olderFileIsReadAndRewrittenUnchanged()
    {
        // Compact, with sorted keys, because the comparison below is byte for byte.
        const QByteArray old = "{\"/music/a.mp3\":{\"artist\":\"찬양대\",\"note\":\"전주\\n길게 \\\"천천히\\\"\","
                               "\"title\":\"주 하나님/지으신\"},"
                               "\"/music/b.mp3\":{\"note\":\"\"},"
                               "\"/music/🎵.mp3\":{\"note\":\"\\u001f\\t\u2028\x7f\\\\\",\"title\":\"\"}}";
        QVERIFY(writeFile(m_path, old));
        auto store = makeStore();
        store->load();
        QVERIFY(!store->isUnreadable());
        QCOMPARE(store->entries().size(), 3);
        QCOMPARE(store->entries().value(song("a").id),
                 (AudioDetails::Details{QStringLiteral("주 하나님/지으신"), QStringLiteral("찬양대"),
                                        QStringLiteral("전주\n길게 \"천천히\"")}));
        QCOMPARE(store->entries().value(song("🎵").id).note, QStringLiteral("\x1f\t\u2028\x7f\\"));

        // The text equals the stored note, yet setting it must still cause a save, or the version
        // would not appear.
        store->setNote(QStringLiteral("전주\n길게 \"천천히\""), song("a"));
        store.reset();
        QByteArray rewritten = old;
        // Inserts just before the closing brace.
        rewritten.insert(rewritten.size() - 1, ",\"formatVersion\":1");
        QCOMPARE(readFile(m_path), rewritten);
    }

    void unreadableFileIsNeverOverwritten_data()
    {
        // Each row runs with a fresh folder and reader. A title may be missing or null but not a
        // number, while a note is required and must be text.
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("not JSON") << QByteArray("{\"/music/a.mp3\": {\"note\": ");
        QTest::newRow("top level array") << QByteArray("[]");
        QTest::newRow("entry without note") << QByteArray("{\"/music/a.mp3\": {\"title\": \"A\"}}");
        QTest::newRow("note not text") << QByteArray("{\"/music/a.mp3\": {\"note\": 3}}");
        QTest::newRow("title not text") << QByteArray("{\"/music/a.mp3\": {\"title\": 1, \"note\": \"\"}}");
        QTest::newRow("entry not an object") << QByteArray("{\"/music/a.mp3\": \"A\"}");
    }
    void unreadableFileIsNeverOverwritten()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(m_path, bytes));

        auto store = makeStore();
        store->load();
        QVERIFY(store->isUnreadable());

        // Reads and notes still change what is shown…
        store->details(song("intro"));
        QTRY_COMPARE(store->generation(), quint64(1));
        store->setNote(QStringLiteral("메모"), song("intro"));
        QCOMPARE(store->details(song("intro")).note, QStringLiteral("메모"));
        // Closing would normally flush the pending note, so this is where an overwrite would
        // happen.
        store.reset();
        // …but the file keeps its bytes.
        QCOMPARE(readFile(m_path), bytes);
    }

    void reloadWithEqualEntriesIsSilent()
    {
        QVERIFY(writeFile(m_path, QByteArray("{\"/music/a.mp3\": {\"note\": \"x\"}}")));
        auto store = makeStore();
        store->load();
        // The spies are attached after the first load, whose own changes must not be counted.
        QSignalSpy entries(store.get(), &AudioDetails::entriesChanged);
        QSignalSpy unreadable(store.get(), &AudioDetails::isUnreadableChanged);
        store->load();
        QCOMPARE(entries.count(), 0);
        QCOMPARE(unreadable.count(), 0);
    }
};

// Runs under a QCoreApplication, whose event loop the waiting checks need.
QTEST_GUILESS_MAIN(tst_AudioDetails)
#include "tst_AudioDetails.moc"

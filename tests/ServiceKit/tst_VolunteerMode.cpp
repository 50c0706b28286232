// Volunteer mode: the PIN rule, setting it, leaving the mode with or without
// a PIN or by the owner's check, and opening playlist entries from the screen.
#include "../MediaKit/FakeAudioBackend.h"
#include "../Support/SongFixtures.h"

#include <LiveKit/LiveFixtures.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>

#include <Support/SettingsSandbox.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

void writeSong(const QString& path, const QString& text)
{
    using namespace vesperon::test;
    SongPtr song =
        songWith({groupWith({slideWith({textBox({StyledRun{text, textStyle(QStringLiteral("Noto Sans"))}})})})},
                 QSizeF(1920, 1080), QFileInfo(path).completeBaseName(), QUrl::fromLocalFile(path));
    song->write(QUrl::fromLocalFile(path));
}

// A songs folder with one song in the library, one song outside it, a
// picture, a music file and a folder.
struct EntryFiles {
    // The directory has to stay the first member: the paths below are initialised in order of
    // declaration and ask it for their place. For the same reason the songs folder comes before
    // the song inside it. QTemporaryDir deletes everything when the struct goes, so it must
    // outlive whatever reads the files.
    QTemporaryDir dir;
    QString songs = dir.filePath(QStringLiteral("곡"));
    QString inLibrary = QDir(songs).filePath(QStringLiteral("은혜.vesperon"));
    QString outside = dir.filePath(QStringLiteral("밖.vesperon"));
    QString picture = dir.filePath(QStringLiteral("광고.png"));
    QString music = dir.filePath(QStringLiteral("반주.mp3"));
    // A folder whose name ends like a picture's. Judging by the suffix alone would take it for
    // one.
    QString folder = dir.filePath(QStringLiteral("폴더.png"));

    EntryFiles()
    {
        // Both folders are made before the songs are written, since one of the songs goes into the
        // first.
        QDir().mkpath(songs);
        QDir().mkpath(folder);
        writeSong(inLibrary, QStringLiteral("은혜"));
        writeSong(outside, QStringLiteral("밖"));
        // A real picture, small but readable, in case the file's content is looked at and not just
        // its name.
        QImage image(16, 9, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.save(picture);
        QFile audio(music);
        // Sixty-four zero bytes are enough here: the test only queues the file, on a fake audio
        // backend.
        if (audio.open(QIODevice::WriteOnly))
            audio.write(QByteArray(64, '\0'));
    }
};

} // namespace

namespace {

// The fields of the stored form and each field's bytes: the digits must be
// none of them, in text or as bytes.
QStringList storedFields(const QString& stored)
{
    // Returns each field twice, first as text and then base64-decoded, so a value of four fields
    // gives eight entries. Decoding to Latin-1 keeps one character per byte, which makes the
    // comparison with the digits exact. Callers use contains() on the list, which matches whole
    // entries and not parts of them.
    QStringList fields = stored.split(u'$');
    // Splits again instead of walking the list being built: appending to a list during its own
    // loop would invalidate the iterators.
    for (const QString& field : stored.split(u'$'))
        fields << QString::fromLatin1(QByteArray::fromBase64(field.toLatin1()));
    return fields;
}

} // namespace

// The tests share the stored settings and nothing else. Each builds its own VolunteerMode, often
// after writing the settings by hand or through another instance, because a new instance stands
// for the next start of the program. The settings are reset before every test and every table row,
// so the order of the tests does not matter.
class tst_VolunteerMode : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private Q_SLOTS:
    // QSettings derives its default location from these two names, so they are set once, before
    // the first test touches a setting.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("VolunteerMode"));
    }
    void init() { m_settings.reset(); }

    // Each row starts from the PIN 1111, so the last column tells three results apart: 1111 means
    // refused and untouched, the typed digits mean replaced, and empty means cleared. Blanks at
    // the ends are trimmed, including the ideographic and the no-break space, but a line break is
    // not. Text that is empty after trimming clears the PIN and counts as accepted.
    void settingThePin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("pinAfter"); // empty for none
        QTest::newRow("four digits") << "2580" << true << "2580";
        QTest::newRow("spaces and tabs trimmed") << " \t2580\u3000 " << true << "2580";
        QTest::newRow("no-break space trimmed") << "\u00a02580" << true << "2580";
        QTest::newRow("line break kept, so refused") << "2580\n" << false << "1111";
        QTest::newRow("full-width digits") << "２５８０" << false << "1111";
        QTest::newRow("three digits and a letter") << "258a" << false << "1111";
        QTest::newRow("five digits") << "25801" << false << "1111";
        QTest::newRow("space between") << "25 80" << false << "1111";
        QTest::newRow("empty clears") << "" << true << "";
        QTest::newRow("blanks clear") << " \t " << true << "";
    }

    void settingThePin()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, pinAfter);
        VolunteerMode mode;
        QVERIFY(mode.setPIN(QStringLiteral("1111")));
        // The spy is attached after the first PIN is set, so it counts only the call under test.
        QSignalSpy changed(&mode, &VolunteerMode::changed);
        QCOMPARE(mode.setPIN(typed), accepted);
        QCOMPARE(mode.hasPIN(), !pinAfter.isEmpty());
        // With no PIN the expected text is empty, and an empty entry must not count as a match for
        // the missing PIN.
        QCOMPARE(mode.isPIN(pinAfter), !pinAfter.isEmpty());
        // Setting and clearing each announce one change; a refused entry announces none.
        QCOMPARE(changed.count(), pinAfter == u"1111" ? 0 : 1);
        // Clearing removes the key itself and does not leave an empty value behind.
        QCOMPARE(Settings::contains(QStringLiteral("volunteerMode.pin")), !pinAfter.isEmpty());
        // Only a digest is stored, never the digits.
        const QString stored = Settings::value(QStringLiteral("volunteerMode.pin")).toString();
        QVERIFY(pinAfter.isEmpty() || !storedFields(stored).contains(pinAfter));
        QVERIFY(pinAfter.isEmpty() || stored.startsWith(u"pbkdf2-sha256$"));
        // The next start reads what was stored.
        VolunteerMode next;
        QCOMPARE(next.hasPIN(), !pinAfter.isEmpty());
        QCOMPARE(next.isPIN(pinAfter), !pinAfter.isEmpty());
    }

    // The stored form tells nothing of the digits: salted, so the same PIN
    // set twice is stored differently, and no run of the digits appears.
    void theStoredPinIsASaltedDigest_data()
    {
        QTest::addColumn<QString>("pin");
        for (const char* pin : {"0000", "1234", "2580", "9999"})
            QTest::newRow(pin) << QString::fromLatin1(pin);
    }
    void theStoredPinIsASaltedDigest()
    {
        QFETCH(QString, pin);
        VolunteerMode mode;
        QVERIFY(mode.setPIN(pin));
        const QString first = Settings::value(QStringLiteral("volunteerMode.pin")).toString();
        const QStringList parts = first.split(u'$');
        // The stored text is scheme$iterations$salt$digest. The tampering test below picks its
        // fields by these positions, 0 to 3.
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts.at(0), u"pbkdf2-sha256");
        // A floor and not an exact count, so the work factor can be raised without touching the
        // test. Text that is no number reads as 0 and fails too.
        QVERIFY(parts.at(1).toInt() >= 100000);
        QCOMPARE(QByteArray::fromBase64(parts.at(2).toLatin1()).size(), 16);
        // A SHA-256 digest has 32 bytes.
        QCOMPARE(QByteArray::fromBase64(parts.at(3).toLatin1()).size(), 32);
        // Scheme and count are the same for every PIN; salt and digest are bytes
        // derived from it (base64 may happen to hold any run of digits).
        QVERIFY(!storedFields(first).contains(pin));
        // Unlike the whole-field check above, these two look for the digits anywhere in the bytes.
        // A chance hit is remote: four bytes fit at 13 places in the salt and 29 in the digest, 42
        // tries against about 4.3 billion values.
        QVERIFY(!QByteArray::fromBase64(parts.at(2).toLatin1()).contains(pin.toLatin1()));
        QVERIFY(!QByteArray::fromBase64(parts.at(3).toLatin1()).contains(pin.toLatin1()));
        // Clearing in between makes the second call a fresh setting, so the comparison does not
        // depend on what setPIN does with a PIN already in force.
        QVERIFY(mode.setPIN(QString()));
        QVERIFY(mode.setPIN(pin));
        const QString second = Settings::value(QStringLiteral("volunteerMode.pin")).toString();
        QVERIFY(second != first);
        QVERIFY(mode.isPIN(pin));
        // None of the table's PINs is 1235, so this is a wrong number in every row.
        QVERIFY(!mode.isPIN(QStringLiteral("1235")));
    }

    // A PIN an older version kept in clear still opens the mode, and the first
    // read replaces it with its digest.
    void aPlainStoredPinIsRewrittenOnce()
    {
        // The digits are written past setPIN, which would have stored a digest.
        QVERIFY(Settings::set(QStringLiteral("volunteerMode.pin"), QStringLiteral("4321")));
        VolunteerMode mode;
        QVERIFY(mode.hasPIN());
        const QString rewritten = Settings::value(QStringLiteral("volunteerMode.pin")).toString();
        QVERIFY(rewritten.startsWith(u"pbkdf2-sha256$"));
        QVERIFY(!storedFields(rewritten).contains(u"4321"_s));
        // Read again, the digest stays as it is.
        VolunteerMode again;
        // Equal text means the digest was not taken for a PIN and hashed again, nor given a new
        // salt. Either would change the stored value at every start.
        QCOMPARE(Settings::value(QStringLiteral("volunteerMode.pin")).toString(), rewritten);
        again.setOn(true);
        // The number can be tried without a prompt: requestExit has not been called here.
        QVERIFY(!again.exitWithPIN(QStringLiteral("1234")));
        QVERIFY(again.isOn());
        QVERIFY(again.exitWithPIN(QStringLiteral("4321")));
        QVERIFY(!again.isOn());
    }

    // An altered digest still guards the mode: no number opens it, the right one included.
    void aTamperedDigestIsRefused_data()
    {
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("replacement"); // empty: drop the part
        // The right length and valid base64, so only the comparison of the digests can refuse it.
        // The salt in the next row is well formed in the same way.
        QTest::newRow("another digest") << 3 << QString::fromLatin1(QByteArray(32, 'x').toBase64());
        QTest::newRow("another salt") << 2 << QString::fromLatin1(QByteArray(16, 's').toBase64());
        QTest::newRow("one iteration") << 1 << u"1"_s;
        QTest::newRow("no iterations") << 1 << u"0"_s;
        QTest::newRow("iterations not a number") << 1 << u"many"_s;
        // Two billion still fits an int, whose limit is 2147483647, so parsing alone does not stop
        // it. Actually running that many rounds would hold up the caller for a very long time.
        QTest::newRow("endless iterations") << 1 << u"2000000000"_s;
        // Four base64 characters decode to 3 bytes instead of 32.
        QTest::newRow("digest cut short") << 3 << u"AAAA"_s;
        // Qt skips characters outside the alphabet, so this decodes to nothing. An empty digest
        // must not match.
        QTest::newRow("digest not base64") << 3 << u"!!!!"_s;
        QTest::newRow("digest dropped") << 3 << QString();
    }
    void aTamperedDigestIsRefused()
    {
        QFETCH(int, part);
        QFETCH(QString, replacement);
        {
            // The block ends this instance before its stored text is altered; the one created
            // below then has only the altered text to go by.
            VolunteerMode mode;
            QVERIFY(mode.setPIN(QStringLiteral("1234")));
        }
        QStringList parts = Settings::value(QStringLiteral("volunteerMode.pin")).toString().split(u'$');
        if (replacement.isEmpty())
            parts.removeAt(part);
        else
            parts[part] = replacement;
        QVERIFY(Settings::set(QStringLiteral("volunteerMode.pin"), parts.join(u'$')));
        VolunteerMode mode;
        // Damage must not read as "no PIN", or requestExit would end the mode without asking. A
        // number that cannot be checked therefore still counts as a PIN, one that nothing matches.
        QVERIFY(mode.hasPIN());
        QVERIFY(!mode.isPIN(QStringLiteral("1234")));
        mode.setOn(true);
        mode.requestExit();
        QVERIFY(mode.isAskingPIN());
        QVERIFY(!mode.exitWithPIN(QStringLiteral("1234")));
        QVERIFY(!mode.exitWithPIN(QString()));
        QVERIFY(mode.isOn());
        // The owner check still ends it.
        QVERIFY(mode.exitForOwner(mode.promptGeneration()));
    }

    // The answer column is what exitWithPIN returns. It is true whenever the mode is off
    // afterwards, so a mode that was already off accepts even a wrong number. Unlike setPIN, the
    // entry is compared as typed: " 1234" is refused.
    void exitPaths_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("onAfter");
        QTest::newRow("off answers true") << false << "1234"
                                          << "0000" << true << false;
        QTest::newRow("right number") << true << "1234"
                                      << "1234" << true << false;
        QTest::newRow("wrong number") << true << "1234"
                                      << "1235" << false << true;
        QTest::newRow("not trimmed") << true << "1234"
                                     << " 1234" << false << true;
        QTest::newRow("empty entry") << true << "1234"
                                     << "" << false << true;
        QTest::newRow("no PIN, anything") << true << ""
                                          << "abc" << true << false;
    }

    void exitPaths()
    {
        QFETCH(bool, on);
        QFETCH(QString, pin);
        QFETCH(QString, entered);
        QFETCH(bool, answer);
        QFETCH(bool, onAfter);
        VolunteerMode mode;
        QVERIFY(mode.setPIN(pin));
        mode.setOn(on);
        mode.requestExit();
        // Only a mode that is on and has a PIN asks. Without a PIN, requestExit ends the mode at
        // once.
        QCOMPARE(mode.isAskingPIN(), on && !pin.isEmpty());
        if (!mode.isOn() && on)
            mode.setOn(true); // no PIN: requestExit ended it; try the number as well
        QCOMPARE(mode.exitWithPIN(entered), answer);
        QCOMPARE(mode.isOn(), onAfter);
        if (!onAfter)
            QVERIFY(!mode.isAskingPIN());
        // The on state is stored as well, so a restart comes back in the same mode.
        QCOMPARE(Settings::value(QStringLiteral("volunteerMode.isOn")).toBool(), onAfter);
        // The PIN outlives the session.
        QCOMPARE(mode.hasPIN(), !pin.isEmpty());
        QCOMPARE(mode.isPIN(pin), !pin.isEmpty());
    }

    // An owner check may finish long after it was started. Each prompt therefore has a generation
    // number: the caller reads it when the check begins and hands it back on success, and
    // exitForOwner acts only while that same prompt is still up.
    void anOwnerCheckAnswersOnlyItsPrompt()
    {
        VolunteerMode mode;
        QVERIFY(mode.setPIN(QStringLiteral("1234")));
        mode.setOn(true);
        mode.requestExit();
        const quint64 cancelled = mode.promptGeneration();
        mode.setIsAskingPIN(false);
        // The prompt went: its late success acts no more.
        QVERIFY(!mode.exitForOwner(cancelled));
        QVERIFY(mode.isOn());

        mode.requestExit();
        // Read while the prompt is up, as a caller starting a check would do. The PIN then ends
        // the session first.
        const quint64 asked = mode.promptGeneration();
        QVERIFY(mode.exitWithPIN(QStringLiteral("1234")));
        // A new session, and a new prompt in it: the first check's success is stale.
        mode.setOn(true);
        mode.requestExit();
        QVERIFY(!mode.exitForOwner(asked));
        QVERIFY(mode.isOn());
        QVERIFY(mode.isAskingPIN());
        // The current number works at once, so the refusals above came from stale numbers and not
        // from the state of the mode.
        QVERIFY(mode.exitForOwner(mode.promptGeneration()));
        QVERIFY(!mode.isOn());
        QVERIFY(!mode.isAskingPIN());
    }

    void setOffRemovesThePrompt()
    {
        VolunteerMode mode;
        QVERIFY(mode.setPIN(QStringLiteral("1234")));
        mode.setOn(true);
        mode.requestExit();
        QVERIFY(mode.isAskingPIN());
        mode.setOn(false);
        QVERIFY(!mode.isAskingPIN());
        // Asking to leave a mode that is off raises no prompt, even though a PIN is set.
        mode.requestExit();
        QVERIFY(!mode.isAskingPIN());
    }

    // The last column names the branch of checks that openEntry runs. "library item" and "indexed"
    // both open the song, the first as the library's own item and the second as a separate one.
    // Files are given by key, because their real paths exist only once the test has made its
    // temporary directory.
    void openEntry_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        const int song = int(PlaylistStore::Item::Kind::song);
        const int media = int(PlaylistStore::Item::Kind::media);
        QTest::newRow("song in the library") << song << "inLibrary"
                                             << "library item";
        // The same file name with its Hangul split into single letters. It differs as a string, so
        // it matches the library's entry only if the paths are normalised.
        QTest::newRow("song in the library, decomposed path") << song << "inLibraryNFD"
                                                              << "library item";
        QTest::newRow("song outside the library") << song << "outside"
                                                  << "indexed";
        QTest::newRow("song that is gone") << song << "gone"
                                           << "nothing";
        QTest::newRow("picture") << media << "picture"
                                 << "background";
        QTest::newRow("music") << media << "music"
                               << "queue";
        QTest::newRow("folder") << media << "folder"
                                << "nothing";
        QTest::newRow("media that is gone") << media << "gonePicture"
                                            << "nothing";
    }

    void openEntry()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        EntryFiles files;
        LibraryStore library(QUrl::fromLocalFile(files.songs), nullptr, files.dir.filePath("index.json"));
        // The spy has to exist before reload(), or an early signal would be missed.
        QSignalSpy saved(&library, &LibraryStore::indexSaved);
        library.reload();
        QVERIFY(saved.wait(5000));
        // One item: the other song lies beside the songs folder, not in it.
        QCOMPARE(library.items().size(), 1);

        // -1 starts the rig with no song open, which the "nothing" rows check at the end.
        test::LiveRig rig(-1);
        AudioEngine player(std::make_unique<test::FakeAudioBackend>(std::make_shared<test::FakeAudioWorld>()));
        rig.live->setMusicPlayer(&player);
        // Taken before the entry is opened, so the rows that must leave the live side alone can
        // compare against it.
        const QString before = test::fingerprint(*rig.live);

        const QHash<QString, QString> paths{
            {"inLibrary", files.inLibrary}, {"inLibraryNFD", files.inLibrary.normalized(QString::NormalizationForm_D)},
            {"outside", files.outside},     {"gone", files.dir.filePath("없는.vesperon")},
            {"picture", files.picture},     {"music", files.music},
            {"folder", files.folder},       {"gonePicture", files.dir.filePath("없는.png")},
        };
        PlaylistStore::Item item;
        item.id = QUuid::createUuid();
        item.kind = PlaylistStore::Item::Kind(kind);
        item.path = paths.value(file);
        item.title = file;
        VolunteerMode::openEntry(item, *rig.live, &library);

        if (expected == u"library item" || expected == u"indexed") {
            // The document may arrive later than the call returns, so this polls instead of
            // checking once.
            QTRY_VERIFY(rig.live->openDocument());
            QVERIFY(rig.live->showsRunningOrder());
            const LibraryItemPtr open = rig.live->openItem();
            // Compares the item pointers, not their contents: a library song must be the very item
            // the library holds.
            QCOMPARE(open == library.items().first(), expected == u"library item");
            QCOMPARE(open->info.url.toLocalFile().normalized(QString::NormalizationForm_C),
                     item.path.normalized(QString::NormalizationForm_C));
        } else if (expected == u"background") {
            QCOMPARE(rig.live->backgroundMedia()->url, QUrl::fromLocalFile(files.picture));
        } else if (expected == u"queue") {
            QCOMPARE(player.queue().size(), 1);
            QCOMPARE(player.queue().first().url, QUrl::fromLocalFile(files.music));
            QCOMPARE(player.currentIndex(), std::optional<int>(0));
            // Music goes to the player's queue and becomes current there, while the live state
            // stays as it was.
            QCOMPARE(test::fingerprint(*rig.live), before);
        } else {
            // Something that should not happen gives no signal to wait for. The short wait lets a
            // late load show itself before the checks.
            QTest::qWait(50);
            QCOMPARE(test::fingerprint(*rig.live), before);
            QVERIFY(!rig.live->openItem());
            QVERIFY(!rig.live->showsRunningOrder());
            QVERIFY(player.queue().isEmpty());
        }
    }

    // A PIN is four ASCII digits, and being text it may begin with 0. The full-width and
    // Arabic-Indic rows hold characters that Unicode also classes as digits, so QChar::isDigit
    // would let them through. The combining mark row has four code units too, but only three
    // digits, so length alone does not decide.
    void thePinRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four digits") << QStringLiteral("0427") << true;
        QTest::newRow("three digits") << QStringLiteral("042") << false;
        QTest::newRow("five digits") << QStringLiteral("04271") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("full-width digit") << QStringLiteral("04２7") << false;
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("04٢7") << false;
        QTest::newRow("combining mark") << QStringLiteral("042\u0301") << false;
        QTest::newRow("space") << QStringLiteral("04 7") << false;
    }

    void thePinRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(VolunteerMode::isValidPIN(text), valid);
    }

    // Stored text that is neither a digest nor four digits does not count as a PIN: "12a4" could
    // never be typed successfully, so the mode ends without asking. This differs from a damaged
    // digest, which keeps guarding.
    void leavingAsksForTheStoredPin_data()
    {
        QTest::addColumn<QString>("storedPin");
        QTest::addColumn<bool>("asksForPin");
        QTest::newRow("no PIN") << QString() << false;
        QTest::newRow("a PIN") << QStringLiteral("1234") << true;
        QTest::newRow("a stored text that is no PIN") << QStringLiteral("12a4") << false;
    }

    void leavingAsksForTheStoredPin()
    {
        QFETCH(QString, storedPin);
        QFETCH(bool, asksForPin);
        if (!storedPin.isEmpty())
            QVERIFY(Settings::set(QStringLiteral("volunteerMode.pin"), storedPin));
        // Both values are written before the instance is created, as if the program had been
        // closed in volunteer mode.
        QVERIFY(Settings::set(QStringLiteral("volunteerMode.isOn"), true));
        VolunteerMode mode;
        QVERIFY(mode.isOn());
        mode.requestExit();
        // One flag serves all three checks: if a PIN is asked for, the mode stays on and stored as
        // on; otherwise it has ended in both places.
        QCOMPARE(mode.isOn(), asksForPin);
        QCOMPARE(mode.isAskingPIN(), asksForPin);
        QCOMPARE(Settings::value(QStringLiteral("volunteerMode.isOn")).toBool(), asksForPin);
        // A stored text that is no PIN is left as it was; a PIN in clear
        // becomes its digest.
        const QString after = Settings::value(QStringLiteral("volunteerMode.pin")).toString();
        if (asksForPin)
            QVERIFY(after.startsWith(u"pbkdf2-sha256$") && !storedFields(after).contains(storedPin));
        else
            QCOMPARE(after, storedPin);
    }
};

// A core application is enough: QImage fills and saves pictures without a GUI.
QTEST_GUILESS_MAIN(tst_VolunteerMode)
#include "tst_VolunteerMode.moc"

/*
 * Tests a store of per-file playback settings (fit, end behaviour, mute) kept as one JSON object
 * keyed by local media path. Most tests write or omit a file in a fresh temporary folder, load it
 * into a MediaSettings, change an entry through a setter and then compare the bytes or JSON on
 * disk. The setters write at once, so the file can be read straight after the call. Other tests
 * follow the values the other way, through apply() onto a background cue. A file that fails to
 * decode switches the object to holding changes in memory only, and several tests fix that
 * boundary.
 */
#include "MediaTestSupport.h"

#include <MediaKit/MediaBin/MediaSettings.h>
#include <MediaKit/MediaBin/VesperonStore.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;

class tst_MediaSettings : public QObject {
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip all the test functions, so none runs on a sandbox that
    // could not be set up.
    void initTestCase() { QVERIFY(m_sandbox.isValid()); }
    // Qt Test calls this before each test function and again before each data row, so the shared
    // sandbox is reset between rows too.
    void init() { m_sandbox.reset(); }

    void defaultLocation()
    {
        MediaSettings settings;
        QCOMPARE(settings.fileURL().toLocalFile(), VesperonStore::support().toLocalFile() + "/media-settings.json");
    }

    void noFileIsEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("media-settings.json");
        MediaSettings settings(QUrl::fromLocalFile(path));
        settings.load();
        QVERIFY(settings.entries().isEmpty());
        QVERIFY(!settings.isUnreadable());
        // Loading must not create the file; the setter below is what first writes it.
        QVERIFY(!QFileInfo::exists(path));

        settings.setFit(MediaCue::Fit::fill, QUrl::fromLocalFile("/media/배경/a.mp4"));
        const QJsonObject written = QJsonDocument::fromJson(test::readFile(path)).object();
        // QJsonObject comparison ignores key order, so this checks content only; the exact byte
        // order is checked in olderFileIsReadAndRewrittenUnchanged.
        QCOMPARE(written, QJsonObject({{"/media/배경/a.mp4", QJsonObject({{"fit", "fill"}})}, {"formatVersion", 1}}));
        // Compact, and nothing left beside it from the atomic write.
        QVERIFY(!test::readFile(path).contains('\n'));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"media-settings.json"}));
    }

    void roundTrip()
    {
        QTemporaryDir dir;
        const QUrl file = QUrl::fromLocalFile(dir.filePath("media-settings.json"));
        const QUrl a = QUrl::fromLocalFile("/media/배경/a.mp4");
        // Decomposed Hangul: the two syllables of 찬양 become six code points, so the key differs in
        // bytes from the composed spelling although it looks the same. It has to survive the save
        // and reload below.
        const QUrl nfd =
            QUrl::fromLocalFile(QStringLiteral("/media/배경/찬양.mov").normalized(QString::NormalizationForm_D));
        MediaSettings settings(file);
        QSignalSpy changed(&settings, &MediaSettings::entriesChanged);
        settings.setFit(MediaCue::Fit::actualSize, a);
        settings.setEndBehavior(MediaCue::EndBehavior::holdLastFrame, a);
        settings.setMuted(false, a);
        settings.setMuted(true, nfd);
        // Repeats the value already held on purpose: a setter announces even when nothing changes,
        // unlike load().
        settings.setMuted(true, nfd);
        // Three calls for a and two for nfd give five signals.
        QCOMPARE(changed.count(), 5);
        // The three separate setters add up in one entry; none of them clears what an earlier one
        // stored.
        QCOMPARE(*settings.entry(a),
                 MediaSettings::Entry({MediaCue::Fit::actualSize, MediaCue::EndBehavior::holdLastFrame, false}));

        MediaSettings reread(file);
        QSignalSpy rereadChanged(&reread, &MediaSettings::entriesChanged);
        reread.load();
        QVERIFY(!reread.isUnreadable());
        QCOMPARE(reread.entries(), settings.entries());
        QCOMPARE(rereadChanged.count(), 1);
        // Loading what is already held tells nobody.
        reread.load();
        QCOMPARE(rereadChanged.count(), 1);
    }

    void apply_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isMuted");
        QTest::addColumn<MediaCue::EndBehavior>("endBehavior");
        QTest::addColumn<MediaCue::Fit>("fit");
        // Fixes the values a background cue ends up with when nothing is stored: muted, looping,
        // Fit::fit. The later rows change one of them and expect the others to stay at these.
        QTest::newRow("no entry") << QByteArray("{}") << true << MediaCue::EndBehavior::loop << MediaCue::Fit::fit;
        QTest::newRow("only the end") << QByteArray(R"({"/m/a.mp4":{"endBehavior":"black"}})") << true
                                      << MediaCue::EndBehavior::black << MediaCue::Fit::fit;
        QTest::newRow("explicit unmute") << QByteArray(R"({"/m/a.mp4":{"isMuted":false}})") << false
                                         << MediaCue::EndBehavior::loop << MediaCue::Fit::fit;
        // A null member counts as absent, so the cue stays muted, and an unknown member does not
        // make the file unreadable. The stored volume must not reach the cue, which apply() checks
        // against cue.volume.
        QTest::newRow("null and extra members")
            << QByteArray(R"({"/m/a.mp4":{"isMuted":null,"volume":0.5,"fit":"stretch"}})") << true
            << MediaCue::EndBehavior::loop << MediaCue::Fit::stretch;
        // JSON allows a slash to be written as \/, so this key decodes to the same /m/a.mp4.
        QTest::newRow("escaped path") << QByteArray(R"({"\/m\/a.mp4":{"fit":"fill"}})") << true
                                      << MediaCue::EndBehavior::loop << MediaCue::Fit::fill;
    }

    void apply()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, isMuted);
        QFETCH(MediaCue::EndBehavior, endBehavior);
        QFETCH(MediaCue::Fit, fit);
        QTemporaryDir dir;
        const QString path = dir.filePath("media-settings.json");
        QVERIFY(test::writeFile(path, json));
        MediaSettings settings(QUrl::fromLocalFile(path));
        settings.load();
        QVERIFY(!settings.isUnreadable());

        const MediaCue cue = MediaCue::background(QUrl::fromLocalFile("/m/a.mp4"));
        const MediaCue applied = settings.apply(cue);
        QCOMPARE(applied.isMuted, isMuted);
        QCOMPARE(applied.endBehavior, endBehavior);
        QCOMPARE(applied.fit, fit);
        QCOMPARE(applied.url, cue.url);
        QCOMPARE(applied.kind, cue.kind);
        QCOMPARE(applied.volume, cue.volume);
    }

    void extraMembersDroppedOnNextWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("media-settings.json");
        QVERIFY(test::writeFile(path, R"({"/m/a.mp4":{"isMuted":null,"volume":0.5}})"));
        MediaSettings settings(QUrl::fromLocalFile(path));
        settings.load();
        // Setting b rewrites the whole file from the entries held in memory. The null and the
        // unknown volume of a were not kept at load, so a comes back as an empty object, not as a
        // missing key.
        settings.setFit(MediaCue::Fit::fill, QUrl::fromLocalFile("/m/b.mp4"));
        const QJsonObject written = QJsonDocument::fromJson(test::readFile(path)).object();
        QCOMPARE(written, QJsonObject({{"/m/a.mp4", QJsonObject()},
                                       {"/m/b.mp4", QJsonObject({{"fit", "fill"}})},
                                       {"formatVersion", 1}}));
    }

    void undecodableFileIsNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("{not json");
        // An empty file is not the same as a missing one: noFileIsEmpty expects a missing file to
        // load as readable with no entries.
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("array at the top") << QByteArray("[]");
        // One unknown value makes the whole file unreadable; the entry is not simply skipped,
        // since the next write would then lose it.
        QTest::newRow("unknown fit") << QByteArray(R"({"/m/a.mp4":{"fit":"zoom"}})");
        QTest::newRow("unknown end") << QByteArray(R"({"/m/a.mp4":{"endBehavior":"stop"}})");
        QTest::newRow("mute as text") << QByteArray(R"({"/m/a.mp4":{"isMuted":"yes"}})");
        QTest::newRow("entry not an object") << QByteArray(R"({"/m/a.mp4":true})");
    }

    void undecodableFileIsNeverOverwritten()
    {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        const QString path = dir.filePath("media-settings.json");
        QVERIFY(test::writeFile(path, json));
        MediaSettings settings(QUrl::fromLocalFile(path));
        // The spy is attached before load() so that it catches the change made during that call.
        QSignalSpy unreadable(&settings, &MediaSettings::isUnreadableChanged);
        settings.load();
        QVERIFY(settings.isUnreadable());
        QCOMPARE(unreadable.count(), 1);

        const QUrl a = QUrl::fromLocalFile("/m/a.mp4");
        // Changes still take effect for this session: apply() below returns them, while the file
        // keeps its original bytes.
        settings.setMuted(false, a);
        settings.setFit(MediaCue::Fit::fill, a);
        QCOMPARE(settings.apply(MediaCue::background(a)).isMuted, false);
        QCOMPARE(settings.apply(MediaCue::background(a)).fit, MediaCue::Fit::fill);
        QCOMPARE(test::readFile(path), json);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"media-settings.json"}));
    }

    // A file as earlier versions wrote it reads back whole and is written again
    // byte for byte: keys in UTF-16 order (the emoji before the full-width
    // sign), escapes only where JSON needs them, an empty entry kept.
    void olderFileIsReadAndRewrittenUnchanged()
    {
        const QByteArray old =
            "{\"/m/\\u0001.mp4\":{\"isMuted\":false},"
            "\"/m/a\\\"b\\\\c\\td/e.mp4\":{\"endBehavior\":\"black\",\"fit\":\"actualSize\",\"isMuted\":true},"
            "\"/m/empty.mp4\":{},"
            "\"/m/\u110e\u1161\u11ab\u110b\u1163\u11bc.mov\":{\"isMuted\":true},"
            "\"/m/가.mp4\":{\"fit\":\"fill\"},"
            "\"/m/🎵.mp4\":{\"endBehavior\":\"holdLastFrame\"},"
            "\"/m/！.mp4\":{\"endBehavior\":\"loop\",\"fit\":\"fit\"}}";
        QTemporaryDir dir;
        const QString path = dir.filePath("media-settings.json");
        QVERIFY(test::writeFile(path, old));
        MediaSettings settings(QUrl::fromLocalFile(path));
        settings.load();
        QVERIFY(!settings.isUnreadable());
        QCOMPARE(settings.entries().size(), 7);
        const QUrl quoted = QUrl::fromLocalFile(QStringLiteral("/m/a\"b\\c\td/e.mp4"));
        QCOMPARE(*settings.entry(quoted),
                 MediaSettings::Entry({MediaCue::Fit::actualSize, MediaCue::EndBehavior::black, true}));
        // Members missing from the file stay unset in the entry and are not filled with defaults,
        // otherwise the rewrite would add them.
        QCOMPARE(*settings.entry(QUrl::fromLocalFile(QStringLiteral("/m/\u0001.mp4"))),
                 MediaSettings::Entry({std::nullopt, std::nullopt, false}));
        QCOMPARE(*settings.entry(QUrl::fromLocalFile(QStringLiteral("/m/empty.mp4"))), MediaSettings::Entry());
        QCOMPARE(settings.entry(QUrl::fromLocalFile(QStringLiteral("/m/🎵.mp4")))->endBehavior,
                 MediaCue::EndBehavior::holdLastFrame);

        // The entry already says muted, so this changes no value and serves only to trigger a
        // write.
        settings.setMuted(true, quoted);
        // Only the format version is added, after every path.
        QByteArray rewritten = old;
        // Inserts just before the closing brace. The key lands last because "f" (0x66) sorts after
        // the "/" (0x2F) that starts each path.
        rewritten.insert(rewritten.size() - 1, ",\"formatVersion\":1");
        QCOMPARE(test::readFile(path), rewritten);
    }

    void writeFailureIsSilent()
    {
        QTemporaryDir dir;
        // The test does not create the parent folder. Whatever becomes of the write, the value
        // must be readable from memory and the object must not report itself unreadable.
        MediaSettings settings(QUrl::fromLocalFile(dir.filePath("no such folder/media-settings.json")));
        settings.setMuted(true, QUrl::fromLocalFile("/m/a.mp4"));
        QCOMPARE(settings.entry(QUrl::fromLocalFile("/m/a.mp4"))->isMuted, true);
        QVERIFY(!settings.isUnreadable());
    }

private:
    test::MediaSandbox m_sandbox;
};

// The Q_OBJECT class is defined in a .cpp file, so moc's output has to be included after it.
QTEST_MAIN(tst_MediaSettings)
#include "tst_MediaSettings.moc"

/*
 * Moves the media folder between real directories and checks what becomes of the files, the stored
 * media root and the records that refer to the files. A background move goes through MediaMove: a
 * live check and references are given first, start() returns either a refusal text or nothing, and
 * statusText() is read again once finished has been emitted. The refusal for song and backup
 * folders is checked on VesperonStore::moveMedia() directly, and the wording on hand-built
 * results. The tests share the stored media root, so init() resets it before each one.
 */
#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/MediaBin/MediaSettings.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <ServiceKit/Settings/MediaMove.h>
#include <Support/TestFiles.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

// MigrationResult travels through the resultText table as a column, and QTest keeps columns by
// their metatype.
Q_DECLARE_METATYPE(MigrationResult)

namespace {

// Reads the media root at the time of the call, so the same arguments give another path after a
// move. Take the old paths before starting one.
QString mediaPath(const QString& shelf, const QString& name)
{
    return VesperonStore::mediaRoot().toLocalFile() + QLatin1Char('/') + shelf + QLatin1Char('/') + name;
}

// Gives each failure the same reason, which is the text the "not run" row expects to see.
MigrationResult result(int moved, QStringList failures, bool didRun)
{
    MigrationResult r;
    for (int i = 0; i < moved; ++i)
        r.moved << QStringLiteral("m%1").arg(i);
    for (const QString& name : failures)
        r.failed.append({name, QStringLiteral("같은 이름이 이미 있음")});
    r.didRun = didRun;
    return r;
}

} // namespace

// QTest runs the private slots: initTestCase() once, init() before each test and each data row,
// and a _data slot to fill the table of the test it is named after.
class MediaMoveTest : public QObject {
    Q_OBJECT

private slots:
    // QSettings and QStandardPaths build their locations from the organization name, so it is set
    // before the first test touches the store.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init();

    void resultText_data();
    void resultText();
    void movesFilesAndTheReferencesFollow_data();
    void movesFilesAndTheReferencesFollow();
    void refusedWhileLiveOrAlreadyMoving();
    void refusedIntoTheSongFolders();
    void referencesThatCouldNotBeStoredAreNamed();
};

// A test that moved the media leaves the stored root inside a temporary directory that is deleted
// with the test. Without this reset the next one would start from a folder that is gone.
void MediaMoveTest::init()
{
    QVERIFY(VesperonStore::setMediaRoot(VesperonStore::root()));
    QVERIFY(VesperonStore::ensureExists());
}

void MediaMoveTest::resultText_data()
{
    QTest::addColumn<MigrationResult>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("all moved") << result(12, {}, true) << "12개를 옮겼습니다.";
    QTest::newRow("none to move") << result(0, {}, true) << "0개를 옮겼습니다.";
    // The count covers all five failures, while only the first three are listed by name.
    QTest::newRow("five failures name three")
        << result(2, {"a", "b", "c", "d", "e"}, true) << "2개를 옮겼고, 5개는 원래 자리에 남았습니다: a, b, c";
    // With didRun false the text gives the reason of the failure instead of counts and names.
    QTest::newRow("not run") << result(0, {"대상"}, false) << "옮기지 못했습니다: 같은 이름이 이미 있음";
    // Neither run nor failed means there is nothing to say; the empty string here stands for no
    // text at all.
    QTest::newRow("already there: hidden") << result(0, {}, false) << QString();
}

void MediaMoveTest::resultText()
{
    QFETCH(MigrationResult, result);
    QFETCH(QString, text);
    const std::optional<QString> shown = MediaMove::resultText(result);
    QCOMPARE(shown.value_or(QString()), text);
    // value_or() turns a missing text into an empty one, so the comparison above can't tell the
    // two apart. This one insists that the optional itself is empty.
    QCOMPARE(shown.has_value(), !text.isEmpty());
}

void MediaMoveTest::movesFilesAndTheReferencesFollow_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("same file system") << QString();
    // Memory-backed, so a move there crosses file systems and copies.
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    // The second row exists only where /dev/shm is mounted, writable and on another device than
    // the temporary directory; elsewhere the test runs with the first row alone.
    if (shm.isValid() && shm.device() != QStorageInfo(QDir::tempPath()).device() &&
        QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        QTest::newRow("another file system") << QStringLiteral("/dev/shm");
}

void MediaMoveTest::movesFilesAndTheReferencesFollow()
{
    QFETCH(QString, base);
    // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the directory at the end
    // of the test.
    QTemporaryDir external(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/media-XXXXXX")
                                          : base + QStringLiteral("/vesperon-test-XXXXXX"));
    QVERIFY(external.isValid());
    const QString target = external.filePath(QStringLiteral("Vesperon 미디어"));

    const QString video = mediaPath(QStringLiteral("배경"), QStringLiteral("bg.mp4"));
    const QString music = mediaPath(QStringLiteral("음악"), QStringLiteral("hymn.mp3"));
    const QString clash = mediaPath(QStringLiteral("영상"), QStringLiteral("clash.mp4"));
    for (const QString& path : {video, music, clash})
        QVERIFY(test::writeFile(path, "media"));
    // A file of that name waits at the target: it stays behind, and so do its references.
    QVERIFY(test::writeFile(target + QStringLiteral("/영상/clash.mp4"), "other"));
    // Nothing is written at this path. The playlist is offered it along with the other two and
    // must end up with two entries.
    const QString elsewhere = external.filePath(QStringLiteral("elsewhere.mp4"));

    MediaSettings settings;
    settings.setMuted(true, QUrl::fromLocalFile(video));
    settings.setMuted(true, QUrl::fromLocalFile(clash));
    MediaPlaylists playlists;
    const auto playlist = playlists.create(QStringLiteral("예배"));
    for (const QString& path : {video, clash, elsewhere})
        if (const auto item = MediaItem::make(QUrl::fromLocalFile(path)))
            playlists.add(*item, playlist.id);
    QCOMPARE(playlists.playlists().first().paths.size(), 2);
    // Fixes the order, so the comparisons after the move also show that rewriting a path keeps its
    // position.
    playlists.reorder(playlist.id, {video, clash});
    // The files hold only the word "media", so this reader hands back the fallback as the title
    // instead of looking for tags.
    AudioDetails audio(std::nullopt, [](const QUrl&, const QString& fallback) {
        return AudioDetails::TitleAndArtist{fallback, std::nullopt};
    });
    const auto hymn = MediaItem::make(QUrl::fromLocalFile(music));
    QVERIFY(hymn);
    audio.setNote(QStringLiteral("후렴 두 번"), *hymn);

    MediaMove move(nullptr, [] { return false; });
    move.addReferences(settings, playlists, audio);
    // Created before start(), so the signal can't be missed.
    QSignalSpy finished(&move, &MediaMove::finished);
    QCOMPARE(move.start(QUrl::fromLocalFile(target)), std::optional<QString>());
    QCOMPARE(move.statusText(), std::optional(MediaMove::progressText()));
    QVERIFY(finished.wait(30000));

    // Three files were written: bg.mp4 and hymn.mp3 moved, clash.mp4 met its namesake.
    QCOMPARE(move.statusText(),
             std::optional<QString>(QStringLiteral("2개를 옮겼고, 1개는 원래 자리에 남았습니다: clash.mp4")));
    const QString movedVideo = target + QStringLiteral("/배경/bg.mp4");
    const QString movedMusic = target + QStringLiteral("/음악/hymn.mp3");
    QVERIFY(QFileInfo::exists(movedVideo));
    QVERIFY(!QFileInfo::exists(video));
    QVERIFY(QFileInfo::exists(clash));

    // In memory and on disk, moved files are found at their new place and the
    // file that stayed behind where it is.
    MediaSettings settingsAgain;
    // A fresh object knows only what load() finds, so this checks the stored record and not the
    // memory of the first object.
    settingsAgain.load();
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(QSet<QString>(settingsAgain.entries().keyBegin(), settingsAgain.entries().keyEnd()),
             (QSet<QString>{movedVideo, clash}));
    MediaPlaylists playlistsAgain;
    playlistsAgain.load();
    QCOMPARE(playlistsAgain.playlists().first().paths, (QStringList{movedVideo, clash}));
    QCOMPARE(playlists.playlists().first().paths, (QStringList{movedVideo, clash}));
    QVERIFY(audio.entries().contains(movedMusic));
    AudioDetails audioAgain;
    audioAgain.load();
    QCOMPARE(audioAgain.entries().value(movedMusic).note, QStringLiteral("후렴 두 번"));
    // The note was moved to the new key, not copied: the old path must be gone.
    QVERIFY(!audioAgain.entries().contains(music));
}

void MediaMoveTest::refusedWhileLiveOrAlreadyMoving()
{
    QTemporaryDir external;
    // Captured by reference, so changing it later changes what the same MediaMove sees at its next
    // start().
    bool live = true;
    MediaMove move(nullptr, [&live] { return live; });
    QCOMPARE(move.start(QUrl::fromLocalFile(external.filePath(QStringLiteral("m")))),
             std::optional<QString>(
                 QStringLiteral("송출 중에는 미디어 폴더를 옮길 수 없습니다. 송출을 끝낸 뒤 다시 시도하세요.")));
    // The refusal is reported by the return value of start() alone and leaves no status behind.
    QVERIFY(!move.statusText());
    QCOMPARE(VesperonStore::mediaRoot(), VesperonStore::root());

    live = false;
    QSignalSpy finished(&move, &MediaMove::finished);
    // No text returned means the move was accepted. The second start() follows without the event
    // loop running in between, so it meets the first move still under way and must return a
    // refusal.
    QVERIFY(!move.start(QUrl::fromLocalFile(external.filePath(QStringLiteral("m")))));
    QVERIFY(move.start(QUrl::fromLocalFile(external.filePath(QStringLiteral("n")))));
    QVERIFY(finished.wait(30000));
    // The root is the first target, so the refused request for "n" did not redirect the running
    // move.
    QCOMPARE(VesperonStore::mediaRoot().toLocalFile(), external.filePath(QStringLiteral("m")));
}

void MediaMoveTest::refusedIntoTheSongFolders()
{
    // With the media outside, the songs folders are no longer below the media root.
    QTemporaryDir external;
    QVERIFY(VesperonStore::setMediaRoot(QUrl::fromLocalFile(external.path())));
    for (const QUrl& inside : {VesperonStore::songs(), VesperonStore::backups()}) {
        const QString target = inside.toLocalFile() + QStringLiteral("/Vesperon 미디어");
        const MigrationResult refused = VesperonStore::moveMedia(QUrl::fromLocalFile(target));
        QVERIFY(!refused.didRun);
        QCOMPARE(
            MediaMove::resultText(refused),
            std::optional<QString>(QStringLiteral("옮기지 못했습니다: 곡 폴더나 백업 폴더 안으로는 옮길 수 없습니다")));
        // Checked in each round, so the second folder is tried from the same starting point as the
        // first.
        QCOMPARE(VesperonStore::mediaRoot().toLocalFile(), external.path());
    }
}

void MediaMoveTest::referencesThatCouldNotBeStoredAreNamed()
{
    QTemporaryDir external;
    MediaMove move(nullptr, [] { return false; });
    int asked = 0;
    // The callback's return value says whether the record took the new location; a false puts its
    // name in the status text.
    move.addReference({QStringLiteral("세션의 배경"), [&asked](const MediaRelocation&) {
                           ++asked;
                           return false;
                       }});
    move.addReference({QStringLiteral("미디어 재생목록"), [&asked](const MediaRelocation&) {
                           ++asked;
                           return true;
                       }});
    QSignalSpy finished(&move, &MediaMove::finished);
    QVERIFY(!move.start(QUrl::fromLocalFile(external.filePath(QStringLiteral("m")))));
    QVERIFY(finished.wait(30000));
    // Both are asked: a failing reference does not keep the next one from being called, and
    // neither does a move of 0 files.
    QCOMPARE(asked, 2);
    QCOMPARE(move.statusText(), std::optional<QString>(QStringLiteral(
                                    "0개를 옮겼습니다. 다음 기록은 새 위치로 바꾸지 못했습니다: 세션의 배경")));
}

// A QCoreApplication is enough here: the waits need an event loop but no display.
QTEST_GUILESS_MAIN(MediaMoveTest)
#include "tst_MediaMove.moc"

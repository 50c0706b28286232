// Saving songs as native files, and keeping backups, without losing anything.
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongBackup.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>

#include <Platform/Core/Error.h>

#include <Support/SongFixtures.h>
#include <Support/TestFiles.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// One group, one slide and one box, which is what plainText() and the first() calls below rely on.
// Without a file the song has no target of its own for write().
SongPtr makeSong(const QString& text, std::optional<QUrl> fileURL = std::nullopt)
{
    const TextElementPtr box = test::textBox({{text, TextStyle::fallback()}}, RVRect3D{96, 86, 0, 1728, 908});
    return test::songWith({test::groupWith({test::slideWith({box})}, u"후렴"_s)}, QSizeF(1920, 1080), u"곡"_s,
                          std::move(fileURL));
}

// Reads the file back through the codec, so a passing comparison also shows that the saved bytes
// decode to a song.
QString plainText(const QString& path)
{
    return SongCodec::read(QUrl::fromLocalFile(path))->slides().first()->combinedText();
}

// Two songs of one name in different folders, and the backup folder they share.
struct SameNamedSongs {
    QString a;
    QString b;
    // Only a path: nothing creates this folder beforehand, so the first backUp() has to.
    QString folder;
};

SameNamedSongs sameNamedSongs(const QTemporaryDir& dir)
{
    SameNamedSongs songs{dir.filePath(u"예배/Hymn.vesperon"_s), dir.filePath(u"수련회/Hymn.vesperon"_s),
                         dir.filePath(u"backup"_s)};
    // QVERIFY leaves with a bare return, which a function with a result cannot use, so a failed
    // setup ends the whole run.
    if (!test::writeFile(songs.a, "song A") || !test::writeFile(songs.b, "song B"))
        qFatal("could not write the test songs");
    return songs;
}

} // namespace

// The first half covers Song::write() and encoded(), the second SongBackup::backUp() and the index
// that ties each copy to its source file. Slots that need files make their own temporary folder,
// so no test depends on what another left behind.
class TestSongSave : public QObject {
    Q_OBJECT

private slots:
    void withoutTargetFails();
    void writesInPlace_data();
    void writesInPlace();
    void foreignExtensionBecomesNative();
    void besideADocument();
    void neverOverwritesANativeFileBesideADocument();
    void failedEncodingKeepsTheOldFile();
    void encoded();

    void backupCopiesOnce();
    void sameNameFromAnotherFolderKeepsItsOwnCopy();
    void olderCopiesWithoutIndexCountAsTheFiles();
    void backupPassesFoldersBy();
    void olderIndexIsKeptByteForByte();
    void backupFailures();
    void damagedIndexClaimsNoCopy_data();
    void damagedIndexClaimsNoCopy();
};

void TestSongSave::withoutTargetFails()
{
    const SongPtr song = makeSong(u"a"_s);
    // Caught by hand because the kind of the error is checked too, not just that one is thrown.
    try {
        song->write();
        QFAIL("a song without a file was saved");
    } catch (const FileSystemError& error) {
        QCOMPARE(error.kind(), FileSystemError::Kind::noSuchFile);
    }
    // The failed save must not have given the song a file.
    QVERIFY(!song->fileURL);
}

void TestSongSave::writesInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("lower case") << u"Song.vesperon"_s;
    // The extension is compared without regard to case, so this name counts as native and is not
    // changed to "Song.vesperon".
    QTest::newRow("upper case keeps its name") << u"Song.VESPERON"_s;
    QTest::newRow("Korean name") << u"주 하나님 지으신 모든 세계.vesperon"_s;
}

void TestSongSave::writesInPlace()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const SongPtr song = makeSong(u"처음"_s, QUrl::fromLocalFile(path));
    song->write();
    song->slides().first()->textElements().first()->setPlainText(u"둘째"_s);
    song->write();
    QCOMPARE(plainText(path), u"둘째"_s);
    // The second save replaced the first: no numbered sibling and no leftover file. A song may
    // overwrite its own native file; the numbering tested further down is for names taken beside a
    // document.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(path));
}

void TestSongSave::foreignExtensionBecomesNative()
{
    QTemporaryDir dir;
    const SongPtr song = makeSong(u"a"_s);
    song->write(QUrl::fromLocalFile(dir.filePath(u"export.json"_s)));
    // The extension is replaced, not added to, and fileURL names the file really written, not the
    // one asked for.
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(dir.filePath(u"export.vesperon"_s)));
    QVERIFY(QFile::exists(dir.filePath(u"export.vesperon"_s)));
    QVERIFY(!QFile::exists(dir.filePath(u"export.json"_s)));
}

void TestSongSave::besideADocument()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(u"Hymn.pro6"_s);
    QVERIFY(test::writeFile(document, "<RVPresentationDocument/>"));
    const SongPtr song = makeSong(u"가사"_s, QUrl::fromLocalFile(document));
    song->write();
    const QString native = dir.filePath(u"Hymn.vesperon"_s);
    // The song moves on to the native file and the document keeps its bytes. This switch of
    // fileURL is what makes the next write() save in place.
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(native));
    QCOMPARE(test::readFile(document), QByteArray("<RVPresentationDocument/>"));
    // Later saves go to the native file.
    song->slides().first()->textElements().first()->setPlainText(u"고친 가사"_s);
    song->write();
    QCOMPARE(plainText(native), u"고친 가사"_s);
    // The document and one native file: the second save did not make a "Hymn 2.vesperon".
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestSongSave::neverOverwritesANativeFileBesideADocument()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(u"Hymn.pro6"_s);
    QVERIFY(test::writeFile(document, "<RVPresentationDocument/>"));
    // A native file of the same name already holds another song (or edits saved before).
    const QString existing = dir.filePath(u"Hymn.vesperon"_s);
    makeSong(u"먼저 저장한 곡"_s)->write(QUrl::fromLocalFile(existing));
    const QByteArray before = test::readFile(existing);
    // These bytes are no song, yet the name is taken all the same, so the search has to go on to
    // 3.
    QVERIFY(test::writeFile(dir.filePath(u"Hymn 2.vesperon"_s), "taken too"));

    const SongPtr song = makeSong(u"새 곡"_s, QUrl::fromLocalFile(document));
    song->write();
    const QString third = dir.filePath(u"Hymn 3.vesperon"_s);
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(third));
    QCOMPARE(plainText(third), u"새 곡"_s);
    QCOMPARE(test::readFile(existing), before);
    QCOMPARE(test::readFile(dir.filePath(u"Hymn 2.vesperon"_s)), QByteArray("taken too"));
    QCOMPARE(test::readFile(document), QByteArray("<RVPresentationDocument/>"));

    // The same through an explicit target with a foreign extension.
    const SongPtr other = makeSong(u"다른 곡"_s);
    other->write(QUrl::fromLocalFile(document));
    // 4, because the save above has just taken 3.
    QCOMPARE(other->fileURL, QUrl::fromLocalFile(dir.filePath(u"Hymn 4.vesperon"_s)));
    QCOMPARE(test::readFile(existing), before);
}

void TestSongSave::failedEncodingKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Song.vesperon"_s);
    const SongPtr song = makeSong(u"a"_s, QUrl::fromLocalFile(path));
    song->write();
    const QByteArray before = test::readFile(path);
    // JSON has no way to write NaN, so the encoder throws. Encoding therefore has to finish before
    // a file is opened or fileURL is changed.
    song->slides().first()->textElements().first()->opacity = qQNaN();
    QVERIFY_THROWS_EXCEPTION(SongCodec::EncodingError,
                             song->write(QUrl::fromLocalFile(dir.filePath(u"New.vesperon"_s))));
    // The failed save to a new place must leave the song pointing at its old file; the write()
    // below, which names no target, relies on that.
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(path));
    QVERIFY_THROWS_EXCEPTION(SongCodec::EncodingError, song->write());
    QCOMPARE(test::readFile(path), before);
    QVERIFY(!QFile::exists(dir.filePath(u"New.vesperon"_s)));
}

void TestSongSave::encoded()
{
    const SongPtr song = makeSong(u"a"_s);
    // encoded() has to raise the version in the song itself, not only in the bytes: the field is
    // read back afterwards, and a separate encode of the same song must then give equal bytes.
    song->formatVersion = 0;
    const QByteArray bytes = song->encoded();
    QCOMPARE(song->formatVersion, 1);
    QCOMPARE(bytes, SongCodec::encode(*song));
    QVERIFY(bytes.contains("\"formatVersion\":1"));
}

void TestSongSave::backupCopiesOnce()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"곡/Hymn.vesperon"_s);
    QVERIFY(test::writeFile(file, "first"));
    const QString folder = dir.filePath(u"Vesperon 백업/nested"_s); // made with its parents

    const SongBackup::Outcome first = SongBackup::backUp(file, folder);
    QVERIFY(first.copied);
    QCOMPARE(first.backupPath, QDir(folder).filePath(u"Hymn.vesperon"_s));
    QCOMPARE(test::readFile(first.backupPath), QByteArray("first"));

    // The oldest copy stays.
    QVERIFY(test::writeFile(file, "second"));
    const SongBackup::Outcome again = SongBackup::backUp(file, folder);
    // Not copying is no failure: backupPath still names the copy kept from the first call, and the
    // edited file does not replace it.
    QVERIFY(!again.copied);
    QCOMPARE(again.backupPath, first.backupPath);
    QCOMPARE(test::readFile(first.backupPath), QByteArray("first"));
}

void TestSongSave::sameNameFromAnotherFolderKeepsItsOwnCopy()
{
    QTemporaryDir dir;
    // Bound by position, so the names must follow the field order of SameNamedSongs; all three are
    // strings, and a swap would still compile.
    const auto [a, b, folder] = sameNamedSongs(dir);

    QCOMPARE(SongBackup::backUp(a, folder).backupPath, dir.filePath(u"backup/Hymn.vesperon"_s));
    const SongBackup::Outcome forB = SongBackup::backUp(b, folder);
    QVERIFY(forB.copied);
    // The plain name holds song A's copy, so B's copy takes the next free number instead of
    // passing A's off as its own.
    QCOMPARE(forB.backupPath, dir.filePath(u"backup/Hymn 2.vesperon"_s));
    QCOMPARE(test::readFile(dir.filePath(u"backup/Hymn.vesperon"_s)), QByteArray("song A"));
    QCOMPARE(test::readFile(forB.backupPath), QByteArray("song B"));

    // Each file finds its own copy again.
    QVERIFY(test::writeFile(a, "song A edited"));
    QVERIFY(test::writeFile(b, "song B edited"));
    // Both sources have changed by now, so a match by content would fail; each copy is found
    // through the source path noted in the index.
    QVERIFY(!SongBackup::backUp(a, folder).copied);
    const SongBackup::Outcome bAgain = SongBackup::backUp(b, folder);
    QVERIFY(!bAgain.copied);
    QCOMPARE(bAgain.backupPath, forB.backupPath);
    QCOMPARE(test::readFile(forB.backupPath), QByteArray("song B"));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2); // the index file is hidden
}

void TestSongSave::olderCopiesWithoutIndexCountAsTheFiles()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"songs/Hymn.pro6"_s);
    QVERIFY(test::writeFile(file, "now"));
    QVERIFY(test::writeFile(dir.filePath(u"backup/Hymn.pro6"_s), "long ago"));
    // With no index at all, a file of the same name in the backup folder is taken as this song's
    // copy and kept. An index that is there but unreadable is treated differently, see
    // damagedIndexClaimsNoCopy().
    const SongBackup::Outcome outcome = SongBackup::backUp(file, dir.filePath(u"backup"_s));
    QVERIFY(!outcome.copied);
    QCOMPARE(test::readFile(outcome.backupPath), QByteArray("long ago"));
}

void TestSongSave::backupPassesFoldersBy()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"songs/Hymn.vesperon"_s);
    QVERIFY(test::writeFile(file, "song"));
    // A folder sits where the copy would go. Unlike a plain file of that name it cannot count as
    // an existing copy, so the copy gets a number.
    QVERIFY(QDir().mkpath(dir.filePath(u"backup/Hymn.vesperon"_s)));
    const SongBackup::Outcome outcome = SongBackup::backUp(file, dir.filePath(u"backup"_s));
    QVERIFY(outcome.copied);
    QCOMPARE(outcome.backupPath, dir.filePath(u"backup/Hymn 2.vesperon"_s));
}

// An index as earlier versions wrote it is read, and the next copy adds its entry
// in the same form: entries in name order, paths as they are.
void TestSongSave::olderIndexIsKeptByteForByte()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"backup"_s);
    // The quotes in the name make the new entry need escaping, in both its name and its source.
    const QString file = dir.filePath(u"곡/Amazing \"Grace\".vesperon"_s);
    QVERIFY(test::writeFile(file, "song"));
    // The index stores canonical paths. The temporary folder may itself be reached through a
    // symbolic link, so the plain path could differ from the stored one.
    const QString source = QFileInfo(file).canonicalFilePath();
    // Korean text and slashes stand unescaped, and the four backslashes in this literal are two in
    // the JSON, meaning one in the path. Rewriting the index must change none of this.
    const QByteArray old = "{\"files\":[{\"name\":\"Hymn.vesperon\",\"source\":\"/곡/Hymn.vesperon\"},"
                           "{\"name\":\"주 하나님.vesperon\",\"source\":\"/a\\\\b/주 하나님.vesperon\"}]}";
    QVERIFY(test::writeFile(QDir(folder).filePath(SongBackup::indexFileName()), old));

    QVERIFY(SongBackup::backUp(file, folder).copied);

    // Kept as it was, with the format version added after "files".
    QByteArray expected = old;
    expected.insert(expected.size() - 1, ",\"formatVersion\":1");
    // "Amazing" sorts before "Hymn", so the new entry goes right behind the opening bracket, with
    // a comma after it.
    expected.insert(int(std::strlen("{\"files\":[")), "{\"name\":\"Amazing \\\"Grace\\\".vesperon\",\"source\":\"" +
                                                          source.toUtf8().replace("\"", "\\\"") + "\"},");
    QCOMPARE(test::readFile(QDir(folder).filePath(SongBackup::indexFileName())), expected);
}

void TestSongSave::backupFailures()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Hymn.vesperon"_s);
    QVERIFY(test::writeFile(file, "song"));
    QVERIFY(test::writeFile(dir.filePath(u"not a folder"_s), "x"));
    // The backup folder's name is taken by a plain file, so the folder cannot be made.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, SongBackup::backUp(file, dir.filePath(u"not a folder"_s)));
    QVERIFY_THROWS_EXCEPTION(FileSystemError,
                             SongBackup::backUp(dir.filePath(u"missing.vesperon"_s), dir.filePath(u"backup"_s)));
    // A failed copy must not leave a file under the song's name, which a later call could take for
    // a real backup.
    QVERIFY(!QFile::exists(dir.filePath(u"backup/missing.vesperon"_s)));
}

void TestSongSave::damagedIndexClaimsNoCopy_data()
{
    QTest::addColumn<QByteArray>("index");
    // Each row breaks the index one level deeper: the JSON itself, the outermost value, the list,
    // then a single entry.
    QTest::newRow("not JSON") << QByteArray("{\"files\":[{\"name\":\"Hymn.vesperon\",");
    QTest::newRow("not an object") << QByteArray("[]");
    QTest::newRow("files not a list") << QByteArray("{\"files\":\"Hymn.vesperon\"}");
    QTest::newRow("entry without source") << QByteArray("{\"files\":[{\"name\":\"Hymn.vesperon\"}]}");
}

// Which copy belongs to which file is known only from the index: without it,
// the copy of another song of the same name must not pass for this song's.
void TestSongSave::damagedIndexClaimsNoCopy()
{
    QFETCH(QByteArray, index);
    QTemporaryDir dir;
    const auto [a, b, folder] = sameNamedSongs(dir);
    // A's copy now holds the plain name. If a damaged index were read as no index, the rule for
    // older copies would hand this one to B, and B would never be backed up.
    QVERIFY(SongBackup::backUp(a, folder).copied);
    const QString indexPath = QDir(folder).filePath(SongBackup::indexFileName());
    QVERIFY(test::writeFile(indexPath, index));

    bool refused = false;
    try {
        SongBackup::backUp(b, folder);
    } catch (const FileSystemError& error) {
        // Looks for a fragment of the message, so rewording it in SongBackup means changing it
        // here. If backUp() returns normally, refused stays false and the test fails.
        refused = error.description().contains(u"백업 목록을 읽을 수 없어"_s);
    }

    QVERIFY(refused);
    // The damaged index stays as it was, not replaced by a fresh one, and no numbered copy appears
    // that no index entry would account for.
    QCOMPARE(test::readFile(indexPath), index);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"Hymn.vesperon"_s});
    QCOMPARE(test::readFile(QDir(folder).filePath(u"Hymn.vesperon"_s)), QByteArray("song A"));
}

QTEST_GUILESS_MAIN(TestSongSave)
#include "tst_SongSave.moc"

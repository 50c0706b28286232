// Saving songs as native files, and keeping backups, without losing anything.
#include <SongKit/Slide.h>
#include <SongKit/SlideGroup.h>
#include <SongKit/Song.h>
#include <SongKit/SongBackup.h>
#include <SongKit/SongCodec.h>
#include <SongKit/TextElement.h>

#include <Platform/Error.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

SongPtr makeSong(const QString& text, std::optional<QUrl> fileURL = std::nullopt)
{
    auto box = std::make_shared<TextElement>(u"T"_s, RVRect3D{96, 86, 0, 1728, 908}, VerticalAlignment::middle, 1,
                                             false, false, std::nullopt, std::nullopt,
                                             QList<StyledRun>{{text, TextStyle::fallback()}});
    auto slide = std::make_shared<Slide>(u"S"_s, QString(), QString(), QString(), true, RVColor::black, std::nullopt,
                                         QList<SlideElement>{box});
    auto group = std::make_shared<SlideGroup>(u"G"_s, u"후렴"_s, RVColor::clear, QList<SlidePtr>{slide});
    return std::make_shared<Song>(u"U"_s, u"곡"_s, std::nullopt, std::nullopt, QSizeF(1920, 1080), CCLIInfo{},
                                  QList<SlideGroupPtr>{group}, QList<SongArrangement>{}, std::move(fileURL));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString plainText(const QString& path)
{
    return SongCodec::read(QUrl::fromLocalFile(path))->slides().first()->combinedText();
}

// Two songs of one name in different folders, and the backup folder they share.
struct SameNamedSongs {
    QString a;
    QString b;
    QString folder;
};

SameNamedSongs sameNamedSongs(const QTemporaryDir& dir)
{
    SameNamedSongs songs{dir.filePath(u"예배/Hymn.vesperon"_s), dir.filePath(u"수련회/Hymn.vesperon"_s),
                         dir.filePath(u"backup"_s)};
    writeFile(songs.a, "song A");
    writeFile(songs.b, "song B");
    return songs;
}

} // namespace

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
    void backupFailures();
    void damagedIndexClaimsNoCopy_data();
    void damagedIndexClaimsNoCopy();
};

void TestSongSave::withoutTargetFails()
{
    const SongPtr song = makeSong(u"a"_s);
    try {
        song->write();
        QFAIL("a song without a file was saved");
    } catch (const FileSystemError& error) {
        QCOMPARE(error.kind(), FileSystemError::Kind::noSuchFile);
    }
    QVERIFY(!song->fileURL);
}

void TestSongSave::writesInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("lower case") << u"Song.vesperon"_s;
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
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(path));
}

void TestSongSave::foreignExtensionBecomesNative()
{
    QTemporaryDir dir;
    const SongPtr song = makeSong(u"a"_s);
    song->write(QUrl::fromLocalFile(dir.filePath(u"export.json"_s)));
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(dir.filePath(u"export.vesperon"_s)));
    QVERIFY(QFile::exists(dir.filePath(u"export.vesperon"_s)));
    QVERIFY(!QFile::exists(dir.filePath(u"export.json"_s)));
}

void TestSongSave::besideADocument()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(u"Hymn.pro6"_s);
    writeFile(document, "<RVPresentationDocument/>");
    const SongPtr song = makeSong(u"가사"_s, QUrl::fromLocalFile(document));
    song->write();
    const QString native = dir.filePath(u"Hymn.vesperon"_s);
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(native));
    QCOMPARE(readFile(document), QByteArray("<RVPresentationDocument/>"));
    // Later saves go to the native file.
    song->slides().first()->textElements().first()->setPlainText(u"고친 가사"_s);
    song->write();
    QCOMPARE(plainText(native), u"고친 가사"_s);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestSongSave::neverOverwritesANativeFileBesideADocument()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(u"Hymn.pro6"_s);
    writeFile(document, "<RVPresentationDocument/>");
    // A native file of the same name already holds another song (or edits saved before).
    const QString existing = dir.filePath(u"Hymn.vesperon"_s);
    makeSong(u"먼저 저장한 곡"_s)->write(QUrl::fromLocalFile(existing));
    const QByteArray before = readFile(existing);
    writeFile(dir.filePath(u"Hymn 2.vesperon"_s), "taken too");

    const SongPtr song = makeSong(u"새 곡"_s, QUrl::fromLocalFile(document));
    song->write();
    const QString third = dir.filePath(u"Hymn 3.vesperon"_s);
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(third));
    QCOMPARE(plainText(third), u"새 곡"_s);
    QCOMPARE(readFile(existing), before);
    QCOMPARE(readFile(dir.filePath(u"Hymn 2.vesperon"_s)), QByteArray("taken too"));
    QCOMPARE(readFile(document), QByteArray("<RVPresentationDocument/>"));

    // The same through an explicit target with a foreign extension.
    const SongPtr other = makeSong(u"다른 곡"_s);
    other->write(QUrl::fromLocalFile(document));
    QCOMPARE(other->fileURL, QUrl::fromLocalFile(dir.filePath(u"Hymn 4.vesperon"_s)));
    QCOMPARE(readFile(existing), before);
}

void TestSongSave::failedEncodingKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Song.vesperon"_s);
    const SongPtr song = makeSong(u"a"_s, QUrl::fromLocalFile(path));
    song->write();
    const QByteArray before = readFile(path);
    song->slides().first()->textElements().first()->opacity = qQNaN();
    QVERIFY_THROWS_EXCEPTION(SongCodec::EncodingError,
                             song->write(QUrl::fromLocalFile(dir.filePath(u"New.vesperon"_s))));
    QCOMPARE(song->fileURL, QUrl::fromLocalFile(path));
    QVERIFY_THROWS_EXCEPTION(SongCodec::EncodingError, song->write());
    QCOMPARE(readFile(path), before);
    QVERIFY(!QFile::exists(dir.filePath(u"New.vesperon"_s)));
}

void TestSongSave::encoded()
{
    const SongPtr song = makeSong(u"a"_s);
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
    writeFile(file, "first");
    const QString folder = dir.filePath(u"Vesperon 백업/nested"_s); // made with its parents

    const SongBackup::Outcome first = SongBackup::backUp(file, folder);
    QVERIFY(first.copied);
    QCOMPARE(first.backupPath, QDir(folder).filePath(u"Hymn.vesperon"_s));
    QCOMPARE(readFile(first.backupPath), QByteArray("first"));

    // The oldest copy stays.
    writeFile(file, "second");
    const SongBackup::Outcome again = SongBackup::backUp(file, folder);
    QVERIFY(!again.copied);
    QCOMPARE(again.backupPath, first.backupPath);
    QCOMPARE(readFile(first.backupPath), QByteArray("first"));
}

void TestSongSave::sameNameFromAnotherFolderKeepsItsOwnCopy()
{
    QTemporaryDir dir;
    const auto [a, b, folder] = sameNamedSongs(dir);

    QCOMPARE(SongBackup::backUp(a, folder).backupPath, dir.filePath(u"backup/Hymn.vesperon"_s));
    const SongBackup::Outcome forB = SongBackup::backUp(b, folder);
    QVERIFY(forB.copied);
    QCOMPARE(forB.backupPath, dir.filePath(u"backup/Hymn 2.vesperon"_s));
    QCOMPARE(readFile(dir.filePath(u"backup/Hymn.vesperon"_s)), QByteArray("song A"));
    QCOMPARE(readFile(forB.backupPath), QByteArray("song B"));

    // Each file finds its own copy again.
    writeFile(a, "song A edited");
    writeFile(b, "song B edited");
    QVERIFY(!SongBackup::backUp(a, folder).copied);
    const SongBackup::Outcome bAgain = SongBackup::backUp(b, folder);
    QVERIFY(!bAgain.copied);
    QCOMPARE(bAgain.backupPath, forB.backupPath);
    QCOMPARE(readFile(forB.backupPath), QByteArray("song B"));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2); // the index file is hidden
}

void TestSongSave::olderCopiesWithoutIndexCountAsTheFiles()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"songs/Hymn.pro6"_s);
    writeFile(file, "now");
    writeFile(dir.filePath(u"backup/Hymn.pro6"_s), "long ago");
    const SongBackup::Outcome outcome = SongBackup::backUp(file, dir.filePath(u"backup"_s));
    QVERIFY(!outcome.copied);
    QCOMPARE(readFile(outcome.backupPath), QByteArray("long ago"));
}

void TestSongSave::backupPassesFoldersBy()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"songs/Hymn.vesperon"_s);
    writeFile(file, "song");
    QVERIFY(QDir().mkpath(dir.filePath(u"backup/Hymn.vesperon"_s)));
    const SongBackup::Outcome outcome = SongBackup::backUp(file, dir.filePath(u"backup"_s));
    QVERIFY(outcome.copied);
    QCOMPARE(outcome.backupPath, dir.filePath(u"backup/Hymn 2.vesperon"_s));
}

void TestSongSave::backupFailures()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Hymn.vesperon"_s);
    writeFile(file, "song");
    writeFile(dir.filePath(u"not a folder"_s), "x");
    QVERIFY_THROWS_EXCEPTION(FileSystemError, SongBackup::backUp(file, dir.filePath(u"not a folder"_s)));
    QVERIFY_THROWS_EXCEPTION(FileSystemError,
                             SongBackup::backUp(dir.filePath(u"missing.vesperon"_s), dir.filePath(u"backup"_s)));
    QVERIFY(!QFile::exists(dir.filePath(u"backup/missing.vesperon"_s)));
}

void TestSongSave::damagedIndexClaimsNoCopy_data()
{
    QTest::addColumn<QByteArray>("index");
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
    QVERIFY(SongBackup::backUp(a, folder).copied);
    const QString indexPath = QDir(folder).filePath(SongBackup::indexFileName());
    writeFile(indexPath, index);

    bool refused = false;
    try {
        SongBackup::backUp(b, folder);
    } catch (const FileSystemError& error) {
        refused = error.description().contains(u"백업 목록을 읽을 수 없어"_s);
    }

    QVERIFY(refused);
    QCOMPARE(readFile(indexPath), index);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"Hymn.vesperon"_s});
    QCOMPARE(readFile(QDir(folder).filePath(u"Hymn.vesperon"_s)), QByteArray("song A"));
}

QTEST_GUILESS_MAIN(TestSongSave)
#include "tst_SongSave.moc"

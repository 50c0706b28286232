/*
 * Drives song import on real files in a temporary directory: plain copies into the song folder,
 * deck conversions that leave page pictures and a .vesperon song, refusals, and shutdown in
 * mid-work. init() gives each test and table row its own directory and library, and makeImporter()
 * builds the importer on top of them. Work ends asynchronously, so a test spies on finished(),
 * starts the import, runs the event loop through waitFinished() and then checks the folders and
 * the progress and failure texts. Small shell scripts play the deck converter, so no LibreOffice
 * is needed; PDFs go through without one.
 */
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Library/SongFileImport.h>
#include <ServiceKit/Library/SongImporter.h>

#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>

#include "../Support/DeckFixtures.h"
#include "../Support/TestFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

// Folders are listed too, so a work folder left behind shows up. A folder that doesn't exist gives
// an empty list, the same as an empty one.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestSongImporter : public QObject {
    Q_OBJECT

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    QString songs() const { return path("곡"); }
    QString slideImages() const { return path("슬라이드 이미지"); }

    // With no converter given, the path names a program that isn't there, so an installed
    // LibreOffice can't slip into a test. The importer is handed the library and a lambda that
    // refers to this object, so it must be destroyed before cleanup(); the local unique_ptr in
    // each test sees to that.
    std::unique_ptr<SongImporter> makeImporter(const QString& converter = {})
    {
        auto importer = std::make_unique<SongImporter>(
            *m_library, [this] { return slideImages(); },
            DeckConverter(converter.isEmpty() ? path("no-converter") : converter));
        return importer;
    }

    // Runs the event loop until `count` copies or conversions have come back.
    static bool waitFinished(QSignalSpy& spy, int count, int timeoutMs = 20000)
    {
        // The count is the spy's running total, not new arrivals, so a second wait asks for 2. The
        // final comparison fails on extra signals that came in while waiting.
        return QTest::qWaitFor([&] { return spy.size() >= count; }, timeoutMs) && spy.size() == count;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LibraryStore> m_library;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(songs()));
        // The index lies next to the song folder, not in it, so it doesn't turn up in
        // filesIn(songs()).
        m_library = std::make_unique<LibraryStore>(QUrl::fromLocalFile(songs()), nullptr, path("index.json"));
    }

    void cleanup()
    {
        // The library goes first, since its files lie in the directory that the next line deletes.
        m_library.reset();
        m_dir.reset();
    }

    void copyIntoFolder_data()
    {
        using Kind = SongFileImport::CopyOutcome::Kind;
        using Clash = SongFileImport::NameClash;
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("clash");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("destination");

        QTest::newRow("free") << QStringList{} << "Amazing Grace.pro6" << int(Clash::numbered) << int(Kind::copied)
                              << "Amazing Grace.pro6";
        QTest::newRow("taken once") << QStringList{"Amazing Grace.pro6"} << "Amazing Grace.pro6" << int(Clash::numbered)
                                    << int(Kind::copied) << "Amazing Grace 2.pro6";
        // Numbering starts at 2 and moves on until a name is free.
        QTest::newRow("taken twice") << QStringList{"Amazing Grace.pro6", "Amazing Grace 2.pro6"}
                                     << "Amazing Grace.pro6" << int(Clash::numbered) << int(Kind::copied)
                                     << "Amazing Grace 3.pro6";
        // The trailing slash tells the test to make a folder: a folder occupies a name just as a
        // file does.
        QTest::newRow("taken by a folder")
            << QStringList{"a.pro/"} << "a.pro" << int(Clash::numbered) << int(Kind::copied) << "a 2.pro";
        // The number goes in front of the last extension, so the dot in v1.2 stays part of the
        // name.
        QTest::newRow("several dots") << QStringList{"v1.2.vesperon"} << "v1.2.vesperon" << int(Clash::numbered)
                                      << int(Kind::copied) << "v1.2 2.vesperon";
        QTest::newRow("skipped when taken")
            << QStringList{"Hymn.pro6"} << "Hymn.pro6" << int(Clash::skip) << int(Kind::nameTaken) << "";
        QTest::newRow("missing source") << QStringList{} << "gone.pro6" << int(Clash::numbered) << int(Kind::failed)
                                        << "";
        // A taken name mustn't turn the missing source into a name clash or into a numbered copy.
        QTest::newRow("missing source, name taken too")
            << QStringList{"gone.pro6"} << "gone.pro6" << int(Clash::numbered) << int(Kind::failed) << "";
    }

    void copyIntoFolder()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, source);
        QFETCH(int, kind);
        QFETCH(QString, destination);
        QFETCH(int, clash);
        // Existing files hold their own name after "old", so the last loop notices one that was
        // overwritten or swapped.
        for (const QString& name : std::as_const(existing)) {
            if (name.endsWith('/'))
                QVERIFY(QDir().mkpath(QDir(songs()).filePath(name)));
            else
                QVERIFY(test::writeFile(QDir(songs()).filePath(name), "old " + name.toUtf8()));
        }
        if (!source.startsWith("gone"))
            QVERIFY(test::writeFile(path("from/" + source), "new"));

        const SongFileImport::CopyOutcome outcome = SongFileImport::copyIntoFolder(
            QUrl::fromLocalFile(path("from/" + source)), songs(), SongFileImport::NameClash(clash));
        QCOMPARE(int(outcome.kind), kind);
        if (!destination.isEmpty()) {
            QCOMPARE(outcome.path, QDir(songs()).filePath(destination));
            QCOMPARE(test::readFile(outcome.path), QByteArray("new"));
        }
        if (outcome.kind == SongFileImport::CopyOutcome::Kind::failed)
            QVERIFY(!outcome.reason.isEmpty());
        // What was there before is as it was.
        for (const QString& name : std::as_const(existing)) {
            if (!name.endsWith('/'))
                QCOMPARE(test::readFile(QDir(songs()).filePath(name)), "old " + name.toUtf8());
        }
    }

    void workFolders_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("made");
        QTest::newRow("fresh") << "찬양 모음" << QStringList{} << "찬양 모음";
        QTest::newRow("earlier deck of that name") << "찬양 모음" << QStringList{"찬양 모음"} << "찬양 모음 2";
        // "", "." and ".." can't serve as folder names: the last two would mean the picture folder
        // itself or its parent. The fallback name is numbered as well when it is taken.
        QTest::newRow("empty") << "" << QStringList{} << "이름 없는 덱";
        QTest::newRow("dot") << "." << QStringList{} << "이름 없는 덱";
        QTest::newRow("dot dot") << ".." << QStringList{"이름 없는 덱"} << "이름 없는 덱 2";
    }

    void workFolders()
    {
        QFETCH(QString, base);
        QFETCH(QStringList, existing);
        for (const QString& name : std::as_const(existing))
            QVERIFY(test::writeFile(slideImages() + "/" + name + "/page-001.png", "kept"));
        QTEST(QFileInfo(SongFileImport::makeWorkFolder(slideImages(), base)).fileName(), "made");
        for (const QString& name : std::as_const(existing))
            QCOMPARE(test::readFile(slideImages() + "/" + name + "/page-001.png"), QByteArray("kept"));
    }

    // A work folder's name taken by a link to somewhere else is not used:
    // pages are never written through it.
    void workFolderNeverFollowsALink()
    {
        QVERIFY(test::writeFile(path("elsewhere/page-001.png"), "theirs"));
        QVERIFY(QDir().mkpath(slideImages()));
        // Pages written to Service would end up in elsewhere and replace page-001.png there, so
        // the importer must treat the link as a taken name and move on to "Service 2".
        QVERIFY(QFile::link(path("elsewhere"), slideImages() + "/Service"));
        QVERIFY(test::writePDF(path("Service.pdf"), 1));
        auto importer = makeImporter();
        QSignalSpy finished(importer.get(), &SongImporter::finished);
        importer->convertDeck(url("Service.pdf"));
        QVERIFY(waitFinished(finished, 1));
        QCOMPARE(test::readFile(path("elsewhere/page-001.png")), QByteArray("theirs"));
        QVERIFY(QFileInfo::exists(slideImages() + "/Service 2/page-001.png"));
    }

    void droppedSongFileThreeTimes()
    {
        QVERIFY(test::writeFile(path("from/Amazing Grace.pro6"), "pro6"));
        auto importer = makeImporter();
        QSignalSpy finished(importer.get(), &SongImporter::finished);
        for (int drop = 1; drop <= 3; ++drop) {
            importer->acceptDroppedFiles({url("from/Amazing Grace.pro6")});
            // Each copy is awaited before the next drop, so it finds the earlier files and takes
            // the next number.
            QVERIFY(waitFinished(finished, drop));
        }
        // The numbered names sort ahead of the plain one, as a space comes before a dot.
        QCOMPARE(filesIn(songs()), (QStringList{"Amazing Grace 2.pro6", "Amazing Grace 3.pro6", "Amazing Grace.pro6"}));
        QCOMPARE(importer->importFailure(), std::nullopt);
    }

    void drops_data()
    {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("songsAfter");
        QTest::addColumn<QString>("failure");
        QTest::newRow("picture only") << QStringList{"a.png"} << QStringList{} << SongImporter::refusalText();
        QTest::newRow("video and text") << QStringList{"a.mp4", "b.txt"} << QStringList{}
                                        << SongImporter::refusalText();
        QTest::newRow("folder without images") << QStringList{"empty/"} << QStringList{} << SongImporter::refusalText();
        // One importable file is enough for the drop to count as accepted, so the picture beside
        // it raises no refusal.
        QTest::newRow("picture with a song")
            << QStringList{"a.png", "Hymn.pro6"} << QStringList{"Hymn.pro6"} << QString();
        QTest::newRow("failed copy is a failure")
            << QStringList{"gone.pro6"} << QStringList{} << "gone.pro6 가져오기 실패 — 파일이나 폴더가 없습니다";
    }

    void drops()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QString, failure);
        QList<QUrl> urls;
        for (const QString& name : std::as_const(dropped)) {
            if (name.endsWith('/'))
                QVERIFY(QDir().mkpath(path("from/" + name)));
            else if (!name.startsWith("gone"))
                QVERIFY(test::writeFile(path("from/" + name)));
            urls << url("from/" + name);
        }
        auto importer = makeImporter();
        QList<QUrl> media;
        importer->onMediaFile = [&media](const QUrl& file) { media << file; };
        QSignalSpy finished(importer.get(), &SongImporter::finished);
        importer->acceptDroppedFiles(urls);
        // A refused drop starts no work, so waiting for finished() would time out; the other rows
        // bring one copy, failed or not, and have to be awaited.
        if (failure != SongImporter::refusalText())
            QVERIFY(waitFinished(finished, 1));
        QTEST(filesIn(songs()), "songsAfter");
        QCOMPARE(importer->importFailure().value_or(QString()), failure);
        QVERIFY2(media.isEmpty(), "the song list puts nothing on air");
    }

    void chosenFiles()
    {
        QVERIFY(test::writeFile(path("from/Hymn.pro6")));
        QVERIFY(test::writeFile(path("from/notes.txt")));
        QVERIFY(test::writePDF(path("from/Service.pdf"), 2));
        auto importer = makeImporter();
        QSignalSpy finished(importer.get(), &SongImporter::finished);
        // Unlike in a drop, the text file is refused even though its neighbours come in. Two
        // finishes are expected, the copy of the song and the conversion of the PDF.
        importer->addChosenFiles({url("from/Hymn.pro6"), url("from/notes.txt"), url("from/Service.pdf")});
        QVERIFY(waitFinished(finished, 2));
        QCOMPARE(filesIn(songs()), (QStringList{"Hymn.pro6", "Service.vesperon"}));
        QCOMPARE(importer->importFailure(), std::optional<QString>(SongImporter::refusalText()));
    }

    void mediaFilesGoOnAir()
    {
        auto importer = makeImporter();
        QList<QUrl> media;
        importer->onMediaFile = [&media](const QUrl& file) { media << file; };
        // The files don't exist: the callback gets their addresses by suffix, in order and before
        // importSongFiles() returns. c.txt isn't passed on.
        importer->importSongFiles({url("a.png"), url("b.mov"), url("c.txt")});
        QCOMPARE(media, (QList<QUrl>{url("a.png"), url("b.mov")}));
    }

    // Two decks of one name: each song keeps its own pages.
    void sameNamedDecksKeepTheirPages()
    {
        QVERIFY(test::writePDF(path("a/Service.pdf"), 3));
        QVERIFY(test::writePDF(path("b/Service.pdf"), 2, 960, 540));
        auto importer = makeImporter();
        QSignalSpy finished(importer.get(), &SongImporter::finished);
        QSignalSpy progress(importer.get(), &SongImporter::importProgressChanged);
        importer->convertDeck(url("a/Service.pdf"));
        // Read right after the call, before the event loop has run: the line is set when the
        // conversion starts.
        QCOMPARE(importer->importProgress(), std::optional<QString>("Service 변환 중…"));
        QVERIFY(waitFinished(finished, 1));
        QCOMPARE(importer->importProgress(), std::optional<QString>("Service: 3장 가져왔습니다"));
        importer->convertDeck(url("b/Service.pdf"));
        QVERIFY(waitFinished(finished, 2));
        QCOMPARE(importer->importProgress(), std::optional<QString>("Service: 2장 가져왔습니다"));

        QCOMPARE(filesIn(songs()), (QStringList{"Service 2.vesperon", "Service.vesperon"}));
        const SongPtr first = SongLoader::load(QUrl::fromLocalFile(songs() + "/Service.vesperon"));
        const SongPtr second = SongLoader::load(QUrl::fromLocalFile(songs() + "/Service 2.vesperon"));
        QCOMPARE(first->slides().size(), 3);
        QCOMPARE(second->slides().size(), 2);
        for (const SlidePtr& slide : first->slides()) {
            const QImage page(slide->pictures().value(0)->url.toLocalFile());
            // The first deck's pages are 612 × 792, drawn 1920 wide: 792 × 1920 / 612 rounds to
            // 2485. Pages overwritten by the second deck, 960 × 540, would measure 1920 × 1080
            // instead.
            QCOMPARE(page.size(), QSize(1920, qRound(792 * 1920.0 / 612)));
        }
        QCOMPARE(QImage(second->slides().value(0)->pictures().value(0)->url.toLocalFile()).size(), QSize(1920, 1080));
        QTRY_COMPARE_WITH_TIMEOUT(importer->importProgress(), std::nullopt, SongImporter::kResultMs + 2000);
        // Five changes at least: a start and a result for both decks, then the line clearing
        // itself after kResultMs.
        QVERIFY(progress.size() >= 5);
    }

    // While one conversion runs the line says so, and no failure is replaced
    // before the operator has dismissed it.
    void concurrentConversions()
    {
        QVERIFY(test::writePDF(path("made.pdf"), 2));
        // The script takes the word after --outdir as output folder and the last word as the deck.
        // Decks with "bad" in their path fail at once with a message on stderr; others wait until
        // the file "go" appears, then deliver made.pdf as deck.pdf. That lets the test decide when
        // the good one ends.
        QVERIFY(test::writeScript(
            path("soffice"), "prev=\nfor a; do [ \"$prev\" = --outdir ] && out=$a; prev=$a; deck=$a; done\n"
                             "case \"$deck\" in *bad*) echo \"cannot read $(basename \"$deck\")\" >&2; exit 1;; esac\n"
                             "while [ ! -e '" +
                                 path("go").toUtf8() + "' ]; do sleep 0.05; done\n" + "cp '" +
                                 path("made.pdf").toUtf8() + "' \"$out/deck.pdf\"\n"));
        for (const char* name : {"찬양 모음.pptx", "bad1.key", "bad2.ppt"})
            QVERIFY(test::writeFile(path(name), "x"));
        auto importer = makeImporter(path("soffice"));
        QSignalSpy finished(importer.get(), &SongImporter::finished);

        importer->importSongFiles({url("찬양 모음.pptx"), url("bad1.key")});
        // Two are running, and the line names the one started last. When bad1 ends, it falls back
        // to the one still at work.
        QCOMPARE(importer->importProgress(), std::optional<QString>("bad1 변환 중…"));
        QVERIFY(waitFinished(finished, 1));
        QCOMPARE(importer->importProgress(), std::optional<QString>("찬양 모음 변환 중…"));
        QCOMPARE(importer->importFailure(),
                 std::optional<QString>("bad1 가져오기 실패 — 변환에 실패했습니다: cannot read bad1.key"));

        // A second failure waits behind the first: bad2 shows up after the dismissal, not before.
        importer->convertDeck(url("bad2.ppt"));
        QVERIFY(waitFinished(finished, 2));
        QCOMPARE(importer->importFailure(),
                 std::optional<QString>("bad1 가져오기 실패 — 변환에 실패했습니다: cannot read bad1.key"));
        importer->dismissImportFailure();
        QCOMPARE(importer->importFailure(),
                 std::optional<QString>("bad2 가져오기 실패 — 변환에 실패했습니다: cannot read bad2.ppt"));
        QCOMPARE(importer->importProgress(), std::optional<QString>("찬양 모음 변환 중…"));

        QVERIFY(test::writeFile(path("go")));
        QVERIFY(waitFinished(finished, 3));
        QCOMPARE(importer->importProgress(), std::optional<QString>("찬양 모음: 2장 가져왔습니다"));
        QCOMPARE(importer->runningConversions(), 0);
        importer->dismissImportFailure();
        QCOMPARE(importer->importFailure(), std::nullopt);
        QVERIFY(QFileInfo::exists(songs() + "/찬양 모음.vesperon"));
    }

    // A conversion that fails leaves no work folder among the slide images.
    void aFailedConversionLeavesNoFolder()
    {
        QVERIFY(test::writeScript(path("soffice"), "echo 'cannot read it' >&2\nexit 1\n"));
        QVERIFY(test::writeFile(path("주보.pptx"), "x"));
        auto importer = makeImporter(path("soffice"));
        QSignalSpy finished(importer.get(), &SongImporter::finished);
        importer->convertDeck(url("주보.pptx"));
        QVERIFY(waitFinished(finished, 1));
        QVERIFY(importer->importFailure().has_value());
        // Holds whether the folder was never made or was removed after the failure.
        QCOMPARE(filesIn(slideImages()), QStringList{});
        QCOMPARE(filesIn(songs()), QStringList{});
    }

    // Closing the program while LibreOffice works ends LibreOffice too.
    void destroyingTheImporterEndsTheConverter()
    {
        // The sleep is a child of the script, and its process id is what gets written. Ending the
        // script alone would leave it running, so the check asks that the child goes as well.
        QVERIFY(
            test::writeScript(path("soffice"), "sleep 1000 &\necho $! > '" + path("child.pid").toUtf8() + "'\nwait\n"));
        QVERIFY(test::writeFile(path("a.pptx"), "x"));
        auto importer = makeImporter(path("soffice"));
        importer->convertDeck(url("a.pptx"));
        // The importer may be destroyed only once the child is running, or the test would pass
        // without having stopped anything.
        QTRY_VERIFY_WITH_TIMEOUT(test::pidFrom(path("child.pid")) > 0, 10000);
        importer.reset();
        QVERIFY(test::processGone(test::pidFrom(path("child.pid"))));
        QCOMPARE(filesIn(songs()), QStringList{});
    }

    // Closing the program while a PDF page would draw for a quarter of an
    // hour ends the drawing with it: the importer's stop reaches the drawing
    // program, and the close waits for no page.
    void destroyingTheImporterEndsAPdfDrawing()
    {
        QVERIFY(test::writeStrokeFloodPDF(path("설교.pdf")));
        auto importer = makeImporter();
        importer->convertDeck(url("설교.pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(test::pdfDrawingChildren().size() == 1, 20000);
        // The id is taken beforehand, since an ended program is no longer among the children to
        // look up.
        const qint64 drawing = test::pdfDrawingChildren().value(0);
        importer.reset();
        QVERIFY(test::processGone(drawing));
        QCOMPARE(filesIn(songs()), QStringList{});
    }
};

// QImage loads files without a GUI application, so a core one is enough to measure the pages.
QTEST_GUILESS_MAIN(TestSongImporter)
#include "tst_SongImporter.moc"

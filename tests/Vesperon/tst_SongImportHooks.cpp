/*
 * Runs dropped files through the hooks that join the song list's actions, the importer, the
 * control sheets and a live rig, then checks what comes out at the far end. Each test builds these
 * on a temporary folder and calls attach before importing anything. One test follows two failures
 * into the alert, the other follows a picture to the live background.
 */
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Library/SongImporter.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Library/SongImportHooks.h>

#include "../Support/TestFiles.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace vesperon;

// The song list's drops reach the importer, and the importer's failures reach
// the control window's alert one at a time, none lost.
class TestSongImportHooks : public QObject {
    Q_OBJECT

private slots:
    // A default-constructed QSettings takes its location from the organisation name, so the name
    // is set here, before the first test runs.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void failuresComeUpOneAfterAnother()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        test::LiveRig rig(-1);
        QWidget window;
        ControlSheets sheets(&window);
        LibraryStore library(VesperonStore::songs());
        // The converter path names a file that is not there, so the conversion fails the same way
        // whether or not the machine has LibreOffice.
        SongImporter importer(
            library, [&dir] { return dir.filePath("slides"); }, DeckConverter(dir.filePath("no-converter")));
        SongListView::Actions actions;
        SongImportHooks::attach(actions, importer, sheets, *rig.live, &window);
        QVERIFY(actions.acceptDroppedFiles && actions.chooseSongFiles);

        QVERIFY(test::writeFile(dir.filePath("a.key")));
        QSignalSpy finished(&importer, &SongImporter::finished);
        actions.acceptDroppedFiles({QUrl::fromLocalFile(dir.filePath("notes.txt"))});
        actions.acceptDroppedFiles({QUrl::fromLocalFile(dir.filePath("a.key"))});
        QTRY_COMPARE(finished.size(), 1);

        // The conversion has ended by now too, but the earlier refusal of notes.txt keeps its
        // place until it is closed.
        QCOMPARE(sheets.importFailure(), std::optional<QString>(SongImporter::refusalText()));
        // The operator closes the alert: the conversion's failure takes its place.
        sheets.setImportFailure(std::nullopt);
        QVERIFY(sheets.importFailure().has_value());
        QVERIFY2(sheets.importFailure()->startsWith("a 가져오기 실패 — LibreOffice이(가) 설치되어 있지 않습니다."),
                 qPrintable(*sheets.importFailure()));
        sheets.setImportFailure(std::nullopt);
        QCOMPARE(sheets.importFailure(), std::nullopt);
        QCOMPARE(importer.importFailure(), std::nullopt);
    }

    void pictureGoesOnAirAsTheBackground()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::writeImage(dir.filePath("배경.png"), test::solidImage(16, 9, Qt::blue)));
        test::LiveRig rig(-1);
        QWidget window;
        ControlSheets sheets(&window);
        LibraryStore library(VesperonStore::songs());
        SongImporter importer(library, [&dir] { return dir.filePath("slides"); });
        SongListView::Actions actions;
        SongImportHooks::attach(actions, importer, sheets, *rig.live, &window);

        importer.importSongFiles({QUrl::fromLocalFile(dir.filePath("배경.png"))});
        QVERIFY(rig.live->backgroundMedia().has_value());
        // The background is the dropped file itself, not a copy in the slides folder.
        QCOMPARE(rig.live->backgroundMedia()->url, QUrl::fromLocalFile(dir.filePath("배경.png")));
    }
};

QTEST_MAIN(TestSongImportHooks)
#include "tst_SongImportHooks.moc"

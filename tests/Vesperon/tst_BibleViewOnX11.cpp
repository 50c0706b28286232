// The Bible sheet drawn on a real X server: the typed passage's verses carry
// the selection tint and every verse row its Korean text, and the picture is
// kept as a screenshot beside the test for a person to look at.
#include <Vesperon/Bible/BibleView.h>

#include <ServiceKit/Bible/BibleLibrary.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <Support/BibleFixture.h>
#include <Support/InkBounds.h>

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace vesperon;
using namespace vesperon::test;

// Renders the sheet with a two-verse passage typed in and then reads pixels from that one picture.
// Row positions come from the live list and are mapped into the picture, so the list must not
// scroll or change between the grab and the checks. Tint is judged by one background pixel per
// row, text by the bounds of what differs from that pixel.
class tst_BibleViewOnX11 : public QObject {
    Q_OBJECT

private slots:
    void selectedVersesAreTintedAndEveryRowHasItsText()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QTemporaryDir dir;
        QVERIFY(writeSmallBible(dir.filePath(QStringLiteral("share"))));
        BibleLibrary bible(ResourceLocator({dir.filePath(QStringLiteral("share"))}));
        LibraryStore library(QUrl::fromLocalFile(dir.filePath(QStringLiteral("songs"))));
        TemplateStore templates;
        QDialog sheet;
        auto* view = new BibleView(&sheet, bible, library, templates);
        auto* layout = new QVBoxLayout(&sheet);
        layout->addWidget(view);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTRY_VERIFY(bible.krv());
        view->setTyped(QStringLiteral("요 3:16-17"));
        // Gives the event loop time to lay out and paint the typed passage before the picture is
        // taken.
        QTest::qWait(100);
        const QImage shot = sheet.grab().toImage();
        // Saved ahead of the pixel checks, so the picture is there to look at when one of them
        // fails.
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("bible-sheet.png"))));

        auto* verses = view->findChild<QListWidget*>(QStringLiteral("verses"));
        // All 36 verses of the chapter stay listed although two are typed.
        QCOMPARE(verses->count(), 36);
        const auto rowRect = [&](int row) {
            QRect rect = verses->visualItemRect(verses->item(row));
            // Item rectangles are relative to the viewport while the picture covers the whole
            // sheet, so they are shifted by the viewport's place in it.
            return rect.translated(verses->viewport()->mapTo(&sheet, QPoint(0, 0)));
        };
        const auto ground = [&](int row) {
            const QRect rect = rowRect(row);
            // Three pixels in from the right edge, at mid height, to meet the row's background
            // rather than its text.
            return shot.pixelColor(rect.right() - 3, rect.center().y());
        };
        // The passage's rows share one tint that the rows around them lack.
        QCOMPARE(ground(15), ground(16));
        // Row 14 is verse 15, just before the passage; row 17 below is verse 18, just after it.
        QVERIFY(ground(14) != ground(15));
        QVERIFY(ground(17) != ground(16));
        // Verses 14 to 19: the two tinted rows and two plain ones on either side.
        for (int row = 13; row <= 18; ++row) {
            const QRect rect = rowRect(row);
            QVERIFY2(verses->viewport()->rect().contains(verses->visualItemRect(verses->item(row))),
                     qPrintable(QStringLiteral("row %1 is not in view").arg(row)));
            // Ink is measured against the row's own background, so the tint itself does not count
            // as text. The trimmed edges keep neighbouring rows and borders out.
            const QRect ink = inkBounds(shot.copy(rect.adjusted(2, 1, -8, -1)), ground(row), 60);
            QVERIFY2(!ink.isEmpty(), qPrintable(QStringLiteral("row %1 has no text").arg(row)));
            // A minimum height keeps a stray line or dot from passing as text.
            QVERIFY2(ink.height() >= 8, qPrintable(QStringLiteral("row %1: %2 px").arg(row).arg(ink.height())));
        }
        QLabel* status = view->findChild<QLabel*>(QStringLiteral("status"));
        const QRect statusRect(status->mapTo(&sheet, QPoint(0, 0)), status->size());
        QVERIFY(!inkBounds(shot.copy(statusRect), shot.pixelColor(statusRect.topLeft()), 30).isEmpty());
    }
};

QTEST_MAIN(tst_BibleViewOnX11)
#include "tst_BibleViewOnX11.moc"

/*
 * Tests the welcome sheet's texts and pictures, and the guide that decides whether the sheet comes
 * up over a main window. The guide's tests follow one path: refresh() reads the stored seen flag
 * and shows the sheet if it is unset, and closing the sheet sets the flag. That flag is the state
 * shared by the tests, so it is removed before each of them. Tests that show the sheet then find
 * its widgets by object name and work them as an operator would.
 */
#include <Platform/Settings/Settings.h>
#include <Vesperon/Control/WelcomeView.h>

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using namespace vesperon;

class WelcomeGuideTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Without the removal, a sheet closed in one test or data row would leave the flag set, and
    // refresh() would show nothing in the next.
    void init() { QVERIFY(Settings::remove(WelcomeGuide::seenKey())); }

    void stepTitlesAreNumbered();
    void everyStepShowsItsPictureWithoutAnIconTheme();
    void closingByAnyMeansMarksItSeen_data();
    void closingByAnyMeansMarksItSeen();
    void newSongClosesAndOpensTheSheetLater();
    void aSeenGuideStaysAwayUntilAskedAgain();
};

void WelcomeGuideTest::stepTitlesAreNumbered()
{
    QCOMPARE(WelcomeView::stepTitles(), (QStringList{QStringLiteral("1. 곡 넣기"), QStringLiteral("2. 배경·영상 넣기"),
                                                     QStringLiteral("3. 송출하기")}));
}

// A fresh desktop may have no icon theme at all: the pictures are the program's own.
void WelcomeGuideTest::everyStepShowsItsPictureWithoutAnIconTheme()
{
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QString());
    WelcomeView view;
    const QList<QLabel*> icons = view.findChildren<QLabel*>(QStringLiteral("welcomeStepIcon"));
    QCOMPARE(icons.size(), 3);
    for (QLabel* icon : icons) {
        const QImage picture = icon->pixmap().toImage();
        QVERIFY(!picture.isNull());
        // Counts the pixels that are more than half opaque: each comparison adds 0 or 1. A pixmap
        // can be non-null and still fully transparent, so the null check alone would pass an empty
        // picture.
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += qAlpha(picture.pixel(x, y)) > 128;
        QVERIFY(ink > 20);
    }
}

void WelcomeGuideTest::closingByAnyMeansMarksItSeen_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("start button") << "start";
    QTest::newRow("return") << "return";
    QTest::newRow("escape") << "escape";
}

void WelcomeGuideTest::closingByAnyMeansMarksItSeen()
{
    QFETCH(QString, how);
    QMainWindow window;
    window.show();
    WelcomeGuide guide(&window);
    guide.refresh();
    QVERIFY(guide.isShown());
    auto* sheet = window.findChild<QDialog*>(QStringLiteral("welcomeSheet"));
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    if (how == QLatin1String("start"))
        sheet->findChild<QPushButton*>(QStringLiteral("start"))->click();
    else
        QTest::keyClick(sheet, how == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape);
    // The sheet may close only after a turn of the event loop, so this polls; the stored flag is
    // read after that.
    QTRY_VERIFY(!guide.isShown());
    QCOMPARE(Settings::value(WelcomeGuide::seenKey()).toBool(), true);
}

void WelcomeGuideTest::newSongClosesAndOpensTheSheetLater()
{
    QMainWindow window;
    window.show();
    WelcomeGuide guide(&window);
    int opened = 0;
    guide.openNewSong = [&opened] { ++opened; };
    guide.refresh();
    // isVisibleTo asks whether the button itself is hidden, whatever is on screen at the moment.
    // In this test only openNewSong is given to the guide.
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("openSettings"))->isVisibleTo(&window));
    window.findChild<QPushButton*>(QStringLiteral("newSong"))->click();
    QVERIFY(!guide.isShown());
    QVERIFY(WelcomeGuide::hasBeenSeen());
    // Not at once: the guide's sheet must be gone before the next one comes up.
    QCOMPARE(opened, 0);
    QTRY_COMPARE(opened, 1);
}

void WelcomeGuideTest::aSeenGuideStaysAwayUntilAskedAgain()
{
    QMainWindow window;
    window.show();
    QVERIFY(Settings::set(WelcomeGuide::seenKey(), true));
    WelcomeGuide guide(&window);
    guide.refresh();
    QVERIFY(!guide.isShown());
    // The same guide object is used again, so refresh() has to read the flag anew each time and
    // not keep its first answer.
    QVERIFY(Settings::set(WelcomeGuide::seenKey(), false));
    guide.refresh();
    QVERIFY(guide.isShown());
    // A refresh while the sheet is up must not stack a second one.
    guide.refresh();
    QCOMPARE(window.findChildren<QDialog*>(QStringLiteral("welcomeSheet")).size(), 1);
}

QTEST_MAIN(WelcomeGuideTest)
#include "tst_WelcomeGuide.moc"

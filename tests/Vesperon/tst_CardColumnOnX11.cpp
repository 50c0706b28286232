// The card column drawn on a real X server with all five cards pinned and
// open: the cards stand in their stored order without overlapping, each
// header and body has ink, the notice card's orange dot shows while the
// notice is up, and the picture is kept beside the test for a person to look at.
#include "../Support/InkBounds.h"

#include <LiveKit/LiveFixtures.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/FakeAudioBackend.h>
#include <ServiceKit/Cards/PanelCard.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <Support/TestFiles.h>
#include <Vesperon/Cards/RightCardColumn.h>
#include <Vesperon/Widgets/PanelSlot.h>
#include <Vesperon/Widgets/SectionCard.h>
#include <Vesperon/Widgets/WidgetDefaults.h>

#include <QDir>
#include <QGuiApplication>
#include <QScrollArea>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

// Fills the settings, the music queue and the notice first, builds the column over them, and takes
// one picture of it. The checks then walk the cards from top to bottom, mapping each card's frame
// into the picture and looking for ink in its header and body. Pins, open states and order have to
// be stored before the column is built, since the test makes no later change to them.
class tst_CardColumnOnX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void allFiveCardsOpen()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        clearSettings();
        WidgetDefaults::applyTheme(SettingsStore::Theme::dark);
        for (PanelCard card : PanelCards::allCases()) {
            // A pin keeps a card in the column even when its feature is not running, as with the
            // captions here.
            PanelCards::setPinned(card, true);
            PanelCards::setExpanded(card, true);
        }
        PanelCards::storeOrder({QStringLiteral("clock"), QStringLiteral("music"), QStringLiteral("status"),
                                QStringLiteral("message"), QStringLiteral("captions")});
        LiveRig rig(3);
        auto world = std::make_shared<FakeAudioWorld>();
        AudioEngine audio(std::make_unique<FakeAudioBackend>(world));
        audio.setQueue({mediaItem(QStringLiteral("전주.mp3")), mediaItem(QStringLiteral("후주.mp3"))}, 0);
        rig.live->setMusicPlayer(&audio);
        SettingsStore settings;
        MessageState notice;
        notice.text = QStringLiteral("예배 후 점심 식사가 있습니다");
        rig.live->setMessage(notice);
        rig.live->showMessage();

        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto* column = new RightCardColumn(*rig.live, &settings);
        // The scroll area takes ownership of the column. Being declared last, it is destroyed
        // first, while the controller, the audio engine and the settings the column uses are still
        // alive.
        scroll.setWidget(column);
        // Tall enough to give five open cards room, so that none has to be squeezed.
        scroll.resize(380, 2000);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QTest::qWait(200);
        const QImage shot = column->grab().toImage();
        // Saved before the checks, so a failing run still leaves its picture.
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("card-column.png"))));

        QCOMPARE(PanelCards::ids(column->shownCards()).join(u','),
                 QStringLiteral("clock,music,status,message,captions"));
        const QColor background = shot.pixelColor(2, 2);
        // Starts above the column, so a first card at row 0 passes the check below.
        int previousBottom = -1;
        for (PanelCard card : column->shownCards()) {
            QWidget* face = column->slot(card)->face();
            const QRect frame(face->mapTo(column, QPoint(0, 0)), face->size());
            // QRect::bottom() is the last row inside the frame. A card of height 30 at row 0 ends
            // at 29, so a next card starting at 30 touches it and passes, while one starting at 29
            // overlaps and fails.
            QVERIFY2(frame.top() > previousBottom, qPrintable(PanelCards::id(card)));
            QVERIFY(shot.rect().contains(frame));
            previousBottom = frame.bottom();
            // Cuts a strip that ends 30 rows below the card's top whatever its height. For a
            // height of 100 the bottom edge moves up by 70, leaving rows 2 to 29.
            const QRect header = frame.adjusted(8, 2, -8, -(frame.height() - 30));
            QVERIFY2(
                !inkBounds(shot.copy(header), shot.pixelColor(header.center().x(), header.top() + 1), 40).isEmpty(),
                qPrintable(PanelCards::id(card) + QStringLiteral(" header")));
            // The body starts below the header strip. The captions card is exempt, so its body may
            // be blank.
            QVERIFY2(!inkBounds(shot.copy(frame.adjusted(4, 34, -4, -4)), background, 20).isEmpty() ||
                         card == PanelCard::captions,
                     qPrintable(PanelCards::id(card) + QStringLiteral(" body")));
        }
        QWidget* dot = column->findChild<QWidget*>(QStringLiteral("messageDot"));
        QVERIFY(dot->isVisible());
        const QRect dotFrame(dot->mapTo(column, QPoint(0, 0)), dot->size());
        // A tolerance of 60 allows for smoothing and blending at the dot's small size.
        QVERIFY(near(shot.pixelColor(dotFrame.center()), QColor(255, 149, 0), 60));
    }
};

QTEST_MAIN(tst_CardColumnOnX11)
#include "tst_CardColumnOnX11.moc"

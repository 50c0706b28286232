// The right card column and its cards offscreen, against a live controller
// over recording outputs: which cards show and where, dragging them, the clock
// card's presets, staging and remaining time, the notice card's rules, the
// status figures, the music card's queue and device choice, and the web page
// and window-capture tiles.
#include <LiveKit/LiveFixtures.h>
#include <LiveKit/WebPages/WebPageKeys.h>
#include <LiveKit/WebPages/WebPageStore.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/FakeAudioBackend.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Cards/PanelCard.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <ServiceKit/SlideGrid/PanelReorder.h>
#include <Support/FakeWindowCapture.h>
#include <Vesperon/Cards/AudioPanelView.h>
#include <Vesperon/Cards/CaptureCell.h>
#include <Vesperon/Cards/ClockPanelView.h>
#include <Vesperon/Cards/MessagePanelView.h>
#include <Vesperon/Cards/RightCardColumn.h>
#include <Vesperon/Cards/StatusPanelView.h>
#include <Vesperon/Cards/WebPageCell.h>
#include <Vesperon/Cards/WindowPickerDialog.h>
#include <Vesperon/Widgets/SectionCard.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using namespace vesperon;
using namespace vesperon::test;

namespace {

using Mode = LiveController::OutputMode;

// Drives the cards through their named child widgets and compares what they show with the state of
// a live controller. A test builds a rig, puts a card over its controller, clicks or calls, and
// reads both sides. Lookups by name first destroy widgets waiting for deletion, so they find the
// current parts of a card that rebuilds itself. Time stands still in the rig: a test moves
// rig.clock and calls tick() to let a card see it. Tables of rows feed the tests that repeat one
// course of steps in several modes.
void dropReplaced();

// Finds a descendant by type and object name. It never returns null, so callers can use the result
// directly. Since widgets awaiting deletion go first, a pointer kept from an earlier lookup may
// die here; after a change that rebuilds rows, look the widget up again.
template <typename T> T* child(QWidget& parent, const QString& name)
{
    dropReplaced();
    T* found = parent.findChild<T*>(name);
    // qFatal ends the whole test program: QVERIFY can leave only a function that returns nothing,
    // and this one has to return a pointer.
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// Rows and rebuilt parts go with the next turn of the event loop; lookups by name must not find them.
void dropReplaced()
{
    // A null receiver takes in every object with such an event waiting. Nothing else is delivered,
    // so other posted work still waits for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool shown(QWidget& parent, const QString& name)
{
    // isVisibleTo asks whether the widget would show if the parent did. isVisible would be false
    // throughout, because most cards here are never put on screen.
    QWidget* widget = child<QWidget>(parent, name);
    return widget->isVisibleTo(&parent);
}

QColor colourOf(QLabel* label)
{
    // Sees a colour set through the label's palette, which is where these cards put their warning
    // colours.
    return label->palette().color(QPalette::WindowText);
}

QString ids(const QList<PanelCard>& cards)
{
    // One string checks which cards there are and their order in a single comparison.
    return PanelCards::ids(cards).join(u',');
}

// A countdown on air with `seconds` left at the rig's time.
void runCountdown(LiveRig& rig, double seconds)
{
    // Works on a copy of the current state and sets it back whole, so the other clock settings
    // stay as the test left them.
    ClockState clock = rig.live->clock();
    clock.showsCountdown = true;
    // Fractions survive as milliseconds: 59.2 becomes 59200. A negative value puts the target in
    // the past.
    clock.countdownTarget = rig.clock.addMSecs(qint64(seconds * 1000));
    rig.live->setClock(clock);
}

} // namespace

class tst_Cards : public QObject {
    Q_OBJECT

private slots:
    // QSettings objects made without arguments take their place from this name, which keeps the
    // tests' values apart from other programs' settings.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Pins, order, open states, the page list and the audio device are all stored, so without this
    // one test would start from what the last one left.
    void init() { clearSettings(); }

    // MARK: column

    void emptySettingsShowMusicUntilAFeatureStarts()
    {
        LiveRig rig(3);
        RightCardColumn column(*rig.live, nullptr);
        // With nothing pinned and nothing running, music is the one card left standing.
        QCOMPARE(ids(column.shownCards()), QStringLiteral("music"));
        QVERIFY(column.card(PanelCard::music)->isExpanded());

        rig.live->startCountdown(5);
        QCOMPARE(ids(column.shownCards()), QStringLiteral("music,clock"));
        QVERIFY(column.card(PanelCard::clock)->isExpanded());

        MessageState message;
        message.text = QStringLiteral("주차 안내");
        rig.live->setMessage(message);
        rig.live->showMessage();
        QCOMPARE(ids(column.shownCards()), QStringLiteral("music,clock,message"));
        // The notice card arrives closed, unlike the clock card, which opens itself; its dot has
        // to show in the header all the same.
        QVERIFY(!column.card(PanelCard::message)->isExpanded());
        QVERIFY(column.findChild<QWidget*>(QStringLiteral("messageDot"))->isVisibleTo(column.card(PanelCard::message)));

        rig.live->setMeasuresPlayback(true);
        // 10 frames a second where the source has 30, while playing, is slow enough to count as a
        // problem and bring up the status card.
        PlaybackReading slow;
        slow.framesPerSecond = 10;
        slow.nominalFrameRate = 30;
        slow.isPlaying = true;
        rig.live->receivePlaybackReading(slow);
        // The status card started last yet stands before the notice: cards take their stored or
        // default place, not the order in which they started.
        QCOMPARE(ids(column.shownCards()), QStringLiteral("music,clock,status,message"));
        QCOMPARE(column.findChild<StatusBadge*>()->text(), QStringLiteral("문제"));

        rig.live->stopCountdown();
        rig.live->hideMessage();
        // The slow reading has not been replaced, so the status card stays when the countdown and
        // the notice end.
        QCOMPARE(ids(column.shownCards()), QStringLiteral("music,status"));
        QVERIFY(
            !column.findChild<QWidget*>(QStringLiteral("messageDot"))->isVisibleTo(column.card(PanelCard::message)));

        // Features outside the controller reach the column through their hooks.
        bool captions = true;
        // The hook is a plain question with no signal behind it, so the column must be refreshed
        // after its answer changes.
        column.captionsRunning = [&captions] { return captions; };
        column.refresh();
        QCOMPARE(ids(column.shownCards()), QStringLiteral("music,status,captions"));
        // The hook refers to a local variable that is destroyed before the column, so it is taken
        // off first.
        column.captionsRunning = nullptr;
    }

    void pickerPinsAndUnpins()
    {
        LiveRig rig(3);
        // Two of the five ids are enough for a stored order; 시계, once shown, comes after these
        // two.
        PanelCards::storeOrder({QStringLiteral("status"), QStringLiteral("music")});
        RightCardColumn column(*rig.live, nullptr);
        QCOMPARE(column.picker()->toolTip(), QStringLiteral("오른쪽에 둘 카드 고르기"));
        QMenu* menu = column.picker()->menu();
        // The signal is sent by hand to bring the menu's actions up to date without opening it, as
        // an open popup would wait for input.
        emit menu->aboutToShow();
        QStringList titles;
        for (QAction* action : menu->actions())
            titles.append(action->text());
        // Music is not offered, as it shows without a pin.
        QCOMPARE(titles, (QStringList{QStringLiteral("시계"), QStringLiteral("상태"), QStringLiteral("공지"),
                                      QStringLiteral("설교 자막")}));

        // Actions are picked by their place in the list just checked: 0 is 시계, 1 is 상태, 2 is 공지.
        menu->actions().at(1)->trigger(); // 상태
        QCOMPARE(ids(column.shownCards()), QStringLiteral("status,music"));
        menu->actions().at(0)->trigger(); // 시계
        // Written values may still be held back, so they are flushed before a separate QSettings
        // reads them.
        Settings::flush();
        // 상태 was pinned first but is stored second, so the pins are saved in a fixed order and not
        // in the order of the clicks.
        QCOMPARE(QSettings().value(QStringLiteral("pinnedCards")).toString(), QStringLiteral("clock,status"));
        // The pinned marks are read after another aboutToShow, which brings them up to date with
        // the two clicks.
        emit menu->aboutToShow();
        QVERIFY(menu->actions().at(0)->property("pinned").toBool());
        QVERIFY(!menu->actions().at(2)->property("pinned").toBool());

        // Unpinned, the clock stays while its feature is active.
        rig.live->setShowsClock(true);
        emit menu->aboutToShow();
        menu->actions().at(0)->trigger();
        // The click removed the pin, yet the running clock keeps its card. Once the clock is
        // switched off, nothing holds it any more.
        QCOMPARE(ids(column.shownCards()), QStringLiteral("status,music,clock"));
        rig.live->setShowsClock(false);
        QCOMPARE(ids(column.shownCards()), QStringLiteral("status,music"));
    }

    // Drives a drag without a mouse: the column asks the given function for the pointer's
    // position, and cardDragChanged tells it of a move with false and of the release with true.
    void draggingACardStoresTheWholeOrder()
    {
        LiveRig rig(3);
        // Music needs no pin, so pinning the notice is enough to have two cards to exchange.
        PanelCards::setPinned(PanelCard::message, true);
        double pointer = 0;
        QWidget window;
        window.resize(360, 900);
        auto* column = new RightCardColumn(*rig.live, nullptr, &window, [&pointer] { return pointer; });
        column->setGeometry(0, 0, 360, 900);
        // Closed cards are low, which puts a pointer position of 400 well below both of them.
        for (PanelCard card : {PanelCard::music, PanelCard::message})
            column->card(card)->setExpanded(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(ids(column->shownCards()), QStringLiteral("music,message"));

        // Released where it was picked up: nothing stored, nothing landed.
        column->cardDragChanged(PanelCard::music, false);
        QVERIFY(column->reorder().dragging());
        // Two pixels do not carry the card past its neighbour, so the release must leave the order
        // as it was.
        pointer = 2;
        column->cardDragChanged(PanelCard::music, false);
        column->cardDragChanged(PanelCard::music, true);
        Settings::flush();
        // The key must be absent altogether; writing the unchanged order would already count as
        // storing it.
        QVERIFY(!QSettings().contains(QStringLiteral("rightColumnOrder")));
        QVERIFY(!column->reorder().landed());

        // Below the notice card: the hidden cards keep their places around it.
        pointer = 0;
        column->cardDragChanged(PanelCard::music, false);
        pointer = 400;
        column->cardDragChanged(PanelCard::music, false);
        column->cardDragChanged(PanelCard::music, true);
        Settings::flush();
        // Music leaves its first place and comes to stand right behind the notice. The clock and
        // status cards, hidden at the time, stay ahead of the notice, and captions stay last.
        QCOMPARE(QSettings().value(QStringLiteral("rightColumnOrder")).toString(),
                 QStringLiteral("clock,status,message,music,captions"));
        QCOMPARE(ids(column->shownCards()), QStringLiteral("message,music"));
        QCOMPARE(column->reorder().landed(), QStringLiteral("music"));
        // The shifted cards settle over time after the drop, so the end of the movement is waited
        // for.
        QTRY_VERIFY(column->reorder().offsets().isEmpty());
    }

    void expandedStateIsStoredPerCard()
    {
        LiveRig rig(3);
        RightCardColumn column(*rig.live, nullptr);
        column.resize(360, 600);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        SectionCard* music = column.card(PanelCard::music);
        QVERIFY(music->isExpanded());
        // A click on the header flips it and stores the key.
        QWidget* header = music->childAt(QPoint(60, 14));
        QVERIFY(header);
        QTest::mouseClick(header, Qt::LeftButton, {}, header->mapFrom(music, QPoint(60, 14)));
        QVERIFY(!music->isExpanded());
        Settings::flush();
        QCOMPARE(QSettings().value(QStringLiteral("showsMusicSection")).toBool(), music->isExpanded());
        // A missing key also reads as false, so the comparison above could pass with nothing
        // stored. This makes sure that the value was written.
        QVERIFY(QSettings().contains(QStringLiteral("showsMusicSection")));
    }

    // MARK: clock card

    void presetsInBothModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("locked");
        // An empty text stands for no countdown at all: the presets must then still be offered and
        // the time hidden.
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<bool>("staged");
        QTest::addColumn<bool>("running");
        QTest::newRow("direct") << int(Mode::direct) << false << QStringLiteral("5:00") << false << true;
        QTest::newRow("preview stages") << int(Mode::previewProgram) << false << QStringLiteral("5:00") << true
                                        << false;
        // Under the lock neither mode may start or stage anything, so both flags are false.
        QTest::newRow("direct, locked") << int(Mode::direct) << true << QString() << false << false;
        QTest::newRow("preview, locked") << int(Mode::previewProgram) << true << QString() << false << false;
    }
    // Clicks the five-minute preset in each combination of mode and lock, then checks the
    // controller's two clocks and the card's buttons against the row.
    void presetsInBothModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, locked);
        QFETCH(QString, remaining);
        QFETCH(bool, staged);
        QFETCH(bool, running);
        LiveRig rig(3, Mode(mode));
        if (locked)
            rig.live->toggleOutputLock();
        ClockPanelView card(*rig.live);
        QTest::mouseClick(child<QPushButton>(card, QStringLiteral("preset5")), Qt::LeftButton);
        // In preview mode the target goes into the staged copy, so the clock on air must have
        // none.
        QCOMPARE(rig.live->clock().countdownTarget.has_value(), running);
        QCOMPARE(rig.live->stagedClock().has_value(), staged);
        // The presets and the remaining time take turns: one of the two is showing, never both.
        QCOMPARE(shown(card, QStringLiteral("preset5")), remaining.isEmpty());
        QCOMPARE(shown(card, QStringLiteral("remaining")), !remaining.isEmpty());
        if (!remaining.isEmpty())
            QCOMPARE(child<QLabel>(card, QStringLiteral("remaining"))->text(), remaining);
        QCOMPARE(shown(card, QStringLiteral("countdownBadge")), staged);
        QCOMPARE(shown(card, QStringLiteral("cancelStaged")), staged);
        // A staged countdown is cancelled and a running one is stopped, so these two buttons are
        // not offered together.
        QCOMPARE(shown(card, QStringLiteral("stopCountdown")), !remaining.isEmpty() && !staged);
        // The refusal is recorded exactly when the lock was on; an accepted click leaves no mark.
        QCOMPARE(rig.live->lockRefusedAt().has_value(), locked);

        if (staged) {
            // The staged countdown stands still until TAKE; cancelling brings the presets back.
            rig.clock = rig.clock.addSecs(30);
            // The card is told that 30 seconds have passed, yet a staged countdown has no running
            // target to count towards.
            card.tick(rig.clock);
            QCOMPARE(child<QLabel>(card, QStringLiteral("remaining"))->text(), QStringLiteral("5:00"));
            QTest::mouseClick(child<QPushButton>(card, QStringLiteral("cancelStaged")), Qt::LeftButton);
            QVERIFY(!rig.live->stagedClock());
            QVERIFY(shown(card, QStringLiteral("preset5")));
            QVERIFY(!rig.live->clock().showsCountdown);
        }
    }

    void takeStartsTheStagedCountdown()
    {
        LiveRig rig(3, Mode::previewProgram);
        ClockPanelView card(*rig.live);
        QTest::mouseClick(child<QPushButton>(card, QStringLiteral("preset3")), Qt::LeftButton);
        rig.live->take();
        // The third preset is three minutes, so the target lies 180 seconds after the time of
        // TAKE.
        QCOMPARE(rig.live->clock().countdownTarget, rig.clock.addSecs(180));
        QVERIFY(!shown(card, QStringLiteral("countdownBadge")));
        QVERIFY(shown(card, QStringLiteral("stopCountdown")));
        rig.clock = rig.clock.addSecs(61);
        card.tick(rig.clock);
        // 180 less 61 leaves 119 seconds, shown as 1:59.
        QCOMPARE(child<QLabel>(card, QStringLiteral("remaining"))->text(), QStringLiteral("1:59"));
    }

    // Seconds are rounded up before they are split into hours, minutes and seconds: 59.2 gives 60
    // and shows 1:00, 3599.5 gives 3600 and moves on to the hour form 1:00:00. The warning colour
    // starts at a full minute, and zero is the least that is shown, even 12 seconds past the
    // target.
    void remainingTimeAtItsBoundaries_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("orange");
        QTest::addColumn<bool>("ended");
        QTest::newRow("61 s") << 61.0 << QStringLiteral("1:01") << false << false;
        QTest::newRow("60 s") << 60.0 << QStringLiteral("1:00") << true << false;
        QTest::newRow("59.2 s rounds up") << 59.2 << QStringLiteral("1:00") << true << false;
        QTest::newRow("3599.5 s") << 3599.5 << QStringLiteral("1:00:00") << false << false;
        QTest::newRow("3599 s") << 3599.0 << QStringLiteral("59:59") << false << false;
        QTest::newRow("at the target") << 0.0 << QStringLiteral("0:00") << true << true;
        QTest::newRow("past the target") << -12.0 << QStringLiteral("0:00") << true << true;
    }
    void remainingTimeAtItsBoundaries()
    {
        QFETCH(double, left);
        QFETCH(QString, text);
        QFETCH(bool, orange);
        QFETCH(bool, ended);
        LiveRig rig(3);
        ClockPanelView card(*rig.live);
        runCountdown(rig, left);
        card.tick(rig.clock);
        QLabel* remaining = child<QLabel>(card, QStringLiteral("remaining"));
        QCOMPARE(remaining->text(), text);
        // Compared as a yes or no, so rows above one minute also prove that the colour is not
        // orange.
        QCOMPARE(colourOf(remaining) == QColor(255, 149, 0), orange);
        QCOMPARE(shown(card, QStringLiteral("ended")), ended);
    }

    // The clock and the countdown are put on air before the lock goes on, because the lock would
    // refuse to start them.
    void showControlsUnderTheLock()
    {
        LiveRig rig(3);
        ClockPanelView card(*rig.live);
        rig.live->setShowsClock(true);
        runCountdown(rig, 300);
        rig.live->toggleOutputLock();
        QCheckBox* showsClock = child<QCheckBox>(card, QStringLiteral("showsClock"));
        QVERIFY(showsClock->isChecked());
        // click() flips the box by itself before the controller refuses. The card has to set the
        // tick back, or it would show a clock that is off while it is still on air.
        showsClock->click();
        QVERIFY(rig.live->clock().showsClock);
        QVERIFY(showsClock->isChecked());
        QVERIFY(rig.live->lockRefusedAt());
        // Stopping is never refused.
        QTest::mouseClick(child<QPushButton>(card, QStringLiteral("stopCountdown")), Qt::LeftButton);
        // A countdown on air can be ended at any time, so the lock makes an exception for it.
        QVERIFY(!rig.live->clock().showsCountdown);
        QVERIFY(shown(card, QStringLiteral("preset5")));
    }

    // In preview mode the boxes change the staged copy and leave the clock on air alone. A second
    // change must go into the same copy, and the card must show the staged values rather than
    // those on air.
    void clockBadgeAndBoundSettingsFollowTheStagedCopy()
    {
        LiveRig rig(3, Mode::previewProgram);
        ClockPanelView card(*rig.live);
        child<QCheckBox>(card, QStringLiteral("showsClock"))->click();
        QVERIFY(rig.live->stagedClock());
        QVERIFY(!rig.live->clock().showsClock);
        QVERIFY(shown(card, QStringLiteral("clockBadge")));
        // Staging the clock display alone must not mark the countdown as waiting.
        QVERIFY(!shown(card, QStringLiteral("countdownBadge")));
        child<QCheckBox>(card, QStringLiteral("uses24Hour"))->click();
        // The first click made the staged copy and this one has to add to it.
        QVERIFY(rig.live->stagedClock()->uses24Hour);
        QVERIFY(!rig.live->clock().uses24Hour);
        QCOMPARE(child<QComboBox>(card, QStringLiteral("clockCorner"))->count(), 9);
        QCOMPARE(child<QLabel>(card, QStringLiteral("scaleText"))->text(), QStringLiteral("12%"));
        // In preview mode the hint has to say that the switch stages and that TAKE sends.
        QCOMPARE(child<QCheckBox>(card, QStringLiteral("countdownSwitch"))->toolTip(),
                 QStringLiteral("프리뷰에 대기시킵니다. TAKE로 내보냅니다"));
    }

    void headerTimeFollowsTheShownClock_data()
    {
        QTest::addColumn<bool>("showsClock");
        QTest::addColumn<bool>("uses24Hour");
        QTest::addColumn<QString>("text");
        // The card's own time follows the clock on air while that is shown. With it off, seconds
        // appear even though the setting leaves them out.
        QTest::newRow("clock on, 12-hour, no seconds") << true << false << QStringLiteral("3:07 PM");
        QTest::newRow("clock off, 12-hour: seconds always") << false << false << QStringLiteral("3:07:42 PM");
        QTest::newRow("clock off, 24-hour") << false << true << QStringLiteral("15:07:42");
    }
    void headerTimeFollowsTheShownClock()
    {
        QFETCH(bool, showsClock);
        QFETCH(bool, uses24Hour);
        QFETCH(QString, text);
        LiveRig rig(3);
        ClockState clock = rig.live->clock();
        clock.showsClock = showsClock;
        clock.uses24Hour = uses24Hour;
        // Turned off so that seconds in the text can come from nothing but the card's own rule.
        clock.showsSeconds = false;
        rig.live->setClock(clock);
        ClockPanelView card(*rig.live);
        // The local time is handed over as UTC and has to be turned back into local time, so the
        // expected text holds in any time zone.
        card.tick(QDateTime(QDate(2026, 12, 13), QTime(15, 7, 42)).toUTC());
        QCOMPARE(child<QLabel>(card, QStringLiteral("clockTime"))->text(), text);
    }

    // MARK: notice card

    void noticeButtonsFollowTheNotice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("canShow");
        QTest::newRow("empty") << QString() << false;
        // White space alone counts as no notice, line breaks and tabs included.
        QTest::newRow("spaces and line breaks") << QStringLiteral("  \n\t ") << false;
        QTest::newRow("one character") << QStringLiteral(" a ") << true;
    }
    // Types the text, checks which buttons it allows, and for a text that can be shown goes on to
    // put the notice up and try to hide it under the lock.
    void noticeButtonsFollowTheNotice()
    {
        QFETCH(QString, text);
        QFETCH(bool, canShow);
        LiveRig rig(3);
        MessagePanelView card(*rig.live);
        child<QPlainTextEdit>(card, QStringLiteral("noticeText"))->setPlainText(text);
        // The text reaches the controller untrimmed; surrounding spaces matter just for whether it
        // can be shown.
        QCOMPARE(rig.live->message().text, text);
        QPushButton* show = child<QPushButton>(card, QStringLiteral("showNotice"));
        QPushButton* hide = child<QPushButton>(card, QStringLiteral("hideNotice"));
        QCOMPARE(show->isEnabled(), canShow);
        QVERIFY(!hide->isEnabled());
        QVERIFY(!shown(card, QStringLiteral("noticeOnAir")));
        if (!canShow)
            return;
        show->click();
        QVERIFY(rig.live->message().isVisible);
        // The two buttons swap: a notice that is up can be hidden but not shown a second time.
        QVERIFY(!show->isEnabled());
        QVERIFY(hide->isEnabled());
        QVERIFY(shown(card, QStringLiteral("noticeOnAir")));

        // Under the lock hiding is refused and the card shows the notice still up.
        rig.live->toggleOutputLock();
        hide->click();
        // Unlike stopping a countdown, hiding a notice changes what is on air and is refused; the
        // button stays on for another try.
        QVERIFY(rig.live->message().isVisible);
        QVERIFY(hide->isEnabled());
    }

    void stageDestinationHidesTheStyle()
    {
        LiveRig rig(3);
        MessagePanelView card(*rig.live);
        QVERIFY(shown(card, QStringLiteral("style")));
        QVERIFY(!shown(card, QStringLiteral("stageNote")));
        QCOMPARE(child<QLabel>(card, QStringLiteral("styleHint"))->text(),
                 QStringLiteral("화면 가운데 카드. 가사를 덮습니다"));
        auto buttons = child<QWidget>(card, QStringLiteral("destination"))->findChildren<QPushButton*>();
        // The second button is the stage destination. The style applies to the audience picture,
        // so it gives way to a note.
        buttons.at(1)->click();
        QCOMPARE(rig.live->message().destination, MessageState::Destination::stage);
        QVERIFY(!shown(card, QStringLiteral("style")));
        QVERIFY(shown(card, QStringLiteral("stageNote")));
        // Choosing where a notice goes must not put it up.
        QVERIFY(!rig.live->message().isVisible);
    }

    // MARK: status card

    void statusFiguresAndNote()
    {
        LiveRig rig(3);
        StatusPanelView card(*rig.live);
        // A dash stands for no measurement yet, which a 0 would not tell apart from a standstill.
        QCOMPARE(child<QLabel>(card, QStringLiteral("frames"))->text(), QStringLiteral("—"));
        QCOMPARE(child<QLabel>(card, QStringLiteral("frameRateNote"))->text(),
                 QStringLiteral("송출을 시작하면 프레임을 잽니다"));
        rig.live->setMeasuresPlayback(true);
        PlaybackReading reading;
        // 20 frames against a source of 29.97 is far enough behind for red. The note rounds the
        // source's rate to 30.
        reading.framesPerSecond = 20;
        reading.nominalFrameRate = 29.97;
        reading.displayPerSecond = 60;
        rig.live->receivePlaybackReading(reading);
        SystemLoad load;
        // A load of 0.7 is already high enough for the orange warning.
        load.cpuFraction = 0.7;
        // A value outside the states the card can name must come out as 알 수 없음 rather than as a
        // blank or a wrong name.
        load.thermal = ThermalState(7);
        rig.live->receiveSystemLoad(load);
        QLabel* frames = child<QLabel>(card, QStringLiteral("frames"));
        QCOMPARE(frames->text(), QStringLiteral("20"));
        QCOMPARE(colourOf(frames), QColor(255, 59, 48));
        QCOMPARE(colourOf(child<QLabel>(card, QStringLiteral("cpu"))), QColor(255, 149, 0));
        QCOMPARE(child<QLabel>(card, QStringLiteral("frameRateNote"))->text(), QStringLiteral("원본 30 · 화면 60Hz"));
        QCOMPARE(child<QLabel>(card, QStringLiteral("thermal"))->text(), QStringLiteral("알 수 없음"));
    }

    // MARK: music card

    void musicQueueTransportAndDevice()
    {
        LiveRig rig(3);
        auto world = std::make_shared<FakeAudioWorld>();
        AudioEngine audio(std::make_unique<FakeAudioBackend>(world));
        rig.live->setMusicPlayer(&audio);
        SettingsStore settings;
        AudioPanelView card(audio, *rig.live, settings);
        // Two devices stand in for the machine's own, so the counts below do not depend on the
        // hardware the test runs on.
        card.setDeviceSource([] {
            return QList<AudioDevice>{{QStringLiteral("sink-a"), QStringLiteral("스피커 A"), 2, 0},
                                      {QStringLiteral("sink-b"), QStringLiteral("스피커 B"), 2, 0}};
        });
        QVERIFY(!shown(card, QStringLiteral("queue")));
        QVERIFY(!child<QWidget>(card, QStringLiteral("transport"))->isEnabled());
        QCOMPARE(child<QLabel>(card, QStringLiteral("nowPlaying"))->property("fullText").toString(),
                 QStringLiteral("재생 중인 곡 없음"));

        // Starts at index 1, so the middle song is the current one.
        audio.setQueue({mediaItem(QStringLiteral("전주.mp3")), mediaItem(QStringLiteral("찬양.mp3")),
                        mediaItem(QStringLiteral("후주.mp3"))},
                       1);
        QVERIFY(shown(card, QStringLiteral("queue")));
        QCOMPARE(child<QLabel>(card, QStringLiteral("queueTitle"))->text(), QStringLiteral("대기열 3곡"));
        QVERIFY(child<QWidget>(card, QStringLiteral("transport"))->isEnabled());
        QCOMPARE(child<QLabel>(card, QStringLiteral("nowPlaying"))->property("fullText").toString(),
                 audio.queue().at(1).name);
        QStringList marks;
        // Marks hidden inside the card are skipped, leaving one for each song in queue order; the
        // current song is told apart by its symbol.
        for (QLabel* mark : card.findChildren<QLabel*>(QStringLiteral("queueMark")))
            if (mark->isVisibleTo(&card))
                marks.append(mark->property("symbol").toString());
        QCOMPARE(marks, (QStringList{QStringLiteral("music.note"), QStringLiteral("pause.fill"),
                                     QStringLiteral("music.note")}));

        // 0.29 times 100 comes out just below 29 in floating point, so cutting off the fraction
        // would show 28%. The card has to round.
        audio.setVolume(0.29);
        QCOMPARE(child<QLabel>(card, QStringLiteral("volumeText"))->text(), QStringLiteral("29%"));
        // A fade of no length is named as a cut instead of 0 seconds.
        audio.setFadeDuration(0);
        QCOMPARE(child<QLabel>(card, QStringLiteral("fadeText"))->text(), QStringLiteral("컷"));

        // A device choice is stored, then routed; the system default removes the key.
        QComboBox* device = child<QComboBox>(card, QStringLiteral("device"));
        // The system default comes first and the two devices after it, so a device's index is one
        // more than its place in the source.
        QCOMPARE(device->count(), 3);
        QCOMPARE(device->itemText(0), QStringLiteral("시스템 기본"));
        // Setting the index from code does not send activated, which Qt keeps for choices made by
        // the user, so the signal is sent by hand.
        device->setCurrentIndex(2);
        emit device->activated(2);
        QCOMPARE(QSettings().value(QStringLiteral("audioOutputDeviceUID")).toString(), QStringLiteral("sink-b"));
        QCOMPARE(rig.live->audioOutputDeviceUID(), QStringLiteral("sink-b"));
        QCOMPARE(audio.outputDeviceUID(), QStringLiteral("sink-b"));
        emit device->activated(0);
        // No stored key means the system default, so going back to it must remove the key and not
        // store an empty one.
        QVERIFY(!QSettings().contains(QStringLiteral("audioOutputDeviceUID")));
        QCOMPARE(rig.live->audioOutputDeviceUID(), std::nullopt);

        // Clearing the queue must bring the card back to the state it had before the first song.
        QTest::mouseClick(child<QPushButton>(card, QStringLiteral("clearQueue")), Qt::LeftButton);
        QVERIFY(!shown(card, QStringLiteral("queue")));
        QVERIFY(!child<QWidget>(card, QStringLiteral("transport"))->isEnabled());
        QCOMPARE(child<QLabel>(card, QStringLiteral("nowPlaying"))->property("fullText").toString(),
                 QStringLiteral("재생 중인 곡 없음"));
    }

    // Counts the calls to the device source while the card is shown, closed and opened again. The
    // list is read when the card appears, so a device plugged in meanwhile turns up without a
    // restart.
    void devicesAreReadAgainWhenTheCardComesBack()
    {
        LiveRig rig(3);
        auto world = std::make_shared<FakeAudioWorld>();
        AudioEngine audio(std::make_unique<FakeAudioBackend>(world));
        SettingsStore settings;
        QList<AudioDevice> plugged{{QStringLiteral("sink-a"), QStringLiteral("스피커 A"), 2, 0}};
        int reads = 0;
        SectionCard frame(QStringLiteral("음악"), QIcon(), true);
        // The frame takes the card as its content. The list and the counter are declared before
        // it, so they outlive the source function that refers to them.
        auto* card = new AudioPanelView(audio, *rig.live, settings);
        card->setDeviceSource([&] {
            ++reads;
            return plugged;
        });
        frame.setContent(card);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The later checks are relative to this number, because how often the card reads while
        // first coming up is not fixed.
        const int onScreen = reads;
        QVERIFY(onScreen >= 2);

        // A device plugged in while the card is closed is offered once it is open again.
        plugged.append({QStringLiteral("sink-b"), QStringLiteral("스피커 B"), 2, 0});
        frame.setExpanded(false);
        // Closing the card must not read the devices.
        QCOMPARE(reads, onScreen);
        frame.setExpanded(true);
        QCOMPARE(reads, onScreen + 1);
        QComboBox* device = child<QComboBox>(*card, QStringLiteral("device"));
        // The system default and both devices.
        QCOMPARE(device->count(), 3);
        QCOMPARE(device->itemText(2), QStringLiteral("스피커 B"));
    }

    // MARK: web page tile

    void webPageTileMarksAndRename_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("badge");
        QTest::newRow("direct: on air") << int(Mode::direct) << QStringLiteral("송출 중");
        QTest::newRow("preview: staged") << int(Mode::previewProgram) << QStringLiteral("TAKE 대기");
    }
    void webPageTileMarksAndRename()
    {
        QFETCH(int, mode);
        QFETCH(QString, badge);
        // The same steps run in both modes; a sent page is on air at once in direct mode and waits
        // for TAKE in preview mode.
        LiveRig rig(3, Mode(mode));
        WebPageCell tile(*rig.live, nullptr);
        QVERIFY(shown(tile, QStringLiteral("emptyList")));
        QVERIFY(!shown(tile, QStringLiteral("noAudienceWarning")));
        QVERIFY(!shown(tile, QStringLiteral("notKept")));

        // Return runs the add even when the button is off.
        QLineEdit* address = child<QLineEdit>(tile, QStringLiteral("addressField"));
        // Spaces alone count as no address: the button is off, but Return still has to answer with
        // a reason.
        address->setText(QStringLiteral("   "));
        QVERIFY(!child<QPushButton>(tile, QStringLiteral("addPage"))->isEnabled());
        QTest::keyClick(address, Qt::Key_Return);
        QCOMPARE(child<QLabel>(tile, QStringLiteral("addProblem"))->text(), QStringLiteral("주소를 입력하세요"));
        address->setText(QStringLiteral("ftp://files.example.org"));
        tile.add();
        QCOMPARE(child<QLabel>(tile, QStringLiteral("addProblem"))->text(),
                 QStringLiteral("http 또는 https 주소만 됩니다"));
        // A refused address stays in the field, so it can be corrected instead of typed again.
        QCOMPARE(address->text(), QStringLiteral("ftp://files.example.org"));
        // A bare host name is accepted; a scheme is added when it is stored.
        address->setText(QStringLiteral("slides.example.org"));
        tile.add();
        QCOMPARE(address->text(), QString());
        QVERIFY(!shown(tile, QStringLiteral("addProblem")));
        QCOMPARE(tile.list()->count(), 1);
        // The warning waits for a first page; with the empty list above it stayed hidden.
        QVERIFY(shown(tile, QStringLiteral("noAudienceWarning")));

        const QUuid id = rig.live->webPages().first().id;
        QCOMPARE(tile.mark(id), WebPageCell::Mark::none);
        // Reloading needs a page that was sent, so it is off until then.
        QVERIFY(!child<QPushButton>(tile, QStringLiteral("reloadPage"))->isEnabled());
        QTest::mouseClick(child<QPushButton>(tile, QStringLiteral("sendPage")), Qt::LeftButton);
        QLabel* shownBadge = child<QLabel>(tile, QStringLiteral("pageBadge"));
        QCOMPARE(shownBadge->text(), badge);
        QVERIFY(child<QPushButton>(tile, QStringLiteral("reloadPage"))->isEnabled());
        rig.live->toggleBlack();
        // Black covers a page on air, so its badge must go. The label is looked up again because
        // the rows may have been rebuilt by the change.
        if (mode == int(Mode::direct))
            QVERIFY(!child<QLabel>(tile, QStringLiteral("pageBadge"))->isVisibleTo(&tile));

        // The rename field starts with the stored name (empty here), not the label.
        QCOMPARE(child<QLabel>(tile, QStringLiteral("pageName"))->text(), QStringLiteral("slides.example.org"));
        tile.beginRename(id);
        QLineEdit* rename = child<QLineEdit>(tile, QStringLiteral("renameField"));
        QCOMPARE(rename->text(), QString());
        // The spaces at both ends are trimmed before the name is stored.
        rename->setText(QStringLiteral(" 주일 광고 "));
        QTest::keyClick(rename, Qt::Key_Return);
        QVERIFY(!tile.renamingID());
        QCOMPARE(rig.live->webPage(id)->name, QStringLiteral("주일 광고"));
        QCOMPARE(child<QLabel>(tile, QStringLiteral("pageName"))->text(), QStringLiteral("주일 광고"));

        // Escape drops what was typed.
        tile.beginRename(id);
        child<QLineEdit>(tile, QStringLiteral("renameField"))->setText(QStringLiteral("버림"));
        QTest::keyClick(child<QLineEdit>(tile, QStringLiteral("renameField")), Qt::Key_Escape);
        // The rename ends after the key press has been handled, so it is waited for.
        QTRY_VERIFY(!tile.renamingID());
        QCOMPARE(rig.live->webPage(id)->name, QStringLiteral("주일 광고"));

        tile.remove(id);
        QVERIFY(shown(tile, QStringLiteral("emptyList")));
        // Removing a page that was sent also takes its address out of the controller, and with it
        // the reload button's reason to be on.
        QVERIFY(!rig.live->webPageURL());
        QVERIFY(!child<QPushButton>(tile, QStringLiteral("reloadPage"))->isEnabled());
    }

    void unreadableListIsSaidInOrange()
    {
        // Stored before the rig is built, because the page list is read when the controller is
        // made.
        QSettings().setValue(WebPageKeys::pages.name(), QByteArray("not json"));
        LiveRig rig(3);
        WebPageCell tile(*rig.live, nullptr);
        QVERIFY(shown(tile, QStringLiteral("notKept")));
        QCOMPARE(colourOf(child<QLabel>(tile, QStringLiteral("notKept"))), QColor(255, 149, 0));
    }

    void pageRowsAreDraggedToANewPlace()
    {
        LiveRig rig(3);
        // addWebPage answers with either the page or a problem, so holding a page is what proves
        // success.
        for (const QString& host :
             {QStringLiteral("a.example.org"), QStringLiteral("b.example.org"), QStringLiteral("c.example.org")})
            QVERIFY(std::holds_alternative<LiveController::WebPage>(rig.live->addWebPage(host, QString())));
        QWidget window;
        auto* tile = new WebPageCell(*rig.live, nullptr, &window);
        window.resize(480, 420);
        tile->resize(480, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Rows replaced while the pages were coming in are destroyed now, so the row fetched below
        // is the current one.
        dropReplaced();

        // Pressing a row away from its buttons and moving the pointer picks the row up.
        QListWidget* list = tile->list();
        QWidget* row = list->itemWidget(list->item(2));
        QLabel* address = row->findChild<QLabel*>(QStringLiteral("pageAddress"));
        const QPoint start = address->rect().center();
        QTest::mousePress(address, Qt::LeftButton, {}, start);
        // Four pixels stay within Qt's default drag distance of 10, and the next move of 40 goes
        // beyond it. The row must be picked up by then.
        QTest::mouseMove(address, start + QPoint(0, -4));
        QTest::mouseMove(address, start + QPoint(0, -40));
        // A drag object under the list shows that the press on the row's label reached the list as
        // a drag.
        QVERIFY(list->findChild<QDrag*>());
        QTest::mouseRelease(address, Qt::LeftButton, {}, start + QPoint(0, -40));

        // The drop moves the list's own row; the store takes the order from it
        // and keeps it over a restart.
        QVERIFY(list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
        // Moving row 2 to the front turns a, b, c into c, a, b. The controller follows shortly
        // after the list.
        QTRY_COMPARE(rig.live->webPages().first().address, QStringLiteral("https://c.example.org"));
        // A second store reads the saved list from the settings, as a fresh start of the program
        // would.
        WebPageStore again;
        QStringList order;
        for (const LiveController::WebPage& page : again.pages())
            order.append(page.displayName());
        QCOMPARE(order, (QStringList{QStringLiteral("c.example.org"), QStringLiteral("a.example.org"),
                                     QStringLiteral("b.example.org")}));
    }

    // MARK: capture tile

    void captureTileStates_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("capturing");
        // Words to carry out in order before the tile is checked; an empty script checks it as
        // built.
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("border");
        QTest::addColumn<QString>("status");
        const int neutral = int(CaptureCell::Border::neutral);
        const int staged = int(CaptureCell::Border::staged);
        const int onAir = int(CaptureCell::Border::onAir);
        QTest::newRow("idle") << int(Mode::direct) << false << "" << neutral
                              << QStringLiteral("다른 앱의 창을 그대로 송출합니다. 소리는 나가지 않습니다.");
        QTest::newRow("capturing") << int(Mode::direct) << true << "" << neutral
                                   << QStringLiteral("썸네일을 누르면 송출합니다");
        QTest::newRow("staged") << int(Mode::previewProgram) << true << "click" << staged
                                << QStringLiteral("TAKE 대기");
        // TAKE moves the capture from waiting to on air, and the border and the status change
        // together.
        QTest::newRow("staged then taken")
            << int(Mode::previewProgram) << true << "click take" << onAir << QStringLiteral("송출 중");
        QTest::newRow("direct on air") << int(Mode::direct) << true << "click" << onAir << QStringLiteral("송출 중");
        // Black hides the capture from the audience, so the tile falls back to its neutral look
        // although the capture is still running.
        QTest::newRow("black hides on air")
            << int(Mode::direct) << true << "click black" << neutral << QStringLiteral("썸네일을 누르면 송출합니다");
        // The lock refuses the click, so the tile must look as if it had not been clicked.
        QTest::newRow("locked direct click")
            << int(Mode::direct) << true << "lock click" << neutral << QStringLiteral("썸네일을 누르면 송출합니다");
    }
    void captureTileStates()
    {
        QFETCH(int, mode);
        QFETCH(bool, capturing);
        QFETCH(QString, script);
        QFETCH(int, border);
        QFETCH(QString, status);
        LiveRig rig(3, Mode(mode));
        CaptureRig capture;
        if (capturing) {
            capture.start();
            // The recording outputs and the capture are separate objects, so both have to be told
            // that a capture is running.
            rig.outputs->capturing = true;
        }
        CaptureCell tile(*rig.live, *capture.capture);
        // Skipping empty parts matters for the empty script, which would otherwise yield one empty
        // word and be run as a step.
        for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
            // A click goes to this tile's thumbnail, while the other words are carried out on the
            // rig by runScript.
            if (word == u"click")
                QTest::mouseClick(child<QWidget>(tile, QStringLiteral("captureThumbnail")), Qt::LeftButton);
            else
                QVERIFY(runScript(rig, word));
        }
        QCOMPARE(int(tile.border()), border);
        QCOMPARE(child<QLabel>(tile, QStringLiteral("captureStatus"))->text(), status);
        // Which buttons show depends on whether a window is being captured, and not on its being
        // staged or on air.
        QCOMPARE(shown(tile, QStringLiteral("pickWindow")), !capturing);
        QCOMPARE(shown(tile, QStringLiteral("changeWindow")), capturing);
        QCOMPARE(shown(tile, QStringLiteral("endSharing")), capturing);
    }

    void clickWithoutCaptureOpensThePickerAndSendsNothing()
    {
        LiveRig rig(3);
        CaptureRig capture;
        CaptureCell tile(*rig.live, *capture.capture);
        QTest::mouseClick(child<QWidget>(tile, QStringLiteral("captureThumbnail")), Qt::LeftButton);
        QCOMPARE(rig.outputs->picks, 1);
        // The thumbnail sends a running capture but has nothing to send here, so the click must
        // ask for a window and push nothing to the outputs.
        QCOMPARE(rig.pushes(), 0);
        QVERIFY(!rig.live->captureLive());
    }

    void endSharingTakesTheCaptureOffEverywhere()
    {
        LiveRig rig(3);
        CaptureRig capture;
        capture.start();
        rig.outputs->capturing = true;
        CaptureCell tile(*rig.live, *capture.capture);
        // Calls the click's handler directly, which puts the capture on air in direct mode.
        tile.thumbnailClicked();
        QVERIFY(rig.live->captureLive());
        QTest::mouseClick(child<QPushButton>(tile, QStringLiteral("endSharing")), Qt::LeftButton);
        QVERIFY(!capture.capture->isCapturing());
        // Ending the sharing has to clear the capture on air and the staged one too, or the
        // controller would hold on to a source that no longer exists.
        QVERIFY(!rig.live->captureLive());
        QVERIFY(!rig.live->stagedCapture());
        QCOMPARE(child<QLabel>(tile, QStringLiteral("captureStatus"))->text(),
                 QStringLiteral("다른 앱의 창을 그대로 송출합니다. 소리는 나가지 않습니다."));
        QVERIFY(shown(tile, QStringLiteral("pickWindow")));
        // The backend must have no stream left running once the sharing ends.
        QCOMPARE(capture.backend->aliveStreams, 0);
    }

    void aTileShownDuringACaptureShowsTheLatestFrameAtOnce()
    {
        LiveRig rig(3);
        CaptureRig capture;
        capture.start();
        rig.outputs->capturing = true;
        capture.callbacks().frame(frameOf(QColor(200, 30, 30)));
        // The frame is delivered later, so it is waited for. The tile is built after that and
        // receives no new frame, which leaves the stored one as its source.
        QTRY_VERIFY(!capture.capture->latestFrame().isNull());

        CaptureCell tile(*rig.live, *capture.capture);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QWidget* thumbnail = child<QWidget>(tile, QStringLiteral("captureThumbnail"));
        const QPoint middle = thumbnail->rect().center();
        // A single-coloured frame makes the pixel in the middle enough to tell that the picture
        // was drawn.
        QCOMPARE(thumbnail->grab().toImage().pixelColor(middle), QColor(200, 30, 30));

        // Ending the sharing empties it: black behind the placeholder.
        QTest::mouseClick(child<QPushButton>(tile, QStringLiteral("endSharing")), Qt::LeftButton);
        // Sampled near the top edge, because the placeholder takes up the middle.
        QCOMPARE(thumbnail->grab().toImage().pixelColor(QPoint(middle.x(), 6)), QColor(Qt::black));
    }

    void failureReplacesTheStatusInOrange()
    {
        LiveRig rig(3);
        CaptureRig capture;
        // Set before the click, since the click is what asks for the list of windows.
        capture.backend->listFails = true;
        CaptureCell tile(*rig.live, *capture.capture);
        QTest::mouseClick(child<QPushButton>(tile, QStringLiteral("pickWindow")), Qt::LeftButton);
        QLabel* status = child<QLabel>(tile, QStringLiteral("captureStatus"));
        // The reason replaces the usual status word for word.
        QCOMPARE(status->text(), *capture.capture->failure());
        QCOMPARE(colourOf(status), QColor(255, 149, 0));
        // The button stays on, so picking can be tried again after a failure.
        QVERIFY(child<QPushButton>(tile, QStringLiteral("pickWindow"))->isEnabled());
    }

    void pickingAWindowInTheDialogStartsItsCapture()
    {
        LiveRig rig(3);
        CaptureRig capture;
        // Added to the window the fake backend already offers, which makes two rows with this one
        // at index 1.
        capture.backend->offered.append(
            {12, QStringLiteral("성경 프로그램"), QSize(800, 600), QStringLiteral("Bible")});
        QWidget window;
        auto* tile = new CaptureCell(*rig.live, *capture.capture, &window);
        Q_UNUSED(tile);
        // The lookup starts from the window, which is the tile's parent and will also hold the
        // dialog.
        QTest::mouseClick(child<QPushButton>(window, QStringLiteral("pickWindow")), Qt::LeftButton);
        auto* dialog = window.findChild<WindowPickerDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->list()->count(), 2);
        QCOMPARE(dialog->list()->item(1)->text(), QStringLiteral("성경 프로그램 — Bible"));
        dialog->choose(1);
        QCOMPARE(capture.backend->starts.size(), 1);
        // The id proves that the chosen row led to its own window and not to the first one.
        QCOMPARE(capture.backend->starts.last().window.id, 12u);
        // Choosing a window asks the backend to start; the capture counts as running after the
        // backend reports back, which arrives later and is therefore waited for.
        capture.callbacks().started(QString());
        QTRY_VERIFY(capture.capture->isCapturing());
        QTRY_VERIFY(shown(window, QStringLiteral("changeWindow")));
    }
};

QTEST_MAIN(tst_Cards)
#include "tst_Cards.moc"

// The volunteer screen over the control window, offscreen: keys keep running
// the service while clicks reach only the screen, the next slide in both
// output modes, badges and switches, playlist rows, following the live slide,
// refused drops, the PIN prompt and the setup button.
#include <LiveKit/LiveFixtures.h>
#include <Platform/Volunteer/OwnerAuthenticator.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Control/OutputPane.h>
#include <Vesperon/Widgets/ProgramIcons.h>
#include <Vesperon/Volunteer/VolunteerModeButton.h>
#include <Vesperon/Volunteer/VolunteerOverlay.h>
#include <Vesperon/Volunteer/VolunteerPINPrompt.h>
#include <Vesperon/Volunteer/VolunteerSlideGrid.h>
#include <Vesperon/Volunteer/VolunteerView.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using Mode = LiveController::OutputMode;

namespace {

// The control window with the volunteer overlay, as the application composes them.
struct Rig {
    // The window receives its controller, shortcuts and volunteer mode before the overlay is built
    // on top of it. The mode starts off, so a test must turn it on before it uses view().
    explicit Rig(int slides = 5, Mode mode = Mode::direct) : live(slides, mode)
    {
        window.setLiveController(live.live.get());
        window.setShortcutStore(&shortcuts);
        window.setVolunteerMode(&volunteer);
        overlay = new VolunteerOverlay(window, {&volunteer, live.live.get(), &playlists, nullptr, nullptr, &owner});
        window.resize(1500, 940);
    }

    // Returns whether the window became active. Tests that send keys or check focus need this
    // first, because focus belongs to the active window.
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // Valid only while the volunteer mode is on: the overlay has no view before that, and drops it
    // after the mode ends.
    VolunteerView& view() const { return *overlay->view(); }
    template <typename T = QPushButton> T& named(const QString& name) const
    {
        // Finds a child of the screen by type and object name. A reference cannot express "not
        // found", so a missing widget stops the whole run with its name instead of failing later
        // on a null pointer.
        T* found = view().findChild<T*>(name);
        if (!found)
            qFatal("no %s", qPrintable(name));
        return *found;
    }
    void click(const QString& button) const { QTest::mouseClick(&named(button), Qt::LeftButton); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to the native window and not to a widget, so the key passes through Qt's shortcut
        // handling and focus as a real one would. The handle exists once the window has been
        // shown.
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    // Members are destroyed in reverse order, so the window, declared after the controller, the
    // stores and the authenticator it was wired to, goes before them.
    test::LiveRig live;
    ShortcutStore shortcuts;
    VolunteerMode volunteer;
    PlaylistStore playlists{std::nullopt, QUrl::fromLocalFile(QStringLiteral("/songs"))};
    // Collects the owner check requests and holds each until a test answers it, which lets a test
    // act between the question and the answer.
    FakeOwnerAuthenticator owner;
    ControlWindow window;
    VolunteerOverlay* overlay = nullptr;
};

// A key pressed and released on whatever has the keys, stamped with the
// time the keyboard gave it: what is judged by time is judged by that stamp.
void stampedKey(QWidget& window, Qt::Key key, const QString& text, quint64 timestamp)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        event.setTimestamp(timestamp);
        // Looked up anew for each event, because the press may move the focus: the last digit of a
        // PIN closes the prompt before its release is sent. The window stands in when nothing has
        // focus.
        QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QApplication::sendEvent(receiver, &event);
    }
}

// Lists, in ascending order, the indices of the cards marked live, or of those marked next when
// the flag is false. With slide 4 of 0 to 4 live in direct mode it gives {4} and then {}.
QList<int> marked(const VolunteerSlideGrid& grid, bool live)
{
    QList<int> result;
    for (int i = 0; i < grid.cards().size(); ++i)
        if (live ? grid.cards().at(i).isLive : grid.cards().at(i).isNext)
            result << i;
    return result;
}

} // namespace

// Runs the composed control window and volunteer screen through real input events and checks the
// controller and mode behind them as well as what is shown. Each test builds its own Rig. Checks
// that depend on deferred work, such as the view's removal or a focus change, use the QTRY forms,
// which keep the event loop running until the condition holds or time runs out.
class tst_VolunteerView : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // QtTest calls this before each test and each data row, so none starts with settings left by
    // the one before.
    void init() { m_settings.reset(); }

    // Hit-tests one point of the window before and after the mode is turned on, then sends the
    // service keys and reads their effect from the controller.
    void keysRunTheServiceWhileClicksReachOnlyTheScreen()
    {
        Rig rig;
        QVERIFY(rig.show());
        QWidget* slideArea = rig.window.findChild<QWidget*>(QStringLiteral("slideArea"));
        QVERIFY(slideArea && slideArea->isVisible());
        // Taken in window coordinates while the slide area is still visible, so the same spot can
        // be looked up again once the screen covers it.
        const QPoint underSlides = slideArea->mapTo(&rig.window, slideArea->rect().center());
        QVERIFY(!rig.overlay->view());

        rig.volunteer.setOn(true);
        QVERIFY(rig.overlay->view() && rig.view().isVisible());
        // What lies under the slide area now is the screen, not the window's content.
        QWidget* hit = rig.window.childAt(underSlides);
        // childAt() returns the deepest widget at the point, which may be a part of the screen and
        // not the screen itself.
        QVERIFY(hit && (hit == &rig.view() || rig.view().isAncestorOf(hit)));
        QVERIFY(!slideArea->isVisible());

        LiveController& live = *rig.live.live;
        // Nothing is live at first, so the first Space puts slide 0 on air, the second moves to 1,
        // and Left goes back to 0.
        rig.key(Qt::Key_Space);
        QCOMPARE(live.liveIndex(), std::optional<int>(0));
        rig.key(Qt::Key_Space);
        QCOMPARE(live.liveIndex(), std::optional<int>(1));
        rig.key(Qt::Key_Left);
        QCOMPARE(live.liveIndex(), std::optional<int>(0));
        rig.key(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(live.isBlack());
        // The same key both sets and lifts black, so a second press must undo the first.
        rig.key(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!live.isBlack());
        rig.key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(live.isCleared());
        // A background has to be present first, or its absence after the next key would prove
        // nothing.
        live.setBackground(test::mediaItem(QStringLiteral("b.jpg")));
        QVERIFY(live.backgroundMedia());
        rig.key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!live.backgroundMedia());

        rig.volunteer.setOn(false);
        // The view may outlive the call that ends the mode, so its removal is waited for.
        QTRY_VERIFY(!rig.overlay->view());
        QVERIFY(slideArea->isVisible());
    }

    // Each row gives a script that sets up five slides, then the expected live marks, next marks
    // and whether the end label shows. In direct mode the next slide follows the live one, so with
    // slide 4 live there is none. In preview mode it is the staged slide, so with nothing staged
    // the end label shows.
    void nextSlideAndMarksInBothModes_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<int>>("live");
        QTest::addColumn<QList<int>>("next");
        QTest::addColumn<bool>("endShown");
        QTest::newRow("direct, nothing live") << Mode::direct << "" << QList<int>{} << QList<int>{0} << false;
        QTest::newRow("direct, the last live") << Mode::direct << "go:4" << QList<int>{4} << QList<int>{} << true;
        QTest::newRow("preview, nothing staged") << Mode::previewProgram << "" << QList<int>{} << QList<int>{} << true;
        QTest::newRow("preview, staged") << Mode::previewProgram << "stage:3" << QList<int>{} << QList<int>{3} << false;
    }

    void nextSlideAndMarksInBothModes()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, script);
        QFETCH(QList<int>, live);
        QFETCH(QList<int>, next);
        QFETCH(bool, endShown);
        Rig rig(5, mode);
        // Clears the staged slide before the script runs, so that each row starts with nothing
        // staged and a stage step is the sole source of one.
        rig.live.live->setPreviewIndex(std::nullopt);
        RUN_SCRIPT(rig.live, script);
        // Turned on after the script, so these checks cover the state a newly created screen picks
        // up, not how it follows later changes.
        rig.volunteer.setOn(true);
        QVERIFY(rig.show());
        QCOMPARE(marked(rig.view().slideGrid(), true), live);
        QCOMPARE(marked(rig.view().slideGrid(), false), next);
        QCOMPARE(rig.named<QLabel>(QStringLiteral("volunteerEnd")).isVisible(), endShown);
        // The next pane and the end label exclude each other: exactly one of them is in use.
        QCOMPARE(rig.view().nextPane().isActive(), !endShown);
    }

    void aCardClickGoesLiveOrIsStaged_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("direct") << Mode::direct;
        QTest::newRow("preview") << Mode::previewProgram;
    }

    // The same click has two meanings: in direct mode the slide goes on air, while in preview mode
    // it is staged and the output stays untouched.
    void aCardClickGoesLiveOrIsStaged()
    {
        QFETCH(Mode, mode);
        Rig rig(5, mode);
        rig.volunteer.setOn(true);
        QVERIFY(rig.show());
        VolunteerSlideGrid& grid = rig.view().slideGrid();
        // cardRect() is in the grid's own coordinates, so the centre can be passed to the click
        // unchanged. Index 2 is the third card.
        QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.cardRect(2).center());
        if (mode == Mode::direct) {
            QCOMPARE(rig.live.live->liveIndex(), std::optional<int>(2));
            QCOMPARE(marked(grid, true), QList<int>{2});
        } else {
            QVERIFY(!rig.live.live->liveIndex());
            QCOMPARE(rig.live.live->previewIndex(), std::optional<int>(2));
            QCOMPARE(marked(grid, false), QList<int>{2});
        }
        // "다음" in direct mode with nothing live puts the first slide on air.
        Rig fresh(5);
        // This second rig is not shown. QTest delivers the click straight to the button, so no
        // active window is needed.
        fresh.volunteer.setOn(true);
        fresh.click(QStringLiteral("volunteerNext"));
        QCOMPARE(fresh.live.live->liveIndex(), std::optional<int>(0));
        // Next moves from slide 0 to 1 and Previous returns to 0.
        fresh.click(QStringLiteral("volunteerNext"));
        fresh.click(QStringLiteral("volunteerPrevious"));
        QCOMPARE(fresh.live.live->liveIndex(), std::optional<int>(0));
    }

    // Steps through black, lock and clear in turn. The badge shows one state at a time, so the
    // order of the clicks decides what each check can see.
    void badgeAndSwitchesFollowTheOutputs()
    {
        Rig rig(3);
        rig.volunteer.setOn(true);
        QVERIFY(rig.show());
        QLabel& badge = rig.named<QLabel>(QStringLiteral("volunteerBadge"));
        QVERIFY(!badge.isVisible());
        rig.click(QStringLiteral("volunteerNext"));
        rig.click(QStringLiteral("volunteerBlack"));
        QVERIFY(rig.live.live->isBlack());
        QCOMPARE(badge.text(), QStringLiteral("블랙 중"));
        // The button names what the next click will do. Comparing the ending leaves room for other
        // text ahead of the caption.
        QVERIFY(rig.named(QStringLiteral("volunteerBlack")).text().endsWith(QStringLiteral("블랙 끄기")));
        rig.live.live->toggleOutputLock();
        // Black is still on here, so this also shows that the lock's badge takes precedence over
        // the black one.
        QCOMPARE(badge.text(), QStringLiteral("송출 잠김"));
        // Refused under the lock: the screen asks anyway, and the lock decides.
        rig.click(QStringLiteral("volunteerBlack"));
        QVERIFY(rig.live.live->isBlack());
        // The lock must be lifted first, or the next click could not end black and the badge would
        // not move on to the cleared state.
        rig.live.live->toggleOutputLock();
        rig.click(QStringLiteral("volunteerBlack"));
        rig.click(QStringLiteral("volunteerClear"));
        QCOMPARE(badge.text(), QStringLiteral("자막 내림"));
        QVERIFY(rig.named(QStringLiteral("volunteerClear")).text().endsWith(QStringLiteral("자막 다시")));
        rig.click(QStringLiteral("volunteerClear"));
        QVERIFY(!rig.live.live->isCleared());
        QVERIFY(!badge.isVisible());
    }

    // The screen is already up while the playlist is created, selected and filled, so each check
    // also shows that the rows follow the store's changes.
    void playlistRows()
    {
        QTemporaryDir dir;
        const QString present = dir.filePath(QStringLiteral("광고.png"));
        // A real image is written so that the first entry points to an existing file. The second
        // entry's path lies in the same directory but is not created.
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(present));
        Rig rig(3);
        rig.volunteer.setOn(true);
        QVERIFY(rig.show());
        QCOMPARE(rig.named<QLabel>(QStringLiteral("volunteerPlaylistHeader")).text(), QStringLiteral("순서"));
        QVERIFY(rig.named<QLabel>(QStringLiteral("volunteerNoEntries")).isVisible());

        const PlaylistStore::Playlist playlist = rig.playlists.create(QStringLiteral("주일 2부"));
        rig.playlists.setSelectedID(playlist.id);
        QCOMPARE(rig.named<QLabel>(QStringLiteral("volunteerPlaylistHeader")).text(), QStringLiteral("주일 2부"));
        // A selected playlist without entries still shows the empty notice; only the header has
        // changed.
        QVERIFY(rig.named<QLabel>(QStringLiteral("volunteerNoEntries")).isVisible());
        PlaylistStore::Item picture{QUuid::createUuid(), PlaylistStore::Item::Kind::media, present, "광고", {}};
        PlaylistStore::Item gone{
            QUuid::createUuid(), PlaylistStore::Item::Kind::media, dir.filePath("없음.png"), "없음", {}};
        rig.playlists.append(picture, playlist.id);
        rig.playlists.append(gone, playlist.id);
        // Rows are named by position, counted from 1, so the first item appended is
        // volunteerEntry1.
        QPushButton& first = rig.named(QStringLiteral("volunteerEntry1"));
        QPushButton& second = rig.named(QStringLiteral("volunteerEntry2"));
        QVERIFY(first.isEnabled());
        QVERIFY(!second.isEnabled());
        QTest::mouseClick(&second, Qt::LeftButton);
        // Clicking the row of the missing file must not reach the output.
        QVERIFY(!rig.live.live->backgroundMedia());
        QTest::mouseClick(&first, Qt::LeftButton);
        QCOMPARE(rig.live.live->backgroundMedia()->url, QUrl::fromLocalFile(present));
    }

    void theGridFollowsASlideSentLiveElsewhere()
    {
        // 300 slides make the grid far taller than its viewport, so slide 250 cannot be visible
        // without scrolling.
        Rig rig(300);
        rig.volunteer.setOn(true);
        QVERIFY(rig.show());
        QScrollBar* bar = rig.view().slideScroll().verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // Goes through the controller and not the grid, as a change made elsewhere in the program
        // would.
        rig.live.live->jumpToSlide(250);
        const QRect card = rig.view().slideGrid().cardRect(250);
        QTRY_VERIFY(bar->value() > 0);
        // The live card should end up centred. With its centre at y = 5000 and a viewport 600
        // high, the bar should stand at 4700, give or take 1 for rounding. Near the end of the
        // grid the bar may stop at its maximum instead.
        QTRY_VERIFY(std::abs(card.center().y() - bar->value() - rig.view().slideScroll().viewport()->height() / 2) <=
                        1 ||
                    bar->value() == bar->maximum());
    }

    void dropsAreRefused()
    {
        Rig rig(3);
        rig.volunteer.setOn(true);
        QVERIFY(rig.show());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/songs/새.vesperon"))});
        const QPoint at = rig.view().rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&rig.view(), &enter);
        // The screen accepts the drag because Qt offers an ignored drag enter to the parent
        // widgets, which would let the window beneath take the file.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Set to accepted beforehand, so that the refusal checked below has to come from handling
        // the drop.
        drop.setAccepted(true);
        QApplication::sendEvent(&rig.view(), &drop);
        QVERIFY(!drop.isAccepted());
    }

    // The text field has the focus when the screen appears. Unless it loses it, Space would be
    // typed into the field instead of advancing the slides.
    void showingTakesTheKeysFromATextField()
    {
        Rig rig(3);
        auto* field = new QLineEdit(rig.window.centralWidget());
        QVERIFY(rig.show());
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        rig.volunteer.setOn(true);
        QVERIFY(QApplication::focusWidget() != field);
        rig.key(Qt::Key_Space);
        QCOMPARE(rig.live.live->liveIndex(), std::optional<int>(0));
    }

    // Walks one prompt through wrong entries and Escape, a second through clicks beside and on its
    // card, and a third through the right number. Each one must be gone before the next part
    // relies on a new one.
    void thePinPrompt()
    {
        Rig rig(3);
        QVERIFY(rig.volunteer.setPIN(QStringLiteral("1234")));
        rig.volunteer.setOn(true);
        QVERIFY(rig.show());
        // The lock is the program's own picture: the lock character drew as an empty box.
        const QAbstractButton& exitButton = rig.named(QStringLiteral("volunteerExit"));
        QCOMPARE(exitButton.text(), QStringLiteral("끝내기"));
        // QIcon has no equality operator, so both icons are rendered at the same size and compared
        // as images.
        QCOMPARE(exitButton.icon().pixmap(16, 16).toImage(),
                 ProgramIcons::icon(QStringLiteral("lock.fill")).pixmap(16, 16).toImage());
        rig.click(QStringLiteral("volunteerExit"));
        QVERIFY(rig.volunteer.isAskingPIN());
        // QPointer turns null when the prompt is destroyed, which is how its deferred removal is
        // detected further down.
        QPointer<VolunteerPINPrompt> prompt = rig.view().pinPrompt();
        QVERIFY(prompt && prompt->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), &prompt->entry());

        // Tested at the fourth character, without Return.
        QTest::keyClicks(&prompt->entry(), QStringLiteral("123"));
        // Three characters are not judged yet. The 5 completes 1235, which is wrong and empties
        // the entry for the next attempt.
        QVERIFY(!prompt->isWrong());
        QTest::keyClicks(&prompt->entry(), QStringLiteral("5"));
        QVERIFY(prompt->isWrong());
        QVERIFY(prompt->entry().text().isEmpty());
        QCOMPARE(prompt->findChild<QLabel*>(QStringLiteral("pinMessage"))->text(), QStringLiteral("번호가 틀립니다"));
        QTest::keyClicks(&prompt->entry(), QStringLiteral("1"));
        // Typing again lifts the wrong state, and the entry now holds a single character, short of
        // the four that are judged without Return.
        QVERIFY(!prompt->isWrong());
        // Return with a short entry is a wrong number too.
        QTest::keyClick(&prompt->entry(), Qt::Key_Return);
        QVERIFY(prompt->isWrong());
        QVERIFY(rig.volunteer.isOn());

        QTest::keyClick(&prompt->entry(), Qt::Key_Escape);
        // Escape ends the question at once, while the prompt itself may be destroyed later.
        QVERIFY(!rig.volunteer.isAskingPIN());
        QTRY_VERIFY(!prompt);

        // The backdrop cancels; the card does not.
        rig.volunteer.requestExit();
        prompt = rig.view().pinPrompt();
        QVERIFY(prompt);
        // The click goes to the prompt itself with a position inside the card, so the prompt has
        // to tell card and backdrop apart by position.
        QTest::mouseClick(prompt, Qt::LeftButton, {}, prompt->card().geometry().center());
        QVERIFY(rig.volunteer.isAskingPIN());
        QTest::mouseClick(prompt, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!rig.volunteer.isAskingPIN());

        rig.volunteer.requestExit();
        // Waits until the screen has a prompt with an empty field, so the digits below are not
        // added to leftover text or sent to the cancelled prompt.
        QTRY_VERIFY(rig.view().pinPrompt() && rig.view().pinPrompt()->entry().text().isEmpty());
        QTest::keyClicks(&rig.view().pinPrompt()->entry(), QStringLiteral("1234"));
        QVERIFY(!rig.volunteer.isOn());
        QTRY_VERIFY(!rig.overlay->view());
    }

    // The delay counts from the fourth digit's stamp to the extra key, and liveAfter is the slide
    // expected on air after that key. Up to one second the key is swallowed and slide 0 stays;
    // after five seconds it counts and slide 1 goes live.
    void keysMeantForThePinPromptStayOffTheSlides_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("afterMs");
        QTest::addColumn<int>("liveAfter");
        QTest::newRow("Return 137 ms after the fourth digit") << int(Qt::Key_Return) << qint64(137) << 0;
        QTest::newRow("Enter at once") << int(Qt::Key_Enter) << qint64(0) << 0;
        QTest::newRow("Return a second after") << int(Qt::Key_Return) << qint64(1000) << 0;
        QTest::newRow("Return five seconds after") << int(Qt::Key_Return) << qint64(5000) << 1;
    }

    // The prompt closes by itself on the fourth digit; the Return a
    // volunteer presses after it out of habit belonged to the prompt and
    // never moves the projector. One pressed well after is the slides', and
    // so is the next press of the key.
    void keysMeantForThePinPromptStayOffTheSlides()
    {
        QFETCH(int, key);
        QFETCH(qint64, afterMs);
        QFETCH(int, liveAfter);
        Rig rig(3);
        QVERIFY(rig.volunteer.setPIN(QStringLiteral("1234")));
        rig.volunteer.setOn(true);
        QVERIFY(rig.show());
        LiveController& live = *rig.live.live;
        // Slide 0 goes on air first, so a key that slips through shows up as a move to slide 1.
        rig.key(Qt::Key_Space);
        QCOMPARE(live.liveIndex(), std::optional<int>(0));
        rig.volunteer.requestExit();
        QPointer<VolunteerPINPrompt> prompt = rig.view().pinPrompt();
        QVERIFY(prompt);
        QTRY_COMPARE(QApplication::focusWidget(), &prompt->entry());

        quint64 stamp = 1'000'000;
        for (const QChar digit : QStringLiteral("1234")) {
            // Stamps are supplied and not waited for, so a five second gap costs no time. Digits
            // come 180 ms apart, which puts the fourth at 1'000'720.
            stamp += 180;
            stampedKey(rig.window, Qt::Key(Qt::Key_0 + digit.digitValue()), QString(digit), stamp);
        }
        QVERIFY(!rig.volunteer.isOn());
        // The screen has to be gone before the extra key is sent, so that the key is delivered
        // where it could move the slides.
        QTRY_VERIFY(!rig.overlay->view());
        QCOMPARE(live.liveIndex(), std::optional<int>(0));

        // In the first row this gives 1'000'857, which is 137 ms after the fourth digit.
        stamp += quint64(afterMs);
        stampedKey(rig.window, Qt::Key(key), QStringLiteral("\r"), stamp);
        QCOMPARE(live.liveIndex(), std::optional<int>(liveAfter));
        stamp += 300;
        stampedKey(rig.window, Qt::Key(key), QStringLiteral("\r"), stamp);
        // Swallowing covers one press only. In the row with no delay the second press comes just
        // 300 ms after the fourth digit and still advances from slide 0 to 1.
        QCOMPARE(live.liveIndex(), std::optional<int>(liveAfter + 1));
    }

    // An answer counts only for the prompt that asked. The three rounds are a success after
    // cancelling, a refusal, and a success while the prompt is open.
    void theOwnerCheckAnswersItsOwnPromptOnly()
    {
        Rig rig(3);
        QVERIFY(rig.volunteer.setPIN(QStringLiteral("1234")));
        rig.volunteer.setOn(true);
        rig.volunteer.requestExit();
        QTest::mouseClick(rig.view().pinPrompt()->findChild<QPushButton*>(QStringLiteral("pinOwnerPassword")),
                          Qt::LeftButton);
        // The click just places a request; nothing is decided until answerNext() is called.
        QCOMPARE(rig.owner.requests.size(), 1);
        QCOMPARE(rig.owner.requests.first().reason, QStringLiteral("봉사자 모드를 끝냅니다"));
        // Cancelled before the answer: the late success does nothing.
        rig.view().pinPrompt()->cancel();
        // The request is still pending after the cancel and does get its answer, so the mode
        // staying on is due to the closed prompt and not to a lost reply.
        QVERIFY(rig.owner.answerNext(true));
        QVERIFY(rig.volunteer.isOn());

        rig.volunteer.requestExit();
        QTRY_VERIFY(rig.view().pinPrompt());
        QTest::mouseClick(rig.view().pinPrompt()->findChild<QPushButton*>(QStringLiteral("pinOwnerPassword")),
                          Qt::LeftButton);
        QVERIFY(rig.owner.answerNext(false));
        // A refusal leaves the prompt open, so the owner can be asked again from the same one.
        QVERIFY(rig.volunteer.isAskingPIN());
        QTest::mouseClick(rig.view().pinPrompt()->findChild<QPushButton*>(QStringLiteral("pinOwnerPassword")),
                          Qt::LeftButton);
        QVERIFY(rig.owner.answerNext(true));
        QVERIFY(!rig.volunteer.isOn());
    }

    // Opens the setup four times against the same stored number: a short entry, a replacement, a
    // blank field and a removal. Each round that starts the mode ends it again before the next.
    void theSetupButton()
    {
        Rig rig(3);
        QVERIFY(rig.show());
        VolunteerModeButton* button = rig.overlay->button();
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("쉬운 화면으로 바꾸기 (Super+Ctrl+V)"));
        QVERIFY(rig.volunteer.setPIN(QStringLiteral("4321")));
        button->openSetup();
        // The number set is never read back: the setup only says that one is set.
        QVERIFY(button->pinField().text().isEmpty());
        QCOMPARE(button->pinField().placeholderText(), QStringLiteral("잠금 번호 설정됨 · 바꾸려면 새 번호 4자리"));
        QVERIFY(button->clearPinButton().isVisible());
        // Searches the text of each field and label in the setup, so that the number cannot show
        // up in another widget than the entry field.
        for (const QLineEdit* field : button->setup().findChildren<QLineEdit*>())
            QVERIFY(!field->text().contains(u"4321"));
        for (const QLabel* label : button->setup().findChildren<QLabel*>())
            QVERIFY(!label->text().contains(u"4321"));
        button->pinField().setText(QStringLiteral("123"));
        button->start();
        // Three digits are refused as a whole: the mode stays off, the old number stays valid, and
        // the setup stays open for a correction.
        QVERIFY(button->isInvalid());
        QVERIFY(!rig.volunteer.isOn());
        QVERIFY(rig.volunteer.isPIN(QStringLiteral("4321")));
        QVERIFY(button->setup().isVisible());
        // A new number replaces the old one.
        button->pinField().setText(QStringLiteral("5678"));
        button->start();
        QVERIFY(rig.volunteer.isOn());
        QVERIFY(rig.volunteer.isPIN(QStringLiteral("5678")));
        QVERIFY(!rig.volunteer.isPIN(QStringLiteral("4321")));
        // Ends the mode so that the next round starts with it off, and proves that the new number
        // is the one that works.
        QVERIFY(rig.volunteer.exitWithPIN(QStringLiteral("5678")));
        // An empty field keeps the number.
        button->openSetup();
        // Two spaces count as an empty field and not as a wrong number, so the start goes through.
        button->pinField().setText(QStringLiteral("  "));
        button->start();
        QVERIFY(rig.volunteer.isOn());
        QVERIFY(rig.volunteer.isPIN(QStringLiteral("5678")));
        QVERIFY(rig.volunteer.exitWithPIN(QStringLiteral("5678")));
        // "번호 지우기" removes it.
        button->openSetup();
        QTest::mouseClick(&button->clearPinButton(), Qt::LeftButton);
        // The number is gone as soon as the button is clicked, before start() is called, and the
        // button hides because nothing is left to remove.
        QVERIFY(!rig.volunteer.hasPIN());
        QVERIFY(!button->clearPinButton().isVisible());
        QCOMPARE(button->pinField().placeholderText(), QStringLiteral("잠금 번호 4자리 (선택)"));
        button->start();
        QVERIFY(rig.volunteer.isOn());
        // Starting with an empty field keeps whatever is stored, which is now no number at all.
        QVERIFY(!rig.volunteer.hasPIN());
        QVERIFY(!button->setup().isVisible());
        // Without a number the exit ends the mode at once.
        rig.click(QStringLiteral("volunteerExit"));
        QVERIFY(!rig.volunteer.isOn());
    }
};

// Generates main() with the application object that the windows in each test depend on.
QTEST_MAIN(tst_VolunteerView)
#include "tst_VolunteerView.moc"

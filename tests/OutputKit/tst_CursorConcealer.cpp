/*
 * Checks which displays have their pointer hidden, mostly against a backend that writes its calls
 * to a list, so a test can compare exact text and order. A Rig ties together that list, the record
 * of the restore callback and the concealer under test. Two views of what is hidden are exercised:
 * the set read through concealedDisplays, and the one that emergencyShowAll takes, even from
 * another thread. After an emergency the two disagree until forgetAll is called. One test does
 * without the fake backend and looks at the cursor shape of real QWindow objects.
 */
#include <OutputKit/Outputs/CursorConcealer.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <thread>

using namespace vesperon;

namespace {

using DisplayID = CursorConcealer::DisplayID;

// Records every call as "hide 7", "show 7", "reset 7"; each display's window
// is given a pretend X11 id of display + 1000.
class RecordingBackend final : public CursorConcealer::Backend {
public:
    // The list is borrowed and has to outlive the backend.
    explicit RecordingBackend(QStringList* calls) : m_calls(calls) {}

    void hideCursor(DisplayID display, QWindow*) override { m_calls->append(QStringLiteral("hide %1").arg(display)); }
    void showCursor(DisplayID display, QWindow*) override { m_calls->append(QStringLiteral("show %1").arg(display)); }
    void resetCursor(DisplayID display, QWindow*) override { m_calls->append(QStringLiteral("reset %1").arg(display)); }
    std::optional<std::uint32_t> nativeWindow(QWindow* window) const override
    {
        // The id comes from a dynamic property that a test sets on the window. A window without it
        // yields an invalid QVariant, which toUInt turns into 0, not nullopt.
        if (!window)
            return std::nullopt;
        return window->property("fakeNative").toUInt();
    }

private:
    QStringList* m_calls;
};

struct Rig {
    QStringList calls;
    QList<std::uint32_t> restored;
    int restoreCalls = 0;
    // Declared last, so it is destroyed first, while the list and the restore record that it
    // points into still exist.
    std::unique_ptr<CursorConcealer> concealer;

    Rig()
    {
        // The backend and the callback both keep pointers into this Rig, so a Rig must not be
        // moved once it is built.
        concealer = std::make_unique<CursorConcealer>(std::make_unique<RecordingBackend>(&calls),
                                                      [this](const QList<std::uint32_t>& windows) {
                                                          ++restoreCalls;
                                                          // Overwritten, not appended: it holds the windows of
                                                          // the latest emergency only.
                                                          restored = windows;
                                                      });
    }
};

QSet<DisplayID> displays(std::initializer_list<DisplayID> ids)
{
    return QSet<DisplayID>(ids);
}

} // namespace

class TestCursorConcealer : public QObject {
    Q_OBJECT

private slots:
    void hideOncePerDisplay()
    {
        Rig rig;
        rig.concealer->hide(7);
        rig.concealer->hide(7);
        rig.concealer->hide(9);
        // Three hides give two entries, because the repeated hide of 7 must not reach the backend.
        QCOMPARE(rig.calls, (QStringList{"hide 7", "hide 9"}));
        QCOMPARE(rig.concealer->concealedDisplays(), displays({7, 9}));
        rig.concealer->show(7);
        QCOMPARE(rig.calls.last(), QStringLiteral("show 7"));
        QCOMPARE(rig.concealer->concealedDisplays(), displays({9}));
    }

    void showWithoutHideDoesNothing()
    {
        Rig rig;
        rig.concealer->hide(3);
        rig.concealer->show(5);
        QCOMPARE(rig.calls, (QStringList{"hide 3"}));
        QCOMPARE(rig.concealer->concealedDisplays(), displays({3}));
    }

    void showAllShowsEachOnce()
    {
        Rig rig;
        rig.concealer->hide(1);
        rig.concealer->hide(2);
        rig.concealer->showAll();
        // Two hides and two shows make 4. The second showAll below must leave it at 4.
        QCOMPARE(rig.calls.size(), 4);
        QVERIFY(rig.calls.contains("show 1") && rig.calls.contains("show 2"));
        QVERIFY(rig.concealer->concealedDisplays().isEmpty());
        rig.concealer->showAll();
        QCOMPARE(rig.calls.size(), 4);
        // Nothing left for the watchdog either.
        QVERIFY(rig.concealer->emergencyShowAll().isEmpty());
    }

    void emergencyWithNothingHidden()
    {
        Rig rig;
        QVERIFY(rig.concealer->emergencyShowAll().isEmpty());
        QCOMPARE(rig.restoreCalls, 0);
    }

    void emergencyFromAnotherThreadThenForget()
    {
        Rig rig;
        QWindow left;
        left.setProperty("fakeNative", 1001u);
        QWindow right;
        right.setProperty("fakeNative", 1002u);
        rig.concealer->setWindow(1, &left);
        rig.concealer->setWindow(2, &right);
        rig.concealer->hide(1);
        rig.concealer->hide(2);
        rig.concealer->hide(4); // a display whose window is not known yet

        QSet<DisplayID> taken;
        std::thread watchdog([&] { taken = rig.concealer->emergencyShowAll(); });
        // Joining first makes the write to taken, and the callback's writes to the rig, visible to
        // the checks that follow.
        watchdog.join();
        QCOMPARE(taken, displays({1, 2, 4}));
        QCOMPARE(rig.restoreCalls, 1);
        // Sorted because the order in which the windows are handed over is left open.
        std::sort(rig.restored.begin(), rig.restored.end());
        // Display 4 was taken as well but has no window, so three displays give only two ids.
        QCOMPARE(rig.restored, (QList<std::uint32_t>{1001, 1002}));
        // The main thread's set still names them; no show went through the backend.
        QCOMPARE(rig.concealer->concealedDisplays(), displays({1, 2, 4}));
        QCOMPARE(rig.calls.filter("show").size(), 0);
        // A second emergency finds nothing.
        QVERIFY(rig.concealer->emergencyShowAll().isEmpty());

        rig.concealer->forgetAll();
        QVERIFY(rig.concealer->concealedDisplays().isEmpty());
        QCOMPARE(rig.calls.filter("show").size(), 0);
        // One reset each for displays 1, 2 and 4: forgetAll clears them without a show.
        QCOMPARE(rig.calls.filter("reset").size(), 3);
        // Hiding works again afterwards.
        rig.concealer->hide(1);
        QCOMPARE(rig.calls.last(), QStringLiteral("hide 1"));
        QCOMPARE(rig.concealer->emergencyShowAll(), displays({1}));
        // The window set for display 1 survives forgetAll, so hiding it again publishes 1001
        // without another setWindow.
        QCOMPARE(rig.restored, (QList<std::uint32_t>{1001}));
    }

    void windowAttachedLaterIsPublished()
    {
        Rig rig;
        rig.concealer->hide(8);
        QWindow late;
        late.setProperty("fakeNative", 1008u);
        rig.concealer->setWindow(8, &late);
        rig.concealer->setWindow(8, &late);
        // The first entry is the hide without a window, the second comes when the window arrives.
        // Setting the same window again must add no third.
        QCOMPARE(rig.calls, (QStringList{"hide 8", "hide 8"}));
        QCOMPARE(rig.concealer->emergencyShowAll(), displays({8}));
        QCOMPARE(rig.restored, (QList<std::uint32_t>{1008}));
    }

    void quittingShowsEveryHiddenPointer()
    {
        Rig rig;
        rig.concealer->hide(1);
        rig.concealer->hide(2);
        // The application announces the quit; the real ending is not something a test can survive.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        // A direct connection runs the slots before invokeMethod returns, so both shows are
        // already in the list.
        QCOMPARE(rig.calls.filter("show").size(), 2);
        QVERIFY(rig.concealer->concealedDisplays().isEmpty());
    }

    void realWindowsGetABlankCursor()
    {
        // With a null backend the concealer changes the cursor of the QWindow itself, which is
        // what the shape checks read.
        CursorConcealer concealer(nullptr, [](const QList<std::uint32_t>&) {});
        QWindow output;
        concealer.setWindow(11, &output);
        concealer.hide(11);
        QCOMPARE(output.cursor().shape(), Qt::BlankCursor);
        concealer.show(11);
        QCOMPARE(output.cursor().shape(), Qt::ArrowCursor);

        // After an emergency and forgetAll, Qt's record is cleared, so hiding again takes effect.
        concealer.hide(11);
        concealer.emergencyShowAll();
        concealer.forgetAll();
        QCOMPARE(output.cursor().shape(), Qt::ArrowCursor);
        concealer.hide(11);
        QCOMPARE(output.cursor().shape(), Qt::BlankCursor);

        // A new window on a hidden display hides the pointer; the old one shows it again.
        QWindow replacement;
        concealer.setWindow(11, &replacement);
        QCOMPARE(replacement.cursor().shape(), Qt::BlankCursor);
        QCOMPARE(output.cursor().shape(), Qt::ArrowCursor);
        // Display 11 still counts as hidden after the change of window, so showAll has to reach
        // the replacement.
        concealer.showAll();
        QCOMPARE(replacement.cursor().shape(), Qt::ArrowCursor);
    }

    void pointerIsOver()
    {
        QCursor::setPos(QPoint(100, 100));
        // A platform may ignore setPos, so the position is read back and the test is skipped
        // rather than failed.
        if (QCursor::pos() != QPoint(100, 100))
            QSKIP("this platform does not let a test move the pointer");
        QVERIFY(CursorConcealer::pointerIsOver(QRect(0, 0, 640, 480)));
        // This rectangle starts at x = 1920, so a pointer at 100, 100 lies outside it.
        QVERIFY(!CursorConcealer::pointerIsOver(QRect(1920, 0, 1920, 1080)));
    }
};

QTEST_MAIN(TestCursorConcealer)
#include "tst_CursorConcealer.moc"

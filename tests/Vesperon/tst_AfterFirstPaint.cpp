// Work held back until a window's first frame: it runs once, after that frame
// has been painted, still runs for a window that never paints, and never runs
// for a window that is gone.
#include <Vesperon/AfterFirstPaint.h>

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

using namespace vesperon;

namespace {

class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        QWidget::paintEvent(event);
    }
};

// Waits until a timer started now, and due later than every shorter one, has fired.
void waitPast(int ms)
{
    bool reached = false;
    QTimer::singleShot(ms, [&] { reached = true; });
    QTRY_VERIFY_WITH_TIMEOUT(reached, ms + 20000);
}

} // namespace

class tst_AfterFirstPaint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOnceAfterTheFirstPaint()
    {
        CountingWindow window;
        window.resize(200, 100);
        int runs = 0;
        int paintsWhenRun = -1;
        // A fallback far beyond the test's waits: only the paint can start the action here.
        AfterFirstPaint::run(
            window,
            [&] {
                paintsWhenRun = window.paints;
                ++runs;
            },
            600000);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 20000);
        QVERIFY(paintsWhenRun >= 1);

        window.repaint();
        window.hide();
        window.show();
        QTRY_VERIFY(window.paints > paintsWhenRun);
        waitPast(0);
        QCOMPARE(runs, 1);
    }

    void aWindowThatNeverPaintsStillGetsItsActionOnce()
    {
        CountingWindow window;
        int runs = 0;
        AfterFirstPaint::run(
            window, [&] { ++runs; }, 50);
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 20000);
        QCOMPARE(window.paints, 0);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.paints > 0, 20000);
        waitPast(100);
        QCOMPARE(runs, 1);
    }

    void aWindowGoneBeforeItsFirstPaintRunsNothing()
    {
        int runs = 0;
        auto window = std::make_unique<CountingWindow>();
        AfterFirstPaint::run(
            *window, [&] { ++runs; }, 50);
        window.reset();
        waitPast(200);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(tst_AfterFirstPaint)
#include "tst_AfterFirstPaint.moc"

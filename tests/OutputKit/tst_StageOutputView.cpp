#include <OutputKit/StageOutputView.h>
#include <Support/OffscreenScreens.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Near-white (lyric) or red (notice band) pixels in a region, sampled every other pixel.
int pixelsLike(const QImage& image, const QRect& region, QColor colour)
{
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); y += 2) {
        for (int x = region.left(); x <= region.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - colour.red()) < 50 && std::abs(qGreen(p) - colour.green()) < 50 &&
                std::abs(qBlue(p) - colour.blue()) < 50)
                ++count;
        }
    }
    return count;
}

struct ShownStage {
    QQuickWindow window;
    StageOutputView* view = nullptr;

    ShownStage()
    {
        window.resize(960, 540);
        view = new StageOutputView(window.contentItem());
        view->setSize(QSizeF(960, 540));
        window.show();
    }
};

} // namespace

class tst_StageOutputView : public QObject {
    Q_OBJECT

private slots:
    void redrawsOnlyOnChange_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("redraws");

        QTest::newRow("new content") << "content:a" << 1;
        QTest::newRow("same content twice") << "content:a content:a" << 1;
        QTest::newRow("other content") << "content:a content:b" << 2;
        QTest::newRow("capture on, on, off") << "capture:1 capture:1 capture:0" << 2;
        QTest::newRow("clock changed, then the same") << "clock:24 clock:24" << 1;
    }

    void redrawsOnlyOnChange()
    {
        QFETCH(QString, steps);
        QFETCH(int, redraws);

        StageOutputView view;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step.startsWith(QLatin1String("content"))) {
                StageContent content;
                content.current = StagePanel::makeText(arg);
                view.setContent(content);
            } else if (step.startsWith(QLatin1String("capture"))) {
                view.setShowsCapture(arg == QLatin1String("1"));
            } else {
                ClockState clock;
                clock.uses24Hour = arg == QLatin1String("24");
                clock.showsSeconds = !clock.showsSeconds;
                view.setClock(clock);
            }
        }
        QCOMPARE(view.redrawCount(), redraws);
    }

    void showsCurrentNextAndNotice()
    {
        ShownStage stage;
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        StageContent content;
        content.current = StagePanel::makeText(QStringLiteral("내 영혼아 찬양하라"));
        content.next = StagePanel::makeText(QStringLiteral("다음 가사"));
        stage.view->setContent(content);

        // Upper five rows: the current lyric; lower left: the next; no band yet.
        const QRect currentArea(0, 0, 960, 337);
        const QRect nextArea(0, 337, 640, 203);
        QImage grab;
        QTRY_VERIFY_WITH_TIMEOUT((grab = stage.window.grabWindow(), pixelsLike(grab, currentArea, Qt::white) > 100),
                                 20000);
        QVERIFY(pixelsLike(grab, nextArea, QColor(170, 170, 170)) > 20);
        QCOMPARE(pixelsLike(grab, QRect(0, 0, 960, 60), QColor(200, 30, 30)), 0);

        content.message = QStringLiteral("주차 안내");
        stage.view->setContent(content);
        QTRY_VERIFY_WITH_TIMEOUT(
            (grab = stage.window.grabWindow(), pixelsLike(grab, QRect(0, 0, 960, 60), QColor(200, 30, 30)) > 1000),
            20000);

        // Black: nothing current, the next lyric stays.
        content.current = {};
        stage.view->setContent(content);
        QTRY_VERIFY_WITH_TIMEOUT(
            (grab = stage.window.grabWindow(), pixelsLike(grab, QRect(0, 80, 960, 250), Qt::white) == 0), 20000);
        QVERIFY(pixelsLike(grab, nextArea, QColor(170, 170, 170)) > 20);
    }

    void stopButtonRequestsStop()
    {
        ShownStage stage;
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        int requests = 0;
        stage.view->onRequestStop = [&requests] { ++requests; };
        // The plate sits 18 in from the top right, 132 by 34.
        const QPoint plate(960 - 18 - 66, 18 + 17);

        QTest::mouseClick(&stage.window, Qt::LeftButton, {}, plate);
        QCOMPARE(requests, 0);
        stage.view->setEscapeButtonEnabled(true);
        QTest::mouseClick(&stage.window, Qt::LeftButton, {}, plate);
        QCOMPARE(requests, 1);
        QTest::mouseClick(&stage.window, Qt::LeftButton, {}, QPoint(480, 300));
        QCOMPARE(requests, 1);
    }
};

int main(int argc, char** argv)
{
    useOffscreenScreens({{QStringLiteral("stage"), QRect(0, 0, 1920, 1080)}});
    QGuiApplication app(argc, argv);
    tst_StageOutputView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StageOutputView.moc"

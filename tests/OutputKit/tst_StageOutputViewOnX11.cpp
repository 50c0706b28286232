// A stage window on a real X server with the software scene graph (what a
// machine without a GPU gets): the "덱" preset with every widget filled shows
// ink in each widget's cell, and the picture is kept as a screenshot beside
// the test for a person to look at.
#include <OutputKit/Stage/StageOutputView.h>

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

using namespace vesperon;

namespace {

int inkIn(const QImage& image, const QRectF& region)
{
    int count = 0;
    const QRect r = region.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            if (qGray(image.pixel(x, y)) > 60)
                ++count;
    return count;
}

} // namespace

class tst_StageOutputViewOnX11 : public QObject {
    Q_OBJECT

private slots:
    void deckPresetOnX()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QSize size(1280, 720);
        QQuickWindow window;
        window.resize(size);
        auto* view = new StageOutputView(nullptr, window.contentItem());
        view->setSize(size);
        StageFeed feed;
        feed.layout = StageLayout::deck();
        feed.current = StagePanel::makeText(QStringLiteral("내 영혼아 찬양하라\n주님을 찬양하라"));
        feed.next = StagePanel::makeText(QStringLiteral("나의 평생에"));
        feed.notes = QStringLiteral("2절 후 간주 8마디, 후렴 두 번");
        feed.message = QStringLiteral("주차 안내");
        feed.clock.showsCountdown = true;
        feed.clock.countdownTarget = QDateTime::currentDateTime().addSecs(600);
        view->show(feed);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QImage shot;
        const QRectF first = feed.layout.widgets[0].frame.rect(QRectF(QPointF(0, 0), size));
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow(), inkIn(shot, first) > 100), 20000);
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("stage-window.png"))));
        for (const StageLayout::Widget& widget : feed.layout.widgets) {
            const QRectF cell = widget.frame.rect(QRectF(QPointF(0, 0), shot.size()));
            QVERIFY2(inkIn(shot, cell) > 10, qPrintable(StageLayoutKinds::toString(widget.kind())));
        }
    }
};

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    tst_StageOutputViewOnX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StageOutputViewOnX11.moc"

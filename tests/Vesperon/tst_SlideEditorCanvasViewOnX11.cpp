// The slide editor's canvas on a real X server: grid, rulers and a selected
// box with Korean text, kept as a screenshot beside the test for a person to
// look at, and checked for what a viewer would see.

#include "../Support/InkBounds.h"
#include "../Support/SongFixtures.h"

#include <ServiceKit/Editor/SlideEditorCanvas.h>
#include <ServiceKit/Editor/SlideEditorPainter.h>
#include <Vesperon/Editor/SlideEditorCanvasView.h>

#include <QDir>
#include <QGuiApplication>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class tst_SlideEditorCanvasViewOnX11 : public QObject {
    Q_OBJECT

private slots:
    void gridRulersAndASelectedBoxAreDrawn()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const TextElementPtr lyric =
            textBox({StyledRun{QStringLiteral("주 하나님 지으신 모든 세계"),
                               textStyle(QStringLiteral("Noto Sans CJK KR"), 90, RVColor{1, 1, 1, 1})}},
                    RVRect3D{240, 600, 0, 1440, 300}, QStringLiteral("A"));
        const SlidePtr slide = slideWith({SlideElement(lyric)});

        SlideEditorCanvasView view;
        view.resize(1000, 600);
        view.setSlide(slide);
        view.setShowsGrid(true);
        view.setShowsRulers(true);
        view.canvas().setZoom(0.9);
        view.canvas().select(lyric);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(100);
        const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(
            shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("slide-editor-canvas.png"))));

        const SlideEditorCanvas& canvas = view.canvas();
        const QRectF box = canvas.viewRect(QRectF(240, 600, 1440, 300));
        // The white words in their box, centred both ways as the outputs draw them.
        const QRect inner = box.adjusted(8, 8, -8, -8).toAlignedRect();
        const QRect text = pixelBounds(shot.copy(inner), [](QRgb p) {
                               return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240;
                           }).translated(inner.topLeft());
        QVERIFY(text.height() >= 20 && text.width() >= 200);
        QVERIFY2(
            std::abs(text.center().x() - box.center().x()) < 20 && std::abs(text.center().y() - box.center().y()) < 20,
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height())));
        // The selected box's handles: white squares at its corners.
        QCOMPARE(shot.pixel(box.topLeft().toPoint() + QPoint(1, 1)), qRgb(255, 255, 255));
        QCOMPARE(shot.pixel(box.bottomRight().toPoint() - QPoint(1, 1)), qRgb(255, 255, 255));
        // Ruler labels left of and above the slide: ink where the window is plain.
        const QRectF slideRect = canvas.slideRect();
        const QColor ground = shot.pixelColor(int(slideRect.right()) + 5, int(slideRect.bottom()) - 5);
        const auto differs = [&](QRgb p) {
            return std::abs(qRed(p) - ground.red()) + std::abs(qGreen(p) - ground.green()) +
                       std::abs(qBlue(p) - ground.blue()) >
                   60;
        };
        if (slideRect.top() >= 13) {
            const QRect top(int(slideRect.left()), int(slideRect.top()) - 13, int(slideRect.width()), 12);
            QVERIFY(!pixelBounds(shot.copy(top), differs).isEmpty());
        }
        // A grid line is brighter than the checkerboard beside it.
        const double gridX = canvas.viewRect(QRectF(120, 0, 0, 0)).x();
        const int y = int(slideRect.top() + slideRect.height() * 0.3);
        QVERIFY(qRed(shot.pixel(qRound(gridX), y)) > qRed(shot.pixel(qRound(gridX) + 4, y)) + 20);
    }
};

QTEST_MAIN(tst_SlideEditorCanvasViewOnX11)
#include "tst_SlideEditorCanvasViewOnX11.moc"

// The slide grid drawn on a real X server: coloured groups, a live, a staged
// and a selected cell and a missing-background badge, each where a viewer
// would look for it; the picture is kept as a screenshot beside the test.
#include <LiveKit/EditingFixtures.h>

#include <ServiceKit/SlideGrid/SlideThumbnailSource.h>
#include <SongKit/Model/GroupPalette.h>
#include <Vesperon/SlideGrid/SlideArea.h>
#include <Vesperon/SlideGrid/SlideGridView.h>

#include <QDir>
#include <QGuiApplication>
#include <QTest>

using namespace vesperon;

namespace {

// Pixels near `colour` along the cell's top edge, just inside its ring.
int ringPixels(const QImage& shot, const QRectF& cell, const QColor& colour)
{
    int count = 0;
    const int y = int(cell.top()) + 1;
    for (int x = int(cell.left()) + 8; x < int(cell.right()) - 8; ++x) {
        const QColor seen = shot.pixelColor(x, y);
        count += std::abs(seen.red() - colour.red()) < 40 && std::abs(seen.green() - colour.green()) < 40 &&
                 std::abs(seen.blue() - colour.blue()) < 40;
    }
    return count;
}

} // namespace

class tst_SlideGridOnX11 : public QObject {
    Q_OBJECT

private slots:
    void cellsShowTheirStateAndGroupColours()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        test::EditingRig rig(LiveController::OutputMode::previewProgram);
        rig.openNew(QStringLiteral("곡.vesperon"), 6);
        const SongPtr song = rig.live->openDocument();
        song->groups.at(0)->color = GroupPalette::swatches().at(0).color;
        song->groups.at(1)->color = GroupPalette::swatches().at(4).color;
        song->slides().at(3)->background =
            MediaCue::background(QUrl::fromLocalFile(rig.path(QStringLiteral("사라진 배경.png"))));
        rig.live->goLive(0);
        rig.live->stageSlide(1);
        SlideArea area(*rig.live,
                       std::make_unique<SlideThumbnailCache>(false, std::make_shared<RendererThumbnailSource>()));
        area.controller().selection().setIndices({2});
        area.resize(900, 640);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTest::qWait(100);
        SlideGridView& grid = area.grid();
        const QImage shot = grid.viewport()->grab().toImage();
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("slide-grid.png"))));

        const QColor accent = grid.palette().color(QPalette::Highlight);
        QVERIFY(ringPixels(shot, *grid.cellRect({std::nullopt, 0}), QColor(255, 59, 48)) > 50);
        QVERIFY(ringPixels(shot, *grid.cellRect({std::nullopt, 1}), QColor(52, 199, 89)) > 50);
        QVERIFY(ringPixels(shot, *grid.cellRect({std::nullopt, 2}), accent) > 50);
        QCOMPARE(ringPixels(shot, *grid.cellRect({std::nullopt, 4}), QColor(255, 59, 48)), 0);
        // The badge: orange near the picture's top-left corner of slide 4 only.
        const QRectF missing = *grid.cellRect({std::nullopt, 3});
        QCOMPARE(shot.pixelColor(QPointF(missing.left() + 9, missing.top() + 13).toPoint()).red() > 200 &&
                     shot.pixelColor(QPointF(missing.left() + 9, missing.top() + 13).toPoint()).blue() < 80,
                 true);
        const QRectF plain = *grid.cellRect({std::nullopt, 4});
        QVERIFY(shot.pixelColor(QPointF(plain.left() + 9, plain.top() + 13).toPoint()).red() < 200);
        // The colour bars under the pictures carry their group's colour.
        const QColor blue = GroupPalette::swatches().at(0).color.qColor();
        const QColor second = GroupPalette::swatches().at(4).color.qColor();
        const QRectF first = *grid.cellRect({std::nullopt, 0});
        const double bar = first.top() + first.width() * 9 / 16 + 7.5;
        QCOMPARE(shot.pixelColor(QPointF(first.center().x(), bar).toPoint()), blue);
        const QRectF chorus = *grid.cellRect({std::nullopt, 5});
        QCOMPARE(shot.pixelColor(QPointF(chorus.center().x(), chorus.top() + chorus.width() * 9 / 16 + 7.5).toPoint()),
                 second);
    }
};

QTEST_MAIN(tst_SlideGridOnX11)
#include "tst_SlideGridOnX11.moc"

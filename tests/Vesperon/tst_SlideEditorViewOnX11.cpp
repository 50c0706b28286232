// The whole slide editor sheet on a real X server, a box selected: kept as a
// screenshot beside the test for a person to look at, and checked for what a
// viewer would see in each column.

#include "../Support/InkBounds.h"

#include <LiveKit/EditingFixtures.h>
#include <Support/SettingsSandbox.h>

#include <ServiceKit/Editor/SlideEditorModel.h>
#include <ServiceKit/Templates/GroupPresetStore.h>
#include <Vesperon/Editor/InspectorView.h>
#include <Vesperon/Editor/SlideEditorCanvasView.h>
#include <Vesperon/Editor/SlideEditorView.h>
#include <Vesperon/Editor/SlideListView.h>
#include <Vesperon/Editor/SliderRow.h>
#include <Vesperon/Widgets/CommitNumberField.h>

#include <Platform/Settings/Settings.h>

#include <QDir>
#include <QGuiApplication>
#include <QScrollArea>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class tst_SlideEditorViewOnX11 : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        m_settings.reset();
    }

    void theEditorWithASelectedBox()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 6);
        rig.live->setEditingSlideIndex(1);
        GroupPresetStore presets;
        SlideEditorView view(*rig.live, &presets);
        view.resize(1392, 852);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const TextElementPtr box = rig.live->openSlides().at(1).slide->textElements().first();
        view.canvasView()->canvas().select(box);
        QCOMPARE(view.model().selection(), box);
        for (int i = 0; i < 6; ++i) {
            const QString key = rig.live->openSlides().at(i).slide->uuid;
            QTRY_VERIFY(view.model().thumbnails().version(key) > 0);
        }
        QTest::qWait(100);
        const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("slide-editor.png"))));

        // The inspector shows the box, not the empty state: X −360 of a box 1000 wide.
        QVERIFY(!view.inspector()->showsEmptyState());
        QCOMPARE(view.inspector()->positionRows().at(0)->field()->text(), QStringLiteral("-360"));

        // The canvas: white handles at the selected box's corners.
        SlideEditorCanvasView* canvas = view.canvasView();
        const QRectF boxRect = canvas->canvas().viewRect(QRectF(100, 100, 1000, 400));
        const QPoint origin = canvas->mapTo(&view, QPoint(0, 0));
        QCOMPARE(shot.pixel(origin + boxRect.topLeft().toPoint() + QPoint(1, 1)), qRgb(255, 255, 255));

        // The list: every visible thumbnail is a black picture with white words.
        SlideListView* list = view.slideList();
        for (int row = 0; row < 2; ++row) {
            const QRectF thumb = *view.model().thumbFrames().frame(SlideKey{std::nullopt, row});
            const QRect inShot = QRect(list->content()->mapTo(&view, thumb.topLeft().toPoint()), thumb.size().toSize())
                                     .adjusted(4, 4, -4, -4);
            const QRect words = pixelBounds(shot.copy(inShot),
                                            [](QRgb p) { return qRed(p) > 110 && qGreen(p) > 110 && qBlue(p) > 110; });
            QVERIFY2(!words.isEmpty(), qPrintable(QStringLiteral("row %1").arg(row)));
            QCOMPARE(shot.pixel(inShot.bottomLeft() + QPoint(2, -2)), qRgb(0, 0, 0));
        }
        // The edited row carries the accent outline, the others do not.
        const QColor accent = list->palette().color(QPalette::Highlight);
        const auto outlined = [&](int row) {
            const QRectF thumb = *view.model().thumbFrames().frame(SlideKey{std::nullopt, row});
            const QPoint left = list->content()->mapTo(&view, QPoint(int(thumb.left()), int(thumb.center().y())));
            bool found = false;
            for (int dx = 0; dx < 3; ++dx) {
                const QColor seen = shot.pixelColor(left + QPoint(dx, 0));
                found = found || std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green()) +
                                         std::abs(seen.blue() - accent.blue()) <
                                     60;
            }
            return found;
        };
        QVERIFY(outlined(1));
        QVERIFY(!outlined(0));
    }
};

QTEST_MAIN(tst_SlideEditorViewOnX11)
#include "tst_SlideEditorViewOnX11.moc"

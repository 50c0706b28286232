// The stage layout editor drawn on a real X server: every tile's Korean title
// is drawn inside its tile on the black grid, and the picture is kept as a
// screenshot beside the test for a person to look at.

#include "../Support/InkBounds.h"

#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Stage/StageLayoutStore.h>
#include <Vesperon/Stage/StageGridView.h>
#include <Vesperon/Stage/StageLayoutEditor.h>
#include <Vesperon/Stage/WidgetTile.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class tst_StageLayoutEditorOnX11 : public QObject {
    Q_OBJECT

private slots:
    void tilesShowTheirTitles()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QTemporaryDir dir;
        LiveRig rig(-1);
        StageLayoutStore store(dir.filePath(QStringLiteral("stage-layouts.json")));
        store.setSelectedID(store.layouts().at(2).id);
        StageLayoutEditor editor(store, *rig.live);
        editor.resize(760, 520);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.addWidget(StageLayout::Kind::clock);
        QTest::qWait(100);
        const QImage shot = editor.grab().toImage();
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("stage-editor.png"))));

        for (WidgetTile* tile : editor.grid().tiles()) {
            const QRect box = QRect(tile->mapTo(&editor, QPoint(0, 0)), tile->size());
            // White title ink in the middle of the tile, away from its border and handle.
            const QRect middle = box.adjusted(6, 6, -26, -6);
            const QRect ink = pixelBounds(shot.copy(middle),
                                          [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; });
            QVERIFY2(!ink.isEmpty(), qPrintable(StageLayoutKinds::label(tile->widget().kind())));
        }
    }
};

QTEST_MAIN(tst_StageLayoutEditorOnX11)
#include "tst_StageLayoutEditorOnX11.moc"

// The drag handles' reports for scripted mouse gestures, and a column of
// placed drawing the reorder model: frames, the dragged face under the
// pointer, the others springing aside, the drop landing where it was released.
#include <Vesperon/Widgets/ClickCatcher.h>
#include <Vesperon/Widgets/DragHandle.h>
#include <Vesperon/Widgets/PanelDragHandle.h>
#include <Vesperon/Widgets/PanelSlot.h>

#include <ServiceKit/SlideGrid/PanelReorder.h>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

using namespace vesperon;

namespace {

// Sends synthetic mouse events to the drag handles and compares their reports as text, then takes
// a column of PanelSlots through a whole drag. The slots share one PanelReorder, whose pointer
// position comes from a function, so the drag needs no real mouse. A drag goes begin(), track(),
// moveGap() and end(); the host then lays out the new order, and clears the remaining offset a
// turn later. Each slot holds a place in the layout, while its face is a separate child of the
// column that can move away from that place.
void send(QWidget* target, QEvent::Type type, QPoint at)
{
    // As in Qt's own events, a move names no button as its cause but still lists the left one as
    // held. A release names the left button and lists none as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// "down x y", "drag x y", "up x y" on the handle's click surface.
void play(QWidget* handle, const QString& script)
{
    auto* surface = handle->findChild<ClickCatcher*>();
    // On failure this returns from play() alone. The test is marked as failed, but its caller goes
    // on.
    QVERIFY(surface);
    // For instance "down 5 5;drag 5 12" gives two steps, a press at (5, 5) and a move to (5, 12).
    // A step needs all three words, as at() asserts on a missing one.
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QPoint at(words.at(1).toInt(), words.at(2).toInt());
        const QString& what = words.at(0);
        send(surface,
             what == QLatin1String("down") ? QEvent::MouseButtonPress
             : what == QLatin1String("up") ? QEvent::MouseButtonRelease
                                           : QEvent::MouseMove,
             at);
    }
}

QWidget* item(const QString& text)
{
    auto* label = new QLabel(text);
    // The fixed height makes positions easy to work out: three items without margins lie at y 0,
    // 30 and 60.
    label->setFixedHeight(30);
    return label;
}

} // namespace

class tst_PanelSlot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handleReports_data()
    {
        QTest::addColumn<QString>("script");
        // A report is the point as "x,y", with " end" added on release. The panel's handle passes
        // on no point, so its log has just move and end.
        QTest::addColumn<QString>("handleLog");
        QTest::addColumn<QString>("panelLog");
        QTest::newRow("plain click") << "down 5 5;up 5 5"
                                     << ""
                                     << "";
        // A move of 4 pixels each way is still a click, so neither handle reports it, not even the
        // release.
        QTest::newRow("within the threshold") << "down 5 5;drag 9 9;up 9 9"
                                              << ""
                                              << "";
        // The pointer passes the threshold at (5, 12), and the press point (5, 5) is reported
        // ahead of it. Three mouse events after the press thus give four reports.
        QTest::newRow("drag") << "down 5 5;drag 5 12;drag 5 20;up 5 22"
                              << "5,5;5,12;5,20;5,22 end"
                              << "move;move;move;end";
        // A sideways move starts a drag as well, and coming back to the press point doesn't cancel
        // it: the reports go on and finish with an end.
        QTest::newRow("sideways and back") << "down 5 5;drag 12 5;drag 5 5;up 5 5"
                                           << "5,5;12,5;5,5;5,5 end"
                                           << "move;move;move;end";
    }

    void handleReports()
    {
        QFETCH(QString, script);
        QFETCH(QString, handleLog);
        QFETCH(QString, panelLog);

        QWidget window;
        auto* handle = new DragHandle(&window);
        auto* panel = new PanelDragHandle(&window);
        panel->move(0, 40);
        QStringList handleReports;
        QStringList panelReports;
        handle->onMove = [&](QPointF point, bool ended) {
            handleReports << QStringLiteral("%1,%2%3").arg(point.x()).arg(point.y()).arg(ended ? " end" : "");
        };
        panel->onMove = [&](bool ended) { panelReports << (ended ? "end" : "move"); };
        window.show();

        QCOMPARE(handle->size(), QSize(24, 18));
        QCOMPARE(handle->toolTip(), QStringLiteral("끌어서 순서 바꾸기"));
        play(handle, script);
        play(panel->handle(), script);
        QCOMPARE(handleReports.join(QLatin1Char(';')), handleLog);
        QCOMPARE(panelReports.join(QLatin1Char(';')), panelLog);
    }

    void framesOfTheColumn()
    {
        // Declared before the column, so the slots, which are given its address, are destroyed
        // first.
        PanelReorder reorder(0);
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 5, 0, 0);
        layout->setSpacing(0);
        QList<PanelSlot*> placed;
        for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}) {
            placed << new PanelSlot(id, &reorder, item(id), &column);
            layout->addWidget(placed.last());
        }
        layout->addStretch();
        // The third slot is visible but opts out and the fourth is hidden, so both must be missing
        // from the frames.
        placed.at(2)->setReportsFrame(false);
        placed.at(3)->hide();
        column.resize(200, 300);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));

        // The top margin of 5 puts the first frame at y 5, and its height of 30 puts the second at
        // 35.
        const QHash<QString, QRectF> expected{{"a", QRectF(0, 5, 200, 30)}, {"b", QRectF(0, 35, 200, 30)}};
        QCOMPARE(PanelSlot::frames(&column), expected);
        // The faces sit on their placed and take the placed' widths.
        QCOMPARE(placed.at(1)->face()->geometry(), QRect(0, 35, 200, 30));
        // The face is the column's child, not the slot's, so Qt doesn't hide it together with the
        // slot.
        QVERIFY(!placed.at(3)->face()->isVisible());
    }

    void dragAndDrop()
    {
        // The starting value is arbitrary; what counts is how far it moves after begin().
        double pointerY = 500;
        PanelReorder reorder(0, nullptr, [&] { return pointerY; });
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QHash<QString, PanelSlot*> slot;
        for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            slot.insert(id, new PanelSlot(id, &reorder, item(id), &column));
            layout->addWidget(slot.value(id));
        }
        layout->addStretch();
        column.resize(200, 200);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));

        reorder.begin("a", {"a", "b", "c"}, PanelSlot::frames(&column));
        pointerY += 40;
        // Moved by 40, the face of a has its centre at 55, past b's at 45 but short of c's at 75.
        // Gap 2 is counted in the old order a, b, c, so it lies between b and c.
        const std::optional<int> gap = reorder.track();
        QCOMPARE(gap, std::optional<int>(2));
        reorder.moveGap(*gap);

        // The lifted face follows the pointer at once, grown about its centre, over its neighbours.
        QWidget* lifted = slot.value("a")->face();
        QVERIFY(slot.value("a")->isLifted());
        // The centre started at 15 and moved by 40. One pixel is allowed because the grown face is
        // rounded to whole pixels.
        QVERIFY(qAbs(QRectF(lifted->geometry()).center().y() - (15 + 40)) <= 1);
        QVERIFY(lifted->width() > 200);
        QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(lifted->graphicsEffect()));
        // Qt draws later children over earlier ones, so being last means lying on top of the
        // neighbours.
        QCOMPARE(column.children().last(), lifted);
        // The neighbour springs up into the gap; the far one stays.
        QTRY_COMPARE(slot.value("b")->face()->y(), 0);
        // Checked after b has come to rest, so c has had the same time to move if it were going
        // to.
        QCOMPARE(slot.value("c")->face()->y(), 60);

        const std::optional<QStringList> order = reorder.end();
        QCOMPARE(order, std::optional<QStringList>(QStringList{"b", "a", "c"}));
        // The host lays the column out in the new order within the same turn.
        layout->insertWidget(1, slot.value("a"));
        // Lays out at once instead of waiting for the event loop. The slot of a is now at y 30,
        // yet its face must stay at 40, where it was released, leaving an offset of 10.
        layout->activate();
        QVERIFY(!lifted->graphicsEffect());
        QCOMPARE(lifted->geometry(), QRect(0, 40, 200, 30));
        QCOMPARE(slot.value("a")->outlineOpacity(), 1.0);

        // On the next turn the host clears the residual: the face glides into its slot.
        QMetaObject::invokeMethod(
            &column, [&] { reorder.setOffsets({}); }, Qt::QueuedConnection);
        // Polls in steps of 5 ms for about two seconds at least. An offset seen between 0.5 and
        // 9.5 shows that the face travelled the 10 pixels and didn't jump.
        bool glided = false;
        for (int step = 0; step < 400 && lifted->geometry() != QRect(0, 30, 200, 30); ++step) {
            QTest::qWait(5);
            const double shown = slot.value("a")->shownOffset();
            glided = glided || (shown > 0.5 && shown < 9.5);
        }
        QVERIFY(glided);
        QCOMPARE(lifted->geometry(), QRect(0, 30, 200, 30));
        QCOMPARE(slot.value("b")->face()->y(), 0);
        // The outline fades once the landing is over.
        QTRY_COMPARE_WITH_TIMEOUT(slot.value("a")->outlineOpacity(), 0.0, 3000);
    }

    void slotGoneTakesItsFace()
    {
        PanelReorder reorder(0);
        QWidget column;
        // Turns null when the face is destroyed, so it can be tested after the slot is gone.
        QPointer<QWidget> face;
        {
            auto* slot = new PanelSlot("a", &reorder, item("a"), &column);
            face = slot->face();
            QCOMPARE(face->parentWidget(), &column);
            // The column is the face's parent and lives on, so the slot has to delete the face
            // itself.
            delete slot;
        }
        QVERIFY(face.isNull());

        // A slot made without a column moves its face along when the host adopts it.
        auto* loose = new PanelSlot("b", &reorder, item("b"));
        auto* layout = new QVBoxLayout(&column);
        // The layout gives the slot a new parent, the column, and the face must follow although it
        // isn't the slot's child.
        layout->addWidget(loose);
        QCOMPARE(loose->face()->parentWidget(), &column);
    }
};

QTEST_MAIN(tst_PanelSlot)
#include "tst_PanelSlot.moc"

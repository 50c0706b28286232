// The click catcher's press, move and marquee reports for scripted mouse
// gestures, and its leaving right clicks to the widget underneath.
#include <Vesperon/Widgets/ClickCatcher.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTest>

using namespace vesperon;

namespace {

// Records what reaches the widget under the catcher.
class Underneath : public QWidget {
public:
    // Kept in arrival order, since the test compares the whole list and not just its contents.
    QStringList received;

protected:
    // The event is left accepted, so Qt passes it no further up. The button is stored as its
    // number, so a right press reads "press 2".
    void mousePressEvent(QMouseEvent* event) override
    {
        received << QStringLiteral("press %1").arg(int(event->button()));
    }
    void contextMenuEvent(QContextMenuEvent*) override { received << QStringLiteral("menu"); }
};

// Six significant digits keep whole coordinates bare and fractions short: 10.0 gives "10" and
// 16.01 gives "16.01", the forms the expected strings use.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// The parent must be declared before the catcher, which is constructed with its address and
// deleted by it as a child widget. The callbacks capture this, so a fixture has to stay where it
// was built.
struct Fixture {
    Underneath parent;
    ClickCatcher* catcher = new ClickCatcher(&parent);
    QStringList log;

    explicit Fixture(const QString& canDrag)
    {
        parent.resize(400, 300);
        // Away from the window's corner, so that window and catcher points differ.
        catcher->setGeometry(40, 30, 300, 200);
        catcher->onClick = [this](int count, Qt::KeyboardModifiers modifiers) {
            log << QStringLiteral("click %1%2").arg(count).arg(modifiers & Qt::ShiftModifier ? " shift" : "");
        };
        catcher->onMove = [this](QPointF p, bool ended) {
            log << QStringLiteral("move %1,%2%3").arg(number(p.x()), number(p.y()), ended ? " end" : "");
        };
        catcher->onMarquee = [this](QPointF p, bool ended) {
            log << QStringLiteral("marquee %1,%2%3").arg(number(p.x()), number(p.y()), ended ? " end" : "");
        };
        // Any other word, "none" among them, leaves canDrag as the catcher's constructor set it.
        if (canDrag == QLatin1String("yes"))
            catcher->canDrag = [] { return true; };
        else if (canDrag == QLatin1String("no"))
            catcher->canDrag = [] { return false; };
        else if (canDrag == QLatin1String("later")) // no on its first answer, yes after
            catcher->canDrag = [asked = 0]() mutable { return ++asked > 1; };
        // Showing the parent last shows the catcher with it; a child added to a visible parent
        // would need its own show().
        parent.show();
    }

    // One step of a script: "down x y [ms] [shift]", "double x y ms", "drag x y", "up x y", "right x y".
    void run(const QString& step)
    {
        const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString& what = words.at(0);
        const QPointF at(words.at(1).toDouble(), words.at(2).toDouble());
        // A missing time gives 0, and so does "shift" in fourth place, as it doesn't parse as a
        // number. The scripts time only presses and double clicks, so an "up" carries 0 even after
        // a press at 1000.
        const quint64 ms = words.size() > 3 ? words.at(3).toULongLong() : 0;
        const Qt::KeyboardModifiers modifiers =
            words.contains(QStringLiteral("shift")) ? Qt::ShiftModifier : Qt::NoModifier;
        // These defaults describe a drag: a move has no button of its own but reports the left one
        // as held. A word matched by no branch below is therefore sent as a drag.
        QEvent::Type type = QEvent::MouseMove;
        Qt::MouseButton button = Qt::NoButton;
        Qt::MouseButtons buttons = Qt::LeftButton;
        if (what == QLatin1String("down")) {
            type = QEvent::MouseButtonPress;
            button = Qt::LeftButton;
        } else if (what == QLatin1String("double")) {
            type = QEvent::MouseButtonDblClick;
            button = Qt::LeftButton;
        } else if (what == QLatin1String("up")) {
            type = QEvent::MouseButtonRelease;
            button = Qt::LeftButton;
            // Qt's buttons value is the state after the event, so a release no longer includes the
            // button let go.
            buttons = Qt::NoButton;
        } else if (what == QLatin1String("right")) {
            type = QEvent::MouseButtonPress;
            button = Qt::RightButton;
            buttons = Qt::RightButton;
        }
        const QPointF global = catcher->mapToGlobal(at);
        // The position is given in catcher, window and screen terms. With the catcher at 40,30, a
        // step at 10,10 has window point 50,40, so mixing the two up would change the logged
        // numbers.
        QMouseEvent event(type, at, catcher->mapTo(&parent, at), global, button, buttons, modifiers);
        event.setTimestamp(ms);
        // Delivery is synchronous, so the log is up to date when run returns. Going through
        // QApplication also lets a mouse event the catcher ignores travel on to its parent.
        QApplication::sendEvent(catcher, &event);
    }
};

} // namespace

class tst_ClickCatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gestures_data()
    {
        QTest::addColumn<QString>("canDrag");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        QTest::newRow("a click reports at the press only") << "none"
                                                           << "down 10 10 1000 shift; up 10 10"
                                                           << "click 1 shift";
        // Qt delivers the second press of a pair as a double click event in place of a press, so
        // the script does the same.
        QTest::newRow("double click counts 1 then 2") << "none"
                                                      << "down 10 10 1000; up 10 10; double 10 10 1100; up 10 10"
                                                      << "click 1; click 2";
        QTest::newRow("triple click counts on") << "none"
                                                << "down 10 10 1000; up 10 10; double 10 10 1100; up 10 10; "
                                                   "down 10 10 1200; up 10 10"
                                                << "click 1; click 2; click 3";
        QTest::newRow("a slow second press starts again") << "none"
                                                          << "down 10 10 1000; up 10 10; down 10 10 9000; up 10 10"
                                                          << "click 1; click 1";
        // The distance is exactly 6, so the threshold itself still counts as a click.
        QTest::newRow("exactly 6 points starts nothing") << "none"
                                                         << "down 10 10; drag 16 10; up 16 10"
                                                         << "click 1";
        // The first report gives the press point, not the point where the threshold was passed.
        // The release reports its own position, though no drag went to 17,12.
        QTest::newRow("just past 6 points is a marquee")
            << "none"
            << "down 10 10; drag 16.01 10; up 17 12"
            << "click 1; marquee 10,10; marquee 16.01,10; marquee 17,12 end";
        // Straight-line distance decides: 14,14 is about 5.66 from the press and 15,15 about 7.07.
        // Adding the axes would start at 14,14 (8), and taking the larger axis would not start at
        // 15,15 (5).
        QTest::newRow("a diagonal past the threshold") << "no"
                                                       << "down 10 10; drag 14 14; drag 15 15; up 15 15"
                                                       << "click 1; marquee 10,10; marquee 15,15; marquee 15,15 end";
        QTest::newRow("a draggable thing moves") << "yes"
                                                 << "down 10 10; drag 30 10; drag 40 20; up 41 21"
                                                 << "click 1; move 10,10; move 30,10; move 40,20; move 41,21 end";
        // 12,10 is only 2 from the press, so the threshold applies to starting and not to later
        // reports.
        QTest::newRow("once started, small drags still report")
            << "yes"
            << "down 10 10; drag 30 10; drag 12 10; up 11 10"
            << "click 1; move 10,10; move 30,10; move 12,10; move 11,10 end";
        // The first drag is answered no and starts a marquee; the second is answered yes and
        // starts a move, again from the press point. Both are then open, and the release ends each
        // one.
        QTest::newRow("an answer changing midway ends the move, then the marquee")
            << "later"
            << "down 10 10; drag 30 10; drag 40 10; up 40 10"
            << "click 1; marquee 10,10; marquee 30,10; move 10,10; move 40,10; move 40,10 end; marquee 40,10 end";
        QTest::newRow("a drag without a press is ignored") << "yes"
                                                           << "drag 30 30; up 30 30"
                                                           << "";
        // 52,50 is 2 from the new press but over 40 from the old one, so measuring from a stale
        // press point would start a marquee.
        QTest::newRow("a new press forgets the last gesture")
            << "none"
            << "down 10 10; drag 30 10; up 30 10; down 50 50 5000; drag 52 50; up 52 50"
            << "click 1; marquee 10,10; marquee 30,10; marquee 30,10 end; click 1";
    }

    void gestures()
    {
        QFETCH(QString, canDrag);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        Fixture fixture(canDrag);
        for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            fixture.run(step.trimmed());
        QCOMPARE(fixture.log.join(QStringLiteral("; ")), expected);
        // Each script ends with a release, so no gesture may still be open here.
        QVERIFY(!fixture.catcher->isPressed());
        QVERIFY(!fixture.catcher->isMoving());
        QVERIFY(!fixture.catcher->isMarqueeing());
    }

    void rightClicksAndMenusBelongToTheWidgetUnderneath()
    {
        Fixture fixture(QStringLiteral("yes"));
        fixture.run(QStringLiteral("right 10 10"));
        // A press made by hand brings no menu event with it, so the menu request is sent
        // separately.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), fixture.catcher->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(fixture.catcher, &menu);
        QCOMPARE(fixture.parent.received,
                 (QStringList{QStringLiteral("press %1").arg(int(Qt::RightButton)), QStringLiteral("menu")}));
        QVERIFY(fixture.log.isEmpty());
        QVERIFY(!fixture.catcher->isPressed());
    }

    void theLatestClosuresAreCalled()
    {
        Fixture fixture(QStringLiteral("none"));
        fixture.run(QStringLiteral("down 10 10"));
        int replaced = 0;
        // Swapped between press and drag, so a catcher that had kept a copy of the callback at the
        // press would still write to the log.
        fixture.catcher->onMarquee = [&](QPointF, bool) { ++replaced; };
        fixture.run(QStringLiteral("drag 40 10"));
        fixture.run(QStringLiteral("up 40 10"));
        // Three calls: the start at 10,10, the drag to 40,10 and the end on release.
        QCOMPARE(replaced, 3);
        QCOMPARE(fixture.log, QStringList{QStringLiteral("click 1")});
    }
};

// Supplies main with the QApplication that widgets need. The moc include has to follow the class,
// because Q_OBJECT is used in a source file.
QTEST_MAIN(tst_ClickCatcher)
#include "tst_ClickCatcher.moc"

// Divider positions kept under a split's name survive a restart; a memory
// outside any split does nothing.
#include <Support/SettingsSandbox.h>
#include <Support/SplitterDrag.h>
#include <Vesperon/Control/SplitLayoutMemory.h>
#include <Vesperon/Control/WindowLayoutKeys.h>

#include <Platform/Settings/Settings.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include <memory>

using namespace vesperon;

namespace {

// A window with a three-pane split whose layout is remembered from inside the last pane.
struct SplitWindow {
    // The splitter is a plain member and owns its panes, so leaving a test's scope tears down the
    // whole window at once. That is how the tests stand in for closing it.
    QSplitter splitter{Qt::Horizontal};
    // Not owned here: the memory is a child of the third pane and is deleted with it.
    SplitLayoutMemory* memory = nullptr;

    explicit SplitWindow(const SettingKey<QByteArray>& key)
    {
        for (int pane = 0; pane < 3; ++pane) {
            auto* widget = new QWidget;
            widget->setMinimumWidth(50);
            splitter.addWidget(widget);
        }
        // The third pane exists only after the loop, and the memory gets it as its parent, from
        // where it has to find the splitter above.
        memory = new SplitLayoutMemory(key, splitter.widget(2));
        splitter.resize(600, 200);
        // Equal panes of about 200 give the drags a known start: +80 on the first divider takes
        // the first pane past 250, -100 takes it below 150.
        splitter.setSizes({200, 200, 200});
        splitter.show();
    }
};

} // namespace

// Each restart is played by two windows with the same key, one after the other: the first is
// dragged and destroyed, the second has to come up with the same sizes. The tests wait for the
// splitter's object name before dragging, since it shows that the memory has found its split.
// Several tests share the key for "quorel.columns", so the settings are wiped before each one.
class tst_SplitLayoutMemory : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void init() { m_settings.reset(); }

    void positionsSurviveARestart()
    {
        QList<int> moved;
        {
            SplitWindow first(WindowLayoutKeys::columns);
            QVERIFY(QTest::qWaitForWindowExposed(&first.splitter));
            QTRY_COMPARE(first.splitter.objectName(), QStringLiteral("quorel.columns"));
            QCOMPARE(first.memory->splitter(), &first.splitter);
            test::dragDivider(first.splitter, 1, 80);
            moved = first.splitter.sizes();
            QVERIFY(moved.at(0) > 250);
            QTRY_VERIFY(Settings::contains(QStringLiteral("quorel.columns")));
        }
        // What a restart reads: the file.
        Settings::flush();
        QVERIFY(QSettings().contains(QStringLiteral("quorel.columns")));
        SplitWindow again(WindowLayoutKeys::columns);
        QVERIFY(QTest::qWaitForWindowExposed(&again.splitter));
        // The constructor has just set equal panes, so the stored sizes have to replace them; the
        // check waits for that.
        QTRY_COMPARE(again.splitter.sizes(), moved);

        // Another name keeps its own layout.
        SplitWindow other(WindowLayoutKeys::sidebar);
        QTRY_COMPARE(other.splitter.objectName(), QStringLiteral("quorel.sidebar"));
        QVERIFY(other.splitter.sizes() != moved);
        // This split was named but not dragged, and naming alone has written nothing.
        QVERIFY(!Settings::contains(QStringLiteral("quorel.sidebar")));
    }

    void aPositionSetWhileClosingIsStillKept()
    {
        QList<int> moved;
        {
            SplitWindow first(WindowLayoutKeys::gridAndMedia);
            QTRY_COMPARE(first.splitter.objectName(), QStringLiteral("quorel.gridAndMedia"));
            test::dragDivider(first.splitter, 2, -60);
            // Nothing waits between the drag and the closing brace, so a position still pending
            // has to be written while the window is being destroyed.
            moved = first.splitter.sizes();
            // Closed before the write settles.
        }
        Settings::flush();
        QVERIFY(QSettings().contains(QStringLiteral("quorel.gridAndMedia")));
        SplitWindow again(WindowLayoutKeys::gridAndMedia);
        QTRY_COMPARE(again.splitter.sizes(), moved);
    }

    void aNamedSplitIsLeftAlone()
    {
        SplitWindow window(WindowLayoutKeys::columns);
        QTRY_COMPARE(window.splitter.objectName(), QStringLiteral("quorel.columns"));
        test::dragDivider(window.splitter, 1, -100);
        const QList<int> moved = window.splitter.sizes();
        QVERIFY(moved.at(0) < 150);
        // A later update must not snap the divider back to the stored layout.
        window.memory->apply();
        QCOMPARE(window.splitter.sizes(), moved);
    }

    void outsideAnySplitNothingHappens()
    {
        QWidget plain;
        auto* memory = new SplitLayoutMemory(WindowLayoutKeys::columns, &plain);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        memory->apply();
        QCOMPARE(memory->splitter(), nullptr);
        QVERIFY(plain.objectName().isEmpty());
        QVERIFY(!Settings::contains(QStringLiteral("quorel.columns")));
        Settings::flush();
        QVERIFY(!QSettings().contains(QStringLiteral("quorel.columns")));
    }

    void aMemoryPlacedLaterStillNamesItsSplit()
    {
        QSplitter splitter;
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        auto memory = std::make_unique<SplitLayoutMemory>(WindowLayoutKeys::editorColumns);
        // Its first run found no parent.
        memory->apply();
        QCOMPARE(memory->splitter(), nullptr);
        // Ownership passes from the unique_ptr to the pane. The name is compared straight away,
        // without waiting, so the change of parent itself must start the search.
        memory.release()->setParent(splitter.widget(0));
        QCOMPARE(splitter.objectName(), QStringLiteral("quorel.editorColumns"));
    }
};

QTEST_MAIN(tst_SplitLayoutMemory)
#include "tst_SplitLayoutMemory.moc"

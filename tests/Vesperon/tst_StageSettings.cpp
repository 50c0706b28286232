// The stage settings tab: which displays the stage picker offers, starting and
// stopping the stage output, the layout for pictures, and the live
// controller's stage layouts following the store's choices.
#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Stage/StageLayoutHandoff.h>
#include <ServiceKit/Stage/StageLayoutStore.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Settings/StageSettings.h>

#include <QComboBox>
#include <QSettings>
#include <QTest>

using namespace vesperon;

namespace {

// The fractional width of the third display shows that sizes are cut, not rounded: 2560.7 is
// listed as 2560.
const QList<AvailableScreen> kScreens{{1, QStringLiteral("내장"), QSizeF(1512, 982)},
                                      {2, QStringLiteral("프로젝터"), QSizeF(1920, 1080)},
                                      {3, QStringLiteral("모니터"), QSizeF(2560.7, 1440)}};

QStringList entries(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

// A layout without widgets under a new ID. The tests tell layouts apart by ID in the store and by
// name in the log.
StageLayout layout(const QString& name)
{
    return {QUuid::createUuid(), name, {}};
}

// What the hand-over gave the live controller, in order: "main:<name>", "picture:<name or ->".
struct Handed {
    // Puts recorders in place of the handoff's two callbacks, so nothing reaches a live controller
    // through it any more. They hold this object's address: it must stay where it is, and alive,
    // while the handoff can still call them.
    explicit Handed(StageLayoutHandoff& handoff)
    {
        handoff.handStageLayout = [this](const StageLayout& l) { log << QStringLiteral("main:") + l.name; };
        handoff.handStagePictureLayout = [this](const std::optional<StageLayout>& l) {
            log << QStringLiteral("picture:") + (l ? l->name : QStringLiteral("-"));
        };
    }
    QStringList log;
};

} // namespace

// The tests work at two levels. Some build the whole tab on a live rig and drive its pickers by
// emitting activated, then read the live controller or the store. The others watch the hand-over
// itself through a Handed log, on a bare StageLayoutHandoff or on the one inside the tab. The log
// keeps the order of calls, so the comparisons also settle that the main layout goes before the
// one for pictures.
class StageSettingsTest : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { m_settings.reset(); }

    void displayPickerLeavesOutTheAudienceDisplay_data();
    void displayPickerLeavesOutTheAudienceDisplay();
    void choosingADisplayStartsAndStopsTheStageOutput();
    void pictureLayoutPickerWritesTheStore();
    void handoff_data();
    void handoff();
    void theTabHandsOverOnlyWhileShown();
};

void StageSettingsTest::displayPickerLeavesOutTheAudienceDisplay_data()
{
    QTest::addColumn<int>("audience");
    QTest::addColumn<QStringList>("expected");
    const QString none = QStringLiteral("사용 안 함");
    // The second display is the audience's, so the projector drops out and the other two keep
    // their order.
    QTest::newRow("audience on the second")
        << 2 << QStringList{none, QStringLiteral("내장 — 1512×982"), QStringLiteral("모니터 — 2560×1440")};
    QTest::newRow("no audience output") << 0
                                        << QStringList{none, QStringLiteral("내장 — 1512×982"),
                                                       QStringLiteral("프로젝터 — 1920×1080"),
                                                       QStringLiteral("모니터 — 2560×1440")};
}

void StageSettingsTest::displayPickerLeavesOutTheAudienceDisplay()
{
    QFETCH(int, audience);
    QFETCH(QStringList, expected);
    test::LiveRig rig(-1);
    rig.outputs->screens = kScreens;
    // An audience of 0 in the table means no audience output, so nothing is started.
    if (audience)
        rig.live->startAudienceOutput(quint32(audience));
    StageLayoutStore store;
    StageSettings tab(*rig.live, store);
    tab.show();
    QCOMPARE(entries(*tab.findChild<QComboBox*>(QStringLiteral("stageDisplay"))), expected);
}

void StageSettingsTest::choosingADisplayStartsAndStopsTheStageOutput()
{
    test::LiveRig rig(-1);
    rig.outputs->screens = kScreens;
    rig.live->startBroadcastOutput(3);
    StageLayoutStore store;
    StageSettings tab(*rig.live, store);
    tab.show();
    auto* picker = tab.findChild<QComboBox*>(QStringLiteral("stageDisplay"));

    // The display that shows the broadcast output is taken over by the stage.
    emit picker->activated(picker->findData(3u));
    QCOMPARE(rig.live->stageScreenID(), std::optional<quint32>(3));
    QCOMPARE(rig.live->broadcastScreenID(), std::nullopt);
    QCOMPARE(picker->currentText(), QStringLiteral("모니터 — 2560×1440"));

    // The first entry is "사용 안 함", which stops the output.
    emit picker->activated(0);
    QCOMPARE(rig.live->stageScreenID(), std::nullopt);
    QCOMPARE(picker->currentIndex(), 0);
}

void StageSettingsTest::pictureLayoutPickerWritesTheStore()
{
    test::LiveRig rig(-1);
    StageLayoutStore store;
    const StageLayout lyrics = layout(QStringLiteral("가사"));
    const StageLayout band = layout(QStringLiteral("밴드"));
    store.setLayouts({lyrics, band});
    StageSettings tab(*rig.live, store);
    auto* picker = tab.findChild<QComboBox*>(QStringLiteral("pictureLayout"));
    // The entry for sharing the main layout comes first, so layout i of the store is at row i + 1
    // and row 2 below is "밴드".
    QCOMPARE(entries(*picker), (QStringList{QStringLiteral("자막과 같은 레이아웃"), lyrics.name, band.name}));

    emit picker->activated(2);
    QCOMPARE(store.pictureSelectedID(), std::optional<QUuid>(band.id));
    // Writes out what is pending, so that the separate QSettings object can see it.
    Settings::flush();
    QVERIFY(QSettings().contains(QStringLiteral("stageLayoutPictureSelectedID")));
    emit picker->activated(0);
    QCOMPARE(store.pictureSelectedID(), std::nullopt);
    Settings::flush();
    // Going back to the shared layout removes the key instead of storing an empty choice.
    QVERIFY(!QSettings().contains(QStringLiteral("stageLayoutPictureSelectedID")));
}

void StageSettingsTest::handoff_data()
{
    // Each step changes the store of three layouts A, B, C (A main, C for pictures at the start):
    //   "main:X" choose X as main, "picture:X" choose X for pictures ("-" none),
    //   "remove:X" remove X from the list, "rename:X" rename X to X2.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("handed");
    QTest::newRow("another main layout") << "main:B" << QStringList{QStringLiteral("main:B")};
    QTest::newRow("another picture layout") << "picture:B" << QStringList{QStringLiteral("picture:B")};
    QTest::newRow("pictures like the lyrics") << "picture:-" << QStringList{QStringLiteral("picture:-")};
    // With its layout gone, the picture choice falls back to none.
    QTest::newRow("the picture layout removed") << "remove:C" << QStringList{QStringLiteral("picture:-")};
    // A is gone and B, now first in the list, becomes the main layout. The picture layout is
    // handed over again although C has not changed.
    QTest::newRow("the main layout removed follows the store")
        << "remove:A" << QStringList{QStringLiteral("main:B"), QStringLiteral("picture:C")};
    // B is neither the main layout nor the one for pictures, yet a changed list hands the picture
    // layout over again. The main one is not repeated, as it is still the same A.
    QTest::newRow("another layout renamed") << "rename:B" << QStringList{QStringLiteral("picture:C")};
}

void StageSettingsTest::handoff()
{
    QFETCH(QString, step);
    QFETCH(QStringList, handed);
    StageLayoutStore store;
    QList<StageLayout> layouts{layout(QStringLiteral("A")), layout(QStringLiteral("B")), layout(QStringLiteral("C"))};
    store.setLayouts(layouts);
    store.setSelectedID(layouts[0].id);
    store.setPictureSelectedID(layouts[2].id);
    StageLayoutHandoff handoff(store);
    Handed record(handoff);
    handoff.start();
    // Starting hands both layouts over once. The log is then cleared so that it holds just what
    // the step causes.
    QCOMPARE(record.log, (QStringList{QStringLiteral("main:A"), QStringLiteral("picture:C")}));
    record.log.clear();

    // Splits the step at the colon: "rename:B" gives the operation "rename" and the name "B".
    const QString op = step.section(u':', 0, 0);
    const QString name = step.section(u':', 1);
    // A name that no layout has gives no ID, which is how "picture:-" clears the picture choice.
    const auto find = [&](const QString& n) -> std::optional<QUuid> {
        for (const StageLayout& l : layouts)
            if (l.name == n)
                return l.id;
        return std::nullopt;
    };
    if (op == u"main")
        store.setSelectedID(find(name));
    else if (op == u"picture")
        store.setPictureSelectedID(find(name));
    else if (op == u"remove")
        layouts.removeIf([&](const StageLayout& l) { return l.name == name; });
    else if (op == u"rename")
        for (StageLayout& l : layouts)
            if (l.name == name)
                l.name += QStringLiteral("2");
    // Removing and renaming have so far changed only the local list, so the store gets the result
    // here as one change. The other two steps have already written to it.
    if (op == u"remove" || op == u"rename")
        store.setLayouts(layouts);
    // Compared at once and in full, so an extra, missing, late or reordered call fails the row.
    QCOMPARE(record.log, handed);
}

void StageSettingsTest::theTabHandsOverOnlyWhileShown()
{
    test::LiveRig rig(-1);
    StageLayoutStore store;
    const QList<StageLayout> layouts{layout(QStringLiteral("A")), layout(QStringLiteral("B"))};
    store.setLayouts(layouts);
    StageSettings tab(*rig.live, store);
    Handed record(tab.handoff());
    store.setSelectedID(layouts[1].id);
    // The choice of B reaches the store but is not handed over, as the tab has not been shown yet.
    QVERIFY(record.log.isEmpty());
    tab.show();
    // Showing the tab catches up with the store as it is now: B as chosen while hidden, and no
    // layout for pictures.
    QCOMPARE(record.log, (QStringList{QStringLiteral("main:B"), QStringLiteral("picture:-")}));
    tab.hide();
    store.setSelectedID(layouts[0].id);
    // Still the two entries from showing; the choice made after hiding adds none.
    QCOMPARE(record.log.size(), 2);
}

QTEST_MAIN(StageSettingsTest)
#include "tst_StageSettings.moc"

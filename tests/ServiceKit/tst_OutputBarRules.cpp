// The output bar's words and rules: the live summary over the three roles,
// the menu button's title, the lock, black, logo and music labels, the key
// hints naming only keys that act, and the controls that wait for the unlock.
#include <ServiceKit/Control/OutputBarRules.h>

#include <QTest>

using namespace vesperon;
using Mode = LiveController::OutputMode;
using Control = OutputBarRules::Control;

namespace {

// Lets the rows say just whether a role has a screen; an unset role is nullopt, not an id of 0.
std::optional<quint32> id(bool set, quint32 value)
{
    return set ? std::optional<quint32>(value) : std::nullopt;
}

} // namespace

class tst_OutputBarRules : public QObject {
    Q_OBJECT

private slots:
    // One role alone has wording of its own, while two or more are joined with " + " in the fixed
    // order audience, stage, broadcast.
    void liveSummary_data()
    {
        QTest::addColumn<bool>("audience");
        QTest::addColumn<bool>("stage");
        QTest::addColumn<bool>("broadcast");
        QTest::addColumn<QString>("summary");

        QTest::newRow("audience only") << true << false << false << "송출 중";
        QTest::newRow("stage only") << false << true << false << "스테이지만";
        QTest::newRow("broadcast only") << false << false << true << "방송만";
        QTest::newRow("audience and broadcast") << true << false << true << "회중 + 방송";
        QTest::newRow("stage and broadcast") << false << true << true << "스테이지 + 방송";
        QTest::newRow("all three") << true << true << true << "회중 + 스테이지 + 방송";
        // With no role set the summary is not empty: it falls back to the words used for the
        // audience alone.
        QTest::newRow("none") << false << false << false << "송출 중";
    }

    void liveSummary()
    {
        QFETCH(bool, audience);
        QFETCH(bool, stage);
        QFETCH(bool, broadcast);
        QFETCH(QString, summary);
        QCOMPARE(OutputBarRules::liveSummary(id(audience, 1), id(stage, 2), id(broadcast, 3)), summary);
    }

    void labels()
    {
        // For the menu, lock and black labels the flag is the present state, and the label names
        // what a click would do: a locked bar offers to unlock.
        QCOMPARE(OutputBarRules::menuButtonTitle(false), QStringLiteral("송출 시작"));
        QCOMPARE(OutputBarRules::menuButtonTitle(true), QStringLiteral("송출"));
        QCOMPARE(OutputBarRules::lockLabel(false), QStringLiteral("송출 잠금"));
        QCOMPARE(OutputBarRules::lockLabel(true), QStringLiteral("잠금 해제"));
        QCOMPARE(OutputBarRules::blackLabel(false), QStringLiteral("블랙"));
        QCOMPARE(OutputBarRules::blackLabel(true), QStringLiteral("블랙 해제"));
        // Here the flag tells whether a logo image has been chosen; without one the tooltip says
        // where to set it.
        QCOMPARE(OutputBarRules::logoTooltip(false), QStringLiteral("설정에서 로고 이미지를 먼저 지정하세요"));
        QCOMPARE(OutputBarRules::logoTooltip(true), QStringLiteral("로고 표시"));
        // nullopt means there is no music to play, and the tooltip says so instead of showing an
        // empty name.
        QCOMPARE(OutputBarRules::musicTooltip(std::nullopt), QStringLiteral("재생할 음악이 없습니다"));
        QCOMPARE(OutputBarRules::musicTooltip(QStringLiteral("주 은혜임을")), QStringLiteral("음악: 주 은혜임을"));
    }

    void keyHints_data()
    {
        // The three key columns hold the bound keys as display text, and hints is the whole line
        // expected from them.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("retreat");
        QTest::addColumn<QString>("advance");
        QTest::addColumn<QString>("clearText");
        QTest::addColumn<QString>("hints");

        // Esc clears nothing (it only ends a text edit); the hint names the bound key.
        QTest::newRow("direct, default keys") << Mode::direct << "←"
                                              << "Space"
                                              << "Ctrl+K"
                                              << "←/→ 이동 · Space 다음 · Ctrl+K 자막 지우기";
        // In preview/program mode ← sends the slide before the live one to air
        // and → takes like the advance key: neither only moves the preview.
        QTest::newRow("preview, default keys") << Mode::previewProgram << "←"
                                               << "Space"
                                               << "Ctrl+K"
                                               << "← 이전 슬라이드 송출 · Space/→ TAKE · Ctrl+K 자막 지우기";
        // With advance bound to → the hint shows the arrow once, where the row above joins two
        // keys as "Space/→".
        QTest::newRow("preview, advance on →") << Mode::previewProgram << "A"
                                               << "→"
                                               << "Ctrl+K"
                                               << "A 이전 슬라이드 송출 · → TAKE · Ctrl+K 자막 지우기";
        // The hints follow the bindings, but → stays next to the rebound retreat key, as it still
        // moves on in direct mode.
        QTest::newRow("direct, rebound keys") << Mode::direct << "A"
                                              << "N"
                                              << "Ctrl+L"
                                              << "A/→ 이동 · N 다음 · Ctrl+L 자막 지우기";
    }

    void keyHints()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, retreat);
        QFETCH(QString, advance);
        QFETCH(QString, clearText);
        QFETCH(QString, hints);
        // The keys go in as retreat, advance, clear text. All three are strings, so a swapped pair
        // would compile and show only in the wording.
        QCOMPARE(OutputBarRules::keyHints(mode, {retreat, advance, clearText}), hints);
    }

    void takeHint() { QCOMPARE(OutputBarRules::takeHint(QStringLiteral("Space")), QStringLiteral("Space = TAKE")); }

    // Locking greys out just the logo and clear-all controls. Lock has to stay enabled, or the bar
    // could not be unlocked again.
    void enabledWhileLocked_data()
    {
        QTest::addColumn<Control>("control");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("check") << Control::check << true;
        QTest::newRow("menu") << Control::outputMenu << true;
        QTest::newRow("lock") << Control::lock << true;
        // Black stays clickable while locked; as the row names say, refusing is left to the
        // controller for this control and the two clear controls after it.
        QTest::newRow("black (the controller refuses)") << Control::black << true;
        QTest::newRow("clear text (the controller refuses)") << Control::clearText << true;
        QTest::newRow("clear background (refused)") << Control::clearBackground << true;
        QTest::newRow("logo") << Control::logo << false;
        QTest::newRow("clear all") << Control::clearAll << false;
        QTest::newRow("music") << Control::music << true;
    }

    void enabledWhileLocked()
    {
        QFETCH(Control, control);
        QFETCH(bool, enabled);
        QCOMPARE(OutputBarRules::enabledWhileLocked(control), enabled);
    }
};

// The rules are static functions of their arguments, so neither a GUI application nor a running
// controller is needed.
QTEST_GUILESS_MAIN(tst_OutputBarRules)
#include "tst_OutputBarRules.moc"

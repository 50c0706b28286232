// Linux key events become stored key codes by the key's position, so that
// bindings hold under the Korean input method and with presentation clickers.
#include <ServiceKit/Keys/KeyBinding.h>
#include <ServiceKit/Keys/KeyPress.h>

#include <QKeyEvent>
#include <QTest>

using namespace vesperon;

// Checks the translation of a Qt key event into the application's own key code, modifier flags and
// characters. A known scan code decides first, so the result follows the physical key and not the
// layout. The Qt key steps in when the scan code is zero or unknown, and it also decides on the
// numeric pad. Each row builds a QKeyEvent and compares the three parts that KeyPress::from()
// returns. Further tests cover keys that give no result and the agreement between the two lookup
// tables.
class tst_KeyPress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromEvent_data()
    {
        // The first five columns are the event as it arrives, the last three the press expected
        // from it.
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<quint32>("nativeModifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<QString>("characters");

        // Held as an int to match the column, since QTest doesn't convert an enum value in a data
        // row.
        const int none = Qt::NoModifier;
        // Real X11 events carry the key's position.
        QTest::newRow("Space") << int(Qt::Key_Space) << none << 65u << 0u << " " << 49 << quint64(0) << QString();
        QTest::newRow("clicker Page Down")
            << int(Qt::Key_PageDown) << none << 117u << 0u << "" << 121 << quint64(0) << QString();
        QTest::newRow("clicker Page Up") << int(Qt::Key_PageUp) << none << 112u << 0u << "" << 116 << quint64(0)
                                         << QString();
        QTest::newRow("clicker period") << int(Qt::Key_Period) << none << 60u << 0u << "." << 47 << quint64(0)
                                        << QStringLiteral(".");
        QTest::newRow("clicker F5") << int(Qt::Key_F5) << none << 71u << 0u << "" << 96 << quint64(0) << QString();
        QTest::newRow("clicker Esc") << int(Qt::Key_Escape) << none << 9u << 0u << "" << 53 << quint64(0) << QString();
        QTest::newRow("arrows") << int(Qt::Key_Right) << none << 114u << 0u << "" << 124 << quint64(0) << QString();
        // The input method leaves neither a usable Qt key nor Latin text. Position 56 still gives
        // code 11, and the characters come from that code, so the result is "b" and not the typed
        // letter.
        QTest::newRow("B under the Korean input method")
            << int(Qt::Key_unknown) << none << 56u << 0u << QStringLiteral("ㅠ") << 11 << quint64(0)
            << QStringLiteral("b");
        // Qt's Control modifier becomes the command flag. The Super row further down shows that
        // Qt's Meta modifier becomes control.
        QTest::newRow("Ctrl+K under the Korean input method")
            << int(Qt::Key_unknown) << int(Qt::ControlModifier) << 45u << 0x4u << QString() << 40
            << ModifierFlag::command << QStringLiteral("k");
        // Qt reports A because of the layout, but position 24 gives code 12, so both code and
        // characters say Q. A binding therefore stays on the same physical key.
        QTest::newRow("A on a French layout is the Q key")
            << int(Qt::Key_A) << none << 24u << 0u << "a" << 12 << quint64(0) << QStringLiteral("q");
        // Qt's modifiers have no caps lock, so it must be read from the native mask: 0x6 is the
        // X11 control bit 0x4 plus the lock bit 0x2.
        QTest::newRow("caps lock from the native state")
            << int(Qt::Key_A) << int(Qt::ControlModifier) << 38u << 0x6u << QString() << 0
            << (ModifierFlag::command | ModifierFlag::capsLock) << QStringLiteral("a");
        QTest::newRow("Super is control, Alt option")
            << int(Qt::Key_B) << int(Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier) << 56u << 0u << QString()
            << 11 << (ModifierFlag::control | ModifierFlag::option | ModifierFlag::shift) << QStringLiteral("b");
        // Qt reports a different key for Tab with Shift held. The position yields the plain Tab
        // code, and Shift is kept as a flag.
        QTest::newRow("Shift+Tab arrives as back tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 23u << 1u
                                                       << QString() << 48 << ModifierFlag::shift << QString();
        // Events without a position (offscreen, synthesized) fall back to the Qt key.
        QTest::newRow("no scan code: Return")
            << int(Qt::Key_Return) << none << 0u << 0u << "\r" << 36 << quint64(0) << QString();
        // The pad's Enter keeps its own code, 76 against 36 for Return, which lets the two be
        // bound separately.
        QTest::newRow("no scan code: pad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0u << 0u << "\r"
                                                 << 76 << ModifierFlag::numericPad << QString();
        QTest::newRow("no scan code: Delete")
            << int(Qt::Key_Delete) << none << 0u << 0u << "" << 117 << quint64(0) << QString();
        // A scan code that isn't in the table must not end the translation; it falls through to
        // the Qt key just as a zero does.
        QTest::newRow("unknown scan code: Qt key decides")
            << int(Qt::Key_V) << int(Qt::ControlModifier) << 250u << 0u << QString() << 9 << ModifierFlag::command
            << QStringLiteral("v");
        // The numeric pad follows Num Lock, which only the Qt key knows.
        QTest::newRow("pad 8 with Num Lock") << int(Qt::Key_8) << int(Qt::KeypadModifier) << 80u << 0x10u << "8" << 91
                                             << ModifierFlag::numericPad << QString();
        QTest::newRow("pad 8 without Num Lock is up") << int(Qt::Key_Up) << int(Qt::KeypadModifier) << 80u << 0u << ""
                                                      << 126 << ModifierFlag::numericPad << QString();
    }

    void fromEvent()
    {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(quint32, scanCode);
        QFETCH(quint32, nativeModifiers);
        QFETCH(QString, text);
        QFETCH(int, keyCode);
        QFETCH(quint64, flags);
        QFETCH(QString, characters);
        // The zero between scan code and native modifiers is the native virtual key, so no row can
        // depend on it.
        const QKeyEvent event(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), scanCode, 0, nativeModifiers,
                              text);
        const std::optional<KeyPress> press = KeyPress::from(event);
        // Must come before the lines below, which read the optional's value.
        QVERIFY(press);
        // Converted because QCOMPARE wants equal types, and the data column is an int.
        QCOMPARE(int(press->keyCode), keyCode);
        QCOMPARE(press->modifierFlags, flags);
        QCOMPARE(press->charactersIgnoringModifiers, characters);
    }

    void keysWithoutACodeAreNone_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("scanCode");
        // The event has a real position and a known Qt key, yet gives no press. A modifier on its
        // own must not turn into a key code.
        QTest::newRow("lone Ctrl") << int(Qt::Key_Control) << 37u;
        QTest::newRow("Hangul switch") << int(Qt::Key_Hangul) << 130u;
        // Neither path helps here: there is no position, and the Qt key has no code.
        QTest::newRow("volume key without scan code") << int(Qt::Key_VolumeUp) << 0u;
    }

    void keysWithoutACodeAreNone()
    {
        QFETCH(int, qtKey);
        QFETCH(quint32, scanCode);
        const QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier, scanCode, 0, 0);
        QCOMPARE(KeyPress::from(event), std::optional<KeyPress>());
    }

    void everyNamedKeyHasAPosition()
    {
        // Each key a default binding or an always-active key uses is reachable
        // both by position and by Qt key.
        const QList<std::pair<quint32, int>> keys{
            {65, Qt::Key_Space},     {36, Qt::Key_Return}, {114, Qt::Key_Right}, {116, Qt::Key_Down},
            {117, Qt::Key_PageDown}, {113, Qt::Key_Left},  {111, Qt::Key_Up},    {112, Qt::Key_PageUp},
            {56, Qt::Key_B},         {60, Qt::Key_Period}, {45, Qt::Key_K},      {22, Qt::Key_Backspace},
            {119, Qt::Key_Delete},   {54, Qt::Key_C},      {55, Qt::Key_V},      {9, Qt::Key_Escape},
            {71, Qt::Key_F5},
        };
        for (const auto& [scan, qtKey] : keys) {
            // Both lookups are asked directly, without an event, so a gap in one table can't be
            // covered up by the other.
            const std::optional<quint16> byPosition = KeyPress::keyCodeForScanCode(scan);
            const std::optional<quint16> byKey = KeyPress::keyCodeForQtKey(qtKey, Qt::NoModifier);
            // Checked before the values are read. The message gives the scan code, since the loop
            // has no row names to tell which key failed.
            QVERIFY2(byPosition && byKey, qPrintable(QString::number(scan)));
            // Only the agreement of the two tables is tested. A wrong code entered in both would
            // pass here and has to be caught by the rows of fromEvent().
            QCOMPARE(*byPosition, *byKey);
        }
    }
};

QTEST_MAIN(tst_KeyPress)
#include "tst_KeyPress.moc"

// Keys typed into the program's fields while a song is on air: in the real
// application, every text and number field that can hold the focus (the
// control window's search fields and cards, the volunteer PIN prompt, the
// settings window, the slide editor's inspector, the template editor's form)
// takes Return, Enter, Space, the arrows and Escape for itself, and the slide
// on air stays where it is.
#include <LiveKit/LiveController.h>
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Editor/SlideEditorModel.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Vesperon/Application.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Editor/SlideEditorView.h>
#include <Vesperon/QuitController.h>
#include <Vesperon/Settings/SettingsView.h>

#include <Support/SettingsSandbox.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <functional>

using namespace vesperon;

namespace {

// Where a row types its key. The test's switch turns each value into a function that opens the
// place and returns its root widget, or null if it isn't found.
enum class Place { controlWindow, volunteerSetup, volunteerPIN, settingsWindow, slideEditor, templateEditor };

// The fields of a window that take typed text or numbers and can hold the focus.
QList<QWidget*> fieldsOf(QWidget& root)
{
    QList<QWidget*> fields;
    // Searches all levels below root but not root itself. The test picks fields by position from a
    // list built anew each time, so the order has to stay the same between two openings.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        const bool typed = qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget);
        // A spin box's own line edit is the spin box's.
        const bool inner = qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr;
        // isVisible() is false for a field below a hidden parent, so fields on tabs that aren't
        // chosen drop out here.
        if (typed && !inner && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus)
            fields << widget;
    }
    return fields;
}

// Names a field in the failure message: the class, then the object name if there is one. A plain
// QLineEdit without a name gives just "QLineEdit".
QString nameOf(const QWidget* widget)
{
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) +
           (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

// Gives the field the focus as a click would, in a window made active.
bool focusField(QWidget* field)
{
    // The field's own top-level window, which may be a dialog or popover and not the control
    // window.
    QWidget* window = field->window();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // hasFocus() is true only in the active window, so activation has to be over before the focus
    // is set and waited for.
    if (!QTest::qWaitForWindowActive(window))
        return false;
    field->setFocus(Qt::MouseFocusReason);
    // False if the focus doesn't arrive within a second; the caller then skips the field.
    return QTest::qWaitFor([field] { return field->hasFocus(); }, 1000);
}

} // namespace

class tst_FieldKeys : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private Q_SLOTS:
    // Set before any Application exists, so settings and paths that Qt derives from these names
    // belong to the test.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("FieldKeys"));
    }

    // Runs before every data row, so what one row's Application stored isn't found by the next.
    void init()
    {
        QDir(VesperonStore::support().toLocalFile()).removeRecursively();
        QDir(VesperonStore::root().toLocalFile()).removeRecursively();
        m_settings.reset();
    }

    void fieldsKeepTheirKeysFromTheSlideOnAir_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<int>("key");
        const QList<std::pair<const char*, Place>> places{
            {"control window", Place::controlWindow}, {"volunteer setup", Place::volunteerSetup},
            {"volunteer PIN", Place::volunteerPIN},   {"settings window", Place::settingsWindow},
            {"slide editor", Place::slideEditor},     {"template editor", Place::templateEditor}};
        // Return is the main key and Enter the one on the keypad. Qt gives them different codes,
        // so a handler may take one and miss the other.
        const QList<std::pair<const char*, Qt::Key>> keys{
            {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}, {"left", Qt::Key_Left},
            {"right", Qt::Key_Right},   {"up", Qt::Key_Up},       {"down", Qt::Key_Down},   {"Escape", Qt::Key_Escape}};
        // Six places times eight keys make 48 rows, with names such as "slide editor, Escape".
        for (const auto& [placeName, place] : places)
            for (const auto& [keyName, key] : keys)
                QTest::addRow("%s, %s", placeName, keyName) << place << int(key);
    }

    void fieldsKeepTheirKeysFromTheSlideOnAir()
    {
        QFETCH(Place, place);
        QFETCH(int, key);
        Application app;
        // Empty handlers, so neither a refused quit nor an exit acts on the test process.
        app.quit().onRefused = [] {};
        app.quit().onExit = [](int) {};
        // The spy must exist before the window is asked for and shown, or an early signal would be
        // missed and the wait below would time out.
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        ControlWindow& window = app.controlWindow();
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(configured.count(), 1, 20000);
        // The song is opened only once start-up is over, so that start-up work can't change the
        // live state under the test.
        QTRY_VERIFY_WITH_TIMEOUT(app.hasStartedUp(), 20000);
        // Slide 2 of six has neighbours on both sides, so a step forward or back shows as a
        // changed index. On the first or last slide, one direction could go unnoticed.
        app.live().openNow(test::itemFor(test::songOfSlides(6)));
        app.live().goLive(2);
        QVERIFY(app.live().liveIndex() == 2);

        // Each place is opened afresh for every field: a key may close it.
        std::function<QWidget*()> open;
        switch (place) {
        case Place::controlWindow:
            open = [&]() -> QWidget* { return &window; };
            break;
        case Place::volunteerSetup:
            // The popover of the volunteer-mode button: Return starts the
            // mode and closes the popover under the key.
            open = [&]() -> QWidget* {
                // Return in an earlier pass may have started the mode. It is switched off so that
                // the button leads to the setup again.
                app.volunteer().setOn(false);
                auto* button = window.findChild<QToolButton*>(QStringLiteral("volunteerModeButton"));
                if (!button)
                    return nullptr;
                button->click();
                return window.findChild<QWidget*>(QStringLiteral("volunteerSetup"));
            };
            break;
        case Place::volunteerPIN:
            // The prompt needs a PIN to ask for; it is set once, before the first opening.
            QVERIFY(app.volunteer().setPIN(QStringLiteral("1234")));
            open = [&]() -> QWidget* {
                // Both states are set at each opening, since the key of the pass before may have
                // ended the prompt.
                app.volunteer().setOn(true);
                app.volunteer().setIsAskingPIN(true);
                // Lets pending events run before the prompt is looked up.
                QTest::qWait(0);
                return window.findChild<QWidget*>(QStringLiteral("volunteerPINPrompt"));
            };
            break;
        case Place::settingsWindow:
            // Every tab in turn: only the chosen tab's fields are on screen.
            open = [&]() -> QWidget* {
                app.showSettings();
                return app.settingsWindow();
            };
            break;
        case Place::slideEditor:
        case Place::templateEditor: {
            const QString sheetName = place == Place::slideEditor ? QStringLiteral("slideEditorSheet")
                                                                  : QStringLiteral("templateEditorSheet");
            // The slide being edited is 1 while 2 is on air, so the two indices can't be mistaken
            // for each other.
            app.live().setEditingSlideIndex(1);
            // sheetName is copied because it ends with this case block, while the function is
            // called after the switch.
            open = [&, place, sheetName]() -> QWidget* {
                if (place == Place::slideEditor)
                    window.sheets().setShowsSlideEditor(true);
                else
                    window.sheets().setShowsTemplateEditor(true);
                QTest::qWait(0);
                // A missing sheet skips the selection below and is returned as null, which fails
                // the caller's check of root.
                auto* sheet = window.findChild<QDialog*>(sheetName);
                // The inspector's fields show for a chosen box.
                if (auto* editor = sheet ? sheet->findChild<SlideEditorView*>() : nullptr;
                    editor && !editor->model().inspectedElement())
                    editor->model().setSelection(editor->model().editedSlide()->textElements().first());
                return sheet;
            };
            break;
        }
        }

        // This first opening only shows that the place appears and lets its tabs be counted.
        QWidget* root = open();
        QVERIFY(root);
        QTRY_VERIFY(root->isVisible());
        auto* tabs = place == Place::settingsWindow ? root->findChild<QTabWidget*>() : nullptr;
        // A place without tabs gets one pass.
        const int tabCount = tabs ? tabs->count() : 1;
        int typedInto = 0;
        QStringList moved;
        for (int tab = 0; tab < tabCount; ++tab) {
            // There is no fixed count: with three fields the place is opened for i = 0, 1, 2 and
            // once more for 3, where the loop ends.
            for (int i = 0;; ++i) {
                root = open();
                QVERIFY(root);
                // From here on tabs only tells whether there are tabs. The widget is looked up
                // again in the root just opened, and its tab is chosen before the fields are
                // gathered.
                if (auto* shownTabs = tabs ? root->findChild<QTabWidget*>() : nullptr)
                    shownTabs->setCurrentIndex(tab);
                const QList<QWidget*> fields = fieldsOf(*root);
                if (i >= fields.size())
                    break;
                QWidget* field = fields.at(i);
                // Skipped fields aren't counted in typedInto, so a place where no field takes the
                // focus can't pass.
                if (!focusField(field))
                    continue;
                ++typedInto;
                // Half of the four-digit PIN, so the key meets an entry that has begun but isn't
                // complete.
                if (place == Place::volunteerPIN)
                    QTest::keyClicks(field, QStringLiteral("12"));
                // Sent to the window, not to the field, so that Qt finds the focused widget itself
                // and the application's own key handling gets its chance to step in.
                QTest::keyClick(field->window()->windowHandle(), Qt::Key(key));
                // A slide change may be queued, so events run before the index is read.
                QTest::qWait(0);
                // Noted, not failed at once: slide 2 goes back on air so the next field starts
                // alike, and the final message lists every field that let its key through.
                if (app.live().liveIndex() != 2) {
                    moved << nameOf(field);
                    app.live().goLive(2);
                }
            }
        }
        QVERIFY2(typedInto > 0, "no field to type into");
        QVERIFY2(moved.isEmpty(), qPrintable(QStringLiteral("the slide moved from: ") + moved.join(u", ")));
    }
};

QTEST_MAIN(tst_FieldKeys)
#include "tst_FieldKeys.moc"

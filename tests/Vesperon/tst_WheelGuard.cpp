// The mouse wheel over the program's number and choice fields, in the real
// application: over a field without the focus (in the card column, the slide
// editor's inspector, the settings window) the wheel scrolls the column and
// changes nothing, not even a stored setting; a field with the focus takes it.
#include <LiveKit/LiveController.h>
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Editor/SlideEditorModel.h>
#include <Vesperon/Application.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Editor/SlideEditorView.h>
#include <Vesperon/QuitController.h>
#include <Vesperon/Settings/SettingsView.h>
#include <Vesperon/Widgets/WheelGuard.h>

#include <Support/SettingsSandbox.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

using namespace vesperon;

namespace {

// Where the fields are looked for; each data row names one place, and the test picks its root
// widget from it.
enum class Place { cardColumn, slideEditor, settingsWindow };

// The number and choice fields of a window that are on screen.
QList<QWidget*> valueFieldsOf(QWidget& root)
{
    // A widget counts only if valueField() gives back that same widget, so a part that is mapped
    // to another widget is not listed as a field of its own. isVisible() is also true for a field
    // scrolled out of the viewport, so those are included.
    QList<QWidget*> fields;
    for (QWidget* widget : root.findChildren<QWidget*>())
        if (WheelGuard::valueField(widget) == widget && widget->isVisible() && widget->isEnabled())
            fields << widget;
    return fields;
}

// The value as text, for comparing before and after a turn. A widget that is none of the three
// kinds gives an empty string both times, so a new kind of field needs a branch here before a
// change in it can be noticed.
QString valueOf(QWidget* field)
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        return spin->text();
    // The index, not the text: two entries with the same text still count as different choices.
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return QString::number(combo->currentIndex());
    if (auto* slider = qobject_cast<QAbstractSlider*>(field))
        return QString::number(slider->value());
    return {};
}

QString nameOf(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

// One notch of the wheel, towards the operator, over the middle of the widget.
void turnWheel(QWidget* widget, int notches = -1)
{
    const QPointF at = QPointF(widget->width() / 2.0, widget->height() / 2.0);
    // Qt counts 120 units of angle to a notch, so -2 notches give -240, which moves a vertical
    // scroll bar to a higher value. The pixel delta stays empty, as with a plain mouse wheel.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Sent, not posted: the event is handled before this returns, so callers may compare values on
    // the next line. If the field ignores the wheel, Qt passes it on to the parents, which is how
    // a scroll area around the field gets it.
    QApplication::sendEvent(widget, &wheel);
}

// All stored keys with their values, in a map so that two readings can be compared as a whole. The
// flush comes first, so that the separate QSettings object does not read an older state.
QMap<QString, QVariant> storedSettings()
{
    Settings::flush();
    QSettings settings;
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

} // namespace

class tst_WheelGuard : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // Both names must be set before any test runs: the QSettings without arguments in
        // storedSettings() uses them to find its storage.
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("WheelGuard"));
    }

    // Each test and each data row starts a whole Application, so the store's directories and the
    // settings are emptied first; otherwise one run would start up with what the last one left.
    void init()
    {
        QDir(VesperonStore::support().toLocalFile()).removeRecursively();
        QDir(VesperonStore::root().toLocalFile()).removeRecursively();
        m_settings.reset();
    }

    void aWheelOverAFieldWithoutFocusChangesNothing_data()
    {
        QTest::addColumn<Place>("place");
        QTest::newRow("card column") << Place::cardColumn;
        QTest::newRow("slide editor inspector") << Place::slideEditor;
        QTest::newRow("settings window") << Place::settingsWindow;
    }

    void aWheelOverAFieldWithoutFocusChangesNothing()
    {
        QFETCH(Place, place);
        Application app;
        // The quit hooks are replaced by empty ones, so that a refused or completed quit has no
        // effect outside the application object.
        app.quit().onRefused = [] {};
        app.quit().onExit = [](int) {};
        // The spy is set up before the window is shown, or a signal sent during show() would be
        // missed and the wait below would time out.
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        ControlWindow& window = app.controlWindow();
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(configured.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(app.hasStartedUp(), 20000);
        // Four slides, so that index 1 below is a slide that exists.
        app.live().openNow(test::itemFor(test::songOfSlides(4)));
        app.live().setEditingSlideIndex(1);

        QWidget* root = &window;
        QList<QWidget*> roots;
        if (place == Place::slideEditor) {
            window.sheets().setShowsSlideEditor(true);
            auto* sheet = window.findChild<QDialog*>(QStringLiteral("slideEditorSheet"));
            QVERIFY(sheet);
            auto* editor = sheet->findChild<SlideEditorView*>();
            QVERIFY(editor);
            // A text element is selected so that the inspector is tested with something to edit.
            // The call to first() needs the edited slide to have at least one text element.
            editor->model().setSelection(editor->model().editedSlide()->textElements().first());
            root = sheet;
        } else if (place == Place::settingsWindow) {
            app.showSettings();
            root = app.settingsWindow();
            QVERIFY(root);
        }
        QTRY_VERIFY(root->isVisible());
        // Null outside the settings window; the loop below then runs once over the whole root
        // instead of once for each tab.
        auto* tabs = place == Place::settingsWindow ? root->findChild<QTabWidget*>() : nullptr;
        // Read after the place has been opened, so that what starting up or opening wrote is not
        // blamed on the wheel.
        const QMap<QString, QVariant> storedBefore = storedSettings();

        int turned = 0;
        QStringList changed;
        for (int tab = 0; tab < (tabs ? tabs->count() : 1); ++tab) {
            // The fields of a tab are visible only while it is the current one, and
            // valueFieldsOf() skips hidden fields, so each tab is brought up before its fields are
            // collected.
            if (tabs)
                tabs->setCurrentIndex(tab);
            for (QWidget* field : valueFieldsOf(*root)) {
                // A field with the focus is allowed to take the wheel, so it is left out here.
                if (field->hasFocus())
                    continue;
                const QString before = valueOf(field);
                // One notch down and two up, so that a field in mid-range that took the wheel
                // would not end where it began: 5 would go to 4, 5 and then 6.
                turnWheel(field);
                turnWheel(field, 1);
                turnWheel(field, 1);
                ++turned;
                if (valueOf(field) != before)
                    changed << nameOf(field);
                // The wheel must not hand over the focus either, or the next notch would change
                // the value.
                QVERIFY2(!field->hasFocus(), qPrintable(nameOf(field)));
            }
        }
        // Without this the test would pass when no field was found at all. Changed fields are
        // gathered first, so that one failure names all of them.
        QVERIFY2(turned > 0, "no field under the wheel");
        QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("changed by the wheel: ") + changed.join(u", ")));
        QCOMPARE(storedSettings(), storedBefore);
    }

    // A number or choice field in the card column: the wheel over it scrolls
    // the column and the stored settings stay; clicked into, it takes the wheel.
    void theCardColumnScrollsPastAField()
    {
        Application app;
        app.quit().onRefused = [] {};
        app.quit().onExit = [](int) {};
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        ControlWindow& window = app.controlWindow();
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(configured.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(app.hasStartedUp(), 20000);
        auto* column = window.findChild<QScrollArea*>(QStringLiteral("rightColumnScroll"));
        QVERIFY(column && column->widget());
        // Room to scroll both ways.
        window.resize(window.width(), window.minimumHeight());
        QScrollBar* bar = column->verticalScrollBar();
        // The scroll range is worked out when the layout settles after the resize, so it is waited
        // for; half of a maximum of 0 would leave no room to scroll.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const QList<QWidget*> fields = valueFieldsOf(*column->widget());
        QVERIFY(!fields.isEmpty());
        QWidget* field = fields.first();
        const QString before = valueOf(field);
        const QMap<QString, QVariant> stored = storedSettings();

        const int scrolledFrom = bar->value();
        // Two notches down: the unfocused field keeps its value and the column's bar moves on by
        // the same event.
        turnWheel(field, -2);
        QCOMPARE(valueOf(field), before);
        QVERIFY(bar->value() > scrolledFrom);
        QCOMPARE(storedSettings(), stored);
        // Strong focus takes Tab and clicks but not the wheel, unlike Qt::WheelFocus.
        QCOMPARE(field->focusPolicy(), Qt::StrongFocus);

        // hasFocus() is true only in the active window, so the window is activated before the
        // field is given the focus.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::MouseFocusReason);
        QVERIFY(field->hasFocus());
        // Read again, since the column was scrolled above. From here on the bar must stay put,
        // because the focused field takes the event for itself.
        const int scrolledTo = bar->value();
        // One way or the other, whichever end the value is not at.
        turnWheel(field, -1);
        if (valueOf(field) == before)
            turnWheel(field, 1);
        QVERIFY(valueOf(field) != before);
        QCOMPARE(bar->value(), scrolledTo);
    }
};

QTEST_MAIN(tst_WheelGuard)
#include "tst_WheelGuard.moc"

// Choices the operator makes in passing (the editor's grid and rulers, the
// slide cell width, the card column's pins, order and folds, split positions,
// the welcome guide's flag, the active text template, the stage display's
// layout for pictures) are stored off the GUI thread: each reads back at
// once and from the file once written, and one the file refuses is taken back
// in the settings and, except for split positions, in the view, so the view
// never shows a choice the next start would forget.
#include <LiveKit/EditingFixtures.h>
#include <LiveKit/LiveFixtures.h>

#include <Support/FileSizeLimit.h>
#include <Support/SettingsSandbox.h>
#include <Support/SplitterDrag.h>
#include <Support/WriterHold.h>

#include <Platform/Settings/Settings.h>
#include <Platform/Storage/StoreHealth.h>
#include <ServiceKit/Cards/CardKeys.h>
#include <ServiceKit/Cards/PanelCard.h>
#include <ServiceKit/Templates/GroupPresetStore.h>
#include <ServiceKit/SlideGrid/SlideGridRules.h>
#include <ServiceKit/Stage/StageLayoutStore.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <Vesperon/Cards/RightCardColumn.h>
#include <Vesperon/Control/SplitLayoutMemory.h>
#include <Vesperon/Control/WelcomeView.h>
#include <Vesperon/Control/WindowLayoutKeys.h>
#include <Vesperon/Editor/SlideEditorCanvasView.h>
#include <Vesperon/Editor/SlideEditorView.h>
#include <Vesperon/SlideGrid/SlideGridController.h>
#include <Vesperon/Widgets/SectionCard.h>

#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Runs one test body over ten choices, each stored in one row and refused in another. make()
// builds the widgets or stores a choice needs and fills a Scene with functions that make the
// choice, read what is shown and ask the settings, along with the texts expected before and after.
// The body compares these before the choice, while the writer is held back, and after the flush.
// Settings and StoreHealth are shared by the whole process, so init() resets both before each row.
enum class Choice {
    editorGrid,
    editorRulers,
    cellWidth,
    cardPinned,
    cardOrder,
    cardFolded,
    splitLayout,
    welcomeSeen,
    activeTemplate,
    pictureStageLayout
};

// Gives the cards in their order as one text, such as "music,status", so a wrong order fails as
// clearly as a wrong card.
QString ids(const QList<PanelCard>& cards)
{
    return PanelCards::ids(cards).join(u',');
}

// One view with one choice to make: the view's parts are declared before
// what they use, so they go first.
struct Scene {
    std::unique_ptr<EditingRig> editing;
    // Declared before the editor, which is given its address.
    GroupPresetStore presets;
    std::unique_ptr<LiveRig> rig;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<SlideEditorView> editor;
    std::unique_ptr<SlideGridController> grid;
    std::unique_ptr<QSplitter> splitter;
    std::unique_ptr<WelcomeGuide> guide;
    QTemporaryDir folder;
    std::unique_ptr<TemplateStore> templates;
    std::unique_ptr<StageLayoutStore> stageLayouts;
    // The card column reads this through its address whenever it asks where the pointer is, so a
    // Scene has to stay where it was made.
    double pointer = 0;

    // The settings key the choice is stored under. It must be absent once the scene is made, or
    // the test couldn't tell the choice from an older value.
    QString key;
    // Made through the view, as the operator makes it.
    std::function<void()> choose;
    // What the view shows.
    std::function<QString()> shown;
    // Whether the settings hold the choice.
    std::function<bool()> holdsChoice;
    // The texts that shown() must give before and after the choice, compared word for word.
    QString before;
    QString chosen;
    // Split positions stay where the operator put them.
    bool keptWhenRefused = false;
    // What the view says when the choice is not stored.
    QRegularExpression refusedWarning;
};

void makeEditor(Scene& scene, const char* button, const QString& key)
{
    scene.editing = std::make_unique<EditingRig>();
    scene.editing->openNew(QStringLiteral("곡.vesperon"), 2);
    scene.editing->live->setEditingSlideIndex(0);
    scene.editor = std::make_unique<SlideEditorView>(*scene.editing->live, &scene.presets);
    scene.editor->resize(1392, 852);
    scene.editor->show();
    auto* toggle = scene.editor->findChild<QToolButton*>(QString::fromLatin1(button));
    // Tells which of the canvas's two flags to read; a key other than the grid's means the rulers.
    const bool grid = key == QStringLiteral("editorShowsGrid");
    SlideEditorView* editor = scene.editor.get();
    scene.key = key;
    scene.choose = [toggle] { toggle->click(); };
    // Reads the button and the canvas together, so a refusal that takes back just one of them
    // shows up, for example as "button 0, canvas 1".
    scene.shown = [toggle, editor, grid] {
        const SlideEditorCanvas& canvas = editor->canvasView()->canvas();
        return QStringLiteral("button %1, canvas %2")
            .arg(toggle->isChecked())
            .arg(grid ? canvas.showsGrid() : canvas.showsRulers());
    };
    // Settings gives the newest value even before it is written, so this holds from the click on.
    scene.holdsChoice = [key] { return Settings::contains(key) && Settings::value(key).toBool(); };
    scene.before = QStringLiteral("button 0, canvas 0");
    scene.chosen = QStringLiteral("button 1, canvas 1");
}

RightCardColumn* makeColumn(Scene& scene)
{
    scene.rig = std::make_unique<LiveRig>(3);
    scene.window = std::make_unique<QWidget>();
    scene.window->resize(360, 900);
    // The window owns the column, hence the plain pointer. The function given last takes the place
    // of the real mouse and reads the scene's value anew at each call.
    auto* column = new RightCardColumn(*scene.rig->live, nullptr, scene.window.get(),
                                       [pointer = &scene.pointer] { return *pointer; });
    column->setGeometry(0, 0, 360, 900);
    scene.window->show();
    return column;
}

// Sets up the scene for one choice without making it. Each case must leave the choice's key unset,
// and its functions capture plain pointers to objects the scene owns, so they can be called just
// as long as the scene lives.
void make(Scene& scene, Choice choice)
{
    switch (choice) {
    case Choice::editorGrid:
        makeEditor(scene, "grid", QStringLiteral("editorShowsGrid"));
        return;
    case Choice::editorRulers:
        makeEditor(scene, "rulers", QStringLiteral("editorShowsRulers"));
        return;
    case Choice::cellWidth: {
        scene.rig = std::make_unique<LiveRig>(3);
        scene.grid = std::make_unique<SlideGridController>(*scene.rig->live);
        SlideGridController* grid = scene.grid.get();
        scene.key = QStringLiteral("slideCellWidth");
        scene.choose = [grid] { grid->setCellWidth(300); };
        scene.shown = [grid] { return QString::number(grid->cellWidth()); };
        // A missing value converts to 0, so comparing with 300 also covers the key being absent.
        scene.holdsChoice = [key = scene.key] { return Settings::value(key).toDouble() == 300; };
        scene.before = QString::number(SlideGridRules::defaultCellWidth);
        scene.chosen = QStringLiteral("300");
        return;
    }
    case Choice::cardPinned: {
        RightCardColumn* column = makeColumn(scene);
        scene.key = CardKeys::pinned.name();
        scene.choose = [column] {
            QMenu* menu = column->picker()->menu();
            // The menu never opens here, so its signal is sent by hand. Entries built or refreshed
            // on that signal are then in place before one is triggered.
            emit menu->aboutToShow();
            menu->actions().at(1)->trigger(); // 상태
        };
        scene.shown = [column] { return ids(column->shownCards()); };
        // Just the status card is named in the stored value. The music card is shown with the key
        // still absent, so it doesn't depend on it.
        scene.holdsChoice = [key = scene.key] { return Settings::value(key).toString() == QStringLiteral("status"); };
        scene.before = QStringLiteral("music");
        scene.chosen = QStringLiteral("music,status");
        return;
    }
    case Choice::cardOrder: {
        // The notice card pinned and both cards folded, so that the music card
        // can be dragged below the notice.
        PanelCards::setPinned(PanelCard::message, true);
        Settings::flush();
        RightCardColumn* column = makeColumn(scene);
        for (PanelCard card : {PanelCard::music, PanelCard::message})
            column->card(card)->setExpanded(false);
        scene.key = CardKeys::order.name();
        scene.choose = [column, pointer = &scene.pointer] {
            *pointer = 0;
            // The first call starts the drag with the pointer at 0, the second moves it on to 400,
            // and the third, with true, drops the card. Without the first there would be no
            // starting point to measure from.
            column->cardDragChanged(PanelCard::music, false);
            *pointer = 400;
            column->cardDragChanged(PanelCard::music, false);
            column->cardDragChanged(PanelCard::music, true);
        };
        scene.shown = [column] { return ids(column->shownCards()); };
        // The stored order names five cards although two are shown, so the places of the others
        // are kept as well. Of the two shown, the notice now comes before the music.
        scene.holdsChoice = [key = scene.key] {
            return Settings::value(key).toString() == QStringLiteral("clock,status,message,music,captions");
        };
        scene.before = QStringLiteral("music,message");
        scene.chosen = QStringLiteral("message,music");
        return;
    }
    case Choice::cardFolded: {
        RightCardColumn* column = makeColumn(scene);
        SectionCard* music = column->card(PanelCard::music);
        scene.key = PanelCards::expandedKey(PanelCard::music);
        scene.choose = [music] {
            // Clicks the header as a user would. childAt() gives the innermost widget at that
            // point, so the point is translated from the card's coordinates to that widget's own.
            QWidget* header = music->childAt(QPoint(60, 14));
            QTest::mouseClick(header, Qt::LeftButton, {}, header->mapFrom(music, QPoint(60, 14)));
        };
        scene.shown = [music] { return music->isExpanded() ? QStringLiteral("open") : QStringLiteral("folded"); };
        // A missing key would also read as false, so contains() is needed to tell a stored fold
        // from nothing stored.
        scene.holdsChoice = [key = scene.key] { return Settings::contains(key) && !Settings::value(key).toBool(); };
        scene.before = QStringLiteral("open");
        scene.chosen = QStringLiteral("folded");
        return;
    }
    case Choice::splitLayout: {
        scene.splitter = std::make_unique<QSplitter>(Qt::Horizontal);
        QSplitter* splitter = scene.splitter.get();
        for (int pane = 0; pane < 3; ++pane) {
            auto* widget = new QWidget;
            // The drag below takes 80 from the middle pane; a minimum of 50 leaves room for that,
            // so the divider isn't stopped early.
            widget->setMinimumWidth(50);
            splitter->addWidget(widget);
        }
        new SplitLayoutMemory(WindowLayoutKeys::columns, splitter->widget(2));
        splitter->resize(600, 200);
        splitter->setSizes({200, 200, 200});
        splitter->show();
        // The name arrives after some turns of the event loop and is the key the positions are
        // stored under. Dragging before it is set would not test the stored layout.
        QVERIFY(QTest::qWaitFor([splitter] { return splitter->objectName() == QStringLiteral("quorel.columns"); }));
        // Read back instead of taken as 200 each, because the dividers use up some of the 600
        // pixels.
        const QList<int> sizes = splitter->sizes();
        scene.key = QStringLiteral("quorel.columns");
        scene.choose = [splitter, key = scene.key] {
            // Moves the divider between the first two panes 80 pixels to the right. Sizes of 200,
            // 200 and 200 would become 280, 120 and 200.
            dragDivider(*splitter, 1, 80);
            // The positions are written once the divider rests.
            QVERIFY(QTest::qWaitFor([key] { return Settings::contains(key); }));
        };
        scene.shown = [splitter] {
            QStringList sizes;
            for (int size : splitter->sizes())
                sizes << QString::number(size);
            return sizes.join(u',');
        };
        // Compares with the splitter's present state, so this also fails if the panes move after
        // the write.
        scene.holdsChoice = [splitter, key = scene.key] {
            return Settings::value(key).toByteArray() == splitter->saveState();
        };
        scene.before = scene.shown();
        scene.chosen = QStringLiteral("%1,%2,%3").arg(sizes.at(0) + 80).arg(sizes.at(1) - 80).arg(sizes.at(2));
        // Here the view is meant to differ from the settings after a refusal: the panes stay where
        // they were dragged and just the stored value goes.
        scene.keptWhenRefused = true;
        scene.refusedWarning = QRegularExpression(QStringLiteral("^split layout \"quorel.columns\" not stored$"));
        return;
    }
    case Choice::welcomeSeen: {
        scene.window = std::make_unique<QMainWindow>();
        scene.window->show();
        scene.guide = std::make_unique<WelcomeGuide>(scene.window.get());
        WelcomeGuide* guide = scene.guide.get();
        QWidget* window = scene.window.get();
        scene.key = WelcomeGuide::seenKey();
        scene.choose = [guide, window] {
            // The sheet comes up here and not while the scene is made, which is why the text
            // before the choice already says closed. The start button then closes it and sets the
            // flag.
            guide->refresh();
            window->findChild<QDialog*>(QStringLiteral("welcomeSheet"))
                ->findChild<QPushButton*>(QStringLiteral("start"))
                ->click();
        };
        // Closed for this run either way; shown again at a start that reads no flag.
        scene.shown = [guide] {
            return QStringLiteral("%1, seen %2").arg(guide->isShown() ? u"up" : u"closed").arg(guide->hasBeenSeen());
        };
        scene.holdsChoice = [key = scene.key] { return Settings::value(key).toBool(); };
        scene.before = QStringLiteral("closed, seen 0");
        scene.chosen = QStringLiteral("closed, seen 1");
        scene.refusedWarning = QRegularExpression(QStringLiteral("^The welcome guide's flag could not be stored$"));
        return;
    }
    case Choice::activeTemplate: {
        // The templates live in a file of their own in the temporary folder, while the active
        // one's identifier goes to the settings. It is that second write the test refuses.
        scene.templates = std::make_unique<TemplateStore>(scene.folder.filePath(QStringLiteral("templates.json")));
        TemplateStore* templates = scene.templates.get();
        templates->load();
        // Needs at least two templates after loading from a folder that has no such file yet, so
        // load() must supply some itself.
        const TextTemplate outlined = templates->templates().at(1);
        scene.key = QStringLiteral("activeTemplateID");
        scene.choose = [templates, id = outlined.id] { templates->setActiveID(id); };
        scene.shown = [templates] {
            const std::optional<TextTemplate> active = templates->active();
            return active ? active->name : QStringLiteral("none");
        };
        scene.holdsChoice = [key = scene.key, id = outlined.id] {
            // Identifiers are stored without braces and in upper case. QUuid writes lower case, so
            // the text is converted before comparing.
            return Settings::value(key).toString() == id.toString(QUuid::WithoutBraces).toUpper();
        };
        scene.before = QStringLiteral("none");
        scene.chosen = outlined.name;
        scene.refusedWarning = QRegularExpression(QStringLiteral("^active template not stored in the settings$"));
        return;
    }
    case Choice::pictureStageLayout: {
        // With UsesSettings::yes the choice of layout goes through the settings, which is what
        // this case needs.
        scene.stageLayouts = std::make_unique<StageLayoutStore>(
            scene.folder.filePath(QStringLiteral("stage-layouts.json")), StageLayoutStore::UsesSettings::yes);
        StageLayoutStore* layouts = scene.stageLayouts.get();
        // The third layout must be there without a load() call, unlike the templates above.
        const StageLayout deck = layouts->layouts().at(2);
        scene.key = QStringLiteral("stageLayoutPictureSelectedID");
        scene.choose = [layouts, id = deck.id] { layouts->setPictureSelectedID(id); };
        // No picture layout is chosen at first, so the store returns an empty optional and the
        // text reads none.
        scene.shown = [layouts] {
            const std::optional<StageLayout> picture = layouts->pictureLayout();
            return picture ? picture->name : QStringLiteral("none");
        };
        scene.holdsChoice = [key = scene.key, id = deck.id] {
            return Settings::value(key).toString() == id.toString(QUuid::WithoutBraces).toUpper();
        };
        scene.before = QStringLiteral("none");
        scene.chosen = deck.name;
        // Both choices are written together, and both refused.
        scene.refusedWarning =
            QRegularExpression(QStringLiteral("^stage layout choice not stored: \"stageLayoutPictureSelectedID\"$"));
        return;
    }
    }
}

} // namespace

class tst_PassingChoices : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void init()
    {
        m_settings.reset();
        // Makes QSettings take in the reset, so values it held in memory from the row before don't
        // come back.
        QSettings().sync();
        // A refused row leaves an entry here that would fail the next stored row, which expects
        // the list to be empty.
        StoreHealth::shared().reset();
    }

    void choiceIsStoredOrTakenBack_data()
    {
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<bool>("refused");
        const QList<std::pair<const char*, Choice>> choices{
            {"editor grid", Choice::editorGrid},         {"editor rulers", Choice::editorRulers},
            {"cell width", Choice::cellWidth},           {"card pinned", Choice::cardPinned},
            {"card order", Choice::cardOrder},           {"card folded", Choice::cardFolded},
            {"split layout", Choice::splitLayout},       {"welcome seen", Choice::welcomeSeen},
            {"active template", Choice::activeTemplate}, {"picture stage layout", Choice::pictureStageLayout},
        };
        for (const auto& [name, choice] : choices) {
            // Each choice gives two rows with names such as "card order stored" and "card order
            // refused", so one can be run by itself.
            QTest::addRow("%s stored", name) << choice << false;
            QTest::addRow("%s refused", name) << choice << true;
        }
    }

    void choiceIsStoredOrTakenBack()
    {
        QFETCH(Choice, choice);
        QFETCH(bool, refused);
        Scene scene;
        make(scene, choice);
        // Some scenes have no window of their own, such as the cell width and the two stores, so
        // there is nothing to wait for.
        if (scene.window)
            QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
        // Whatever the scene wrote while being made is on disk before the file refuses.
        Settings::flush();
        QCOMPARE(scene.shown(), scene.before);
        // Starting with no key makes the checks below mean something: a key found later was put
        // there by the choice, and one missing after a refusal was taken back.
        QVERIFY(!Settings::contains(scene.key));

        if (!refused) {
            {
                // While the writer is held, nothing can have reached the file, so the view and the
                // settings are answering from memory. The hold ends with this block, which lets
                // the flush below complete the write.
                WriterHold hold;
                scene.choose();
                // Shown and read at once, before the write.
                QCOMPARE(scene.shown(), scene.chosen);
                QVERIFY(scene.holdsChoice());
            }
            Settings::flush();
            // Settings could still answer from memory, so a plain QSettings is asked whether the
            // key was really written.
            QVERIFY(QSettings().contains(scene.key));
            QVERIFY(scene.holdsChoice());
            QCOMPARE(scene.shown(), scene.chosen);
            QVERIFY(StoreHealth::shared().notSaved().isEmpty());
            return;
        }

        // An empty pattern is also a valid one, so both checks are needed. Scenes that give no
        // warning must skip this, because Qt Test fails a test whose ignored message never
        // arrives.
        if (scene.refusedWarning.isValid() && !scene.refusedWarning.pattern().isEmpty())
            QTest::ignoreMessage(QtWarningMsg, scene.refusedWarning);
        {
            // Allows files no bytes at all, so the write fails. The limit has to last through the
            // flush, since that is when the held write is tried, and it ends before the checks
            // that follow.
            FileSizeLimit noRoom(0);
            QVERIFY(noRoom.isActive());
            {
                // The choice is shown and held as usual at first, even though the file has no
                // room: the refusal is not known until the write is tried.
                WriterHold hold;
                scene.choose();
                QCOMPARE(scene.shown(), scene.chosen);
                QVERIFY(scene.holdsChoice());
            }
            // When this returns, the write has failed and the choice has been taken back. The
            // checks below run at once, with no turn of the event loop between.
            Settings::flush();
        }
        // The value must be gone from memory as well as from the file, or the program would go on
        // using a choice that was never stored.
        QVERIFY(!Settings::contains(scene.key));
        QVERIFY(!QSettings().contains(scene.key));
        QCOMPARE(scene.shown(), scene.keptWhenRefused ? scene.chosen : scene.before);
        // The failure is also reported where the operator can learn of it, as one entry for the
        // settings and not one for each key.
        QCOMPARE(StoreHealth::shared().notSaved(), QStringList{QStringLiteral("설정")});
    }
};

QTEST_MAIN(tst_PassingChoices)
#include "tst_PassingChoices.moc"

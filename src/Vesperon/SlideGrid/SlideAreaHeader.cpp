/*
 * Builds two rows of controls over the grid controller and the live controller and keeps no state
 * of its own but the import text. Clicks and shortcuts go straight to the controllers; nothing is
 * updated at the click itself. Instead the signals of the live controller, the selection and the
 * grid controller all lead to refresh(), which reads everything again and sets each text,
 * visibility and enabled state. A new control therefore needs its widget in the constructor and
 * its state in refresh().
 */
#include "SlideAreaHeader.h"

#include "SlideGridController.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/SlideGrid/SlideGridRules.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Values/SlideResolution.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

using namespace SlideGridRules;

namespace {

// Both rows share side margins and spacing so that their contents line up. With 8 and 0 for the
// title row and 4 and 8 for the tool row, 4 pixels lie between the rows and 8 outside them.
QHBoxLayout* rowLayout(QWidget* row, int top, int bottom)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, top, 12, bottom);
    layout->setSpacing(8);
    return layout;
}

// Starts hidden; refresh() shows it while there is a failure and puts the failure's text in the
// tooltip.
QPushButton* failureButton(const QString& title, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("⚠ ") + title, parent);
    button->setObjectName(name);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #ff9500; }"));
    button->hide();
    return button;
}

} // namespace

SlideAreaHeader::SlideAreaHeader(SlideGridController& grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("slideAreaHeader"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* titleRow = new QWidget(this);
    titleRow->setObjectName(QStringLiteral("titleRow"));
    QHBoxLayout* title = rowLayout(titleRow, 8, 0);
    m_title = new QLabel(titleRow);
    m_title->setObjectName(QStringLiteral("songTitle"));
    QFont headline = m_title->font();
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    title->addWidget(m_title);
    m_count = new QLabel(titleRow);
    m_count->setObjectName(QStringLiteral("slideCount"));
    title->addWidget(m_count);

    // Wraps the count, the move menu and the delete button in one widget, so that refresh() shows
    // or hides them together.
    m_selectionStrip = new QWidget(titleRow);
    m_selectionStrip->setObjectName(QStringLiteral("selectionStrip"));
    auto* strip = new QHBoxLayout(m_selectionStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(8);
    m_selectionCount = new QLabel(m_selectionStrip);
    m_selectionCount->setObjectName(QStringLiteral("selectionCount"));
    strip->addWidget(m_selectionCount);
    // The button starts as a child of the header and is moved into the strip, so that it hides
    // with it.
    QToolButton* move = menuButton(QStringLiteral("moveToGroupMenu"), m_moveMenu);
    move->setParent(m_selectionStrip);
    move->setText(QStringLiteral("그룹으로 이동"));
    // Filled each time it is about to open, so no signal has to keep its entries in step with the
    // song. The other menus here work the same way.
    connect(m_moveMenu, &QMenu::aboutToShow, this, [this] { m_grid.fillMoveToGroupMenu(*m_moveMenu); });
    strip->addWidget(move);
    auto* remove = new QPushButton(QStringLiteral("삭제"), m_selectionStrip);
    remove->setObjectName(QStringLiteral("deleteSelectionButton"));
    connect(remove, &QPushButton::clicked, this, [this] { m_grid.deleteSelectedSlides(); });
    strip->addWidget(remove);
    title->addWidget(m_selectionStrip);

    m_progress = new QLabel(titleRow);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    title->addWidget(m_progress);
    m_deleteFailure = failureButton(QStringLiteral("삭제 실패"), QStringLiteral("deleteFailureButton"), titleRow);
    // A click only acknowledges the failure, whereas the save button next to it tries the save
    // again. Neither hides itself; that is left to refresh().
    connect(m_deleteFailure, &QPushButton::clicked, this, [this] { m_grid.live().clearDeleteFailure(); });
    title->addWidget(m_deleteFailure);
    m_saveFailure =
        failureButton(QStringLiteral("저장 실패 · 다시 시도"), QStringLiteral("saveFailureButton"), titleRow);
    connect(m_saveFailure, &QPushButton::clicked, this, [this] { m_grid.live().saveSong(); });
    title->addWidget(m_saveFailure);
    title->addStretch(1);
    stack->addWidget(titleRow);

    auto* toolRow = new QWidget(this);
    toolRow->setObjectName(QStringLiteral("toolRow"));
    QHBoxLayout* tools = rowLayout(toolRow, 4, 8);
    m_undo = new QToolButton(toolRow);
    m_undo->setObjectName(QStringLiteral("undoButton"));
    m_undo->setText(QStringLiteral("↶"));
    m_undo->setToolTip(QStringLiteral("편집 취소"));
    // Qt does not fire the shortcut of a disabled button. refresh() disables undo and redo during
    // an inline edit, so the keys then do not reach the song's history.
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undo, &QToolButton::clicked, this, [this] { m_grid.applyUndoStep(SlideGridController::UndoStep::undo); });
    tools->addWidget(m_undo);
    m_redo = new QToolButton(toolRow);
    m_redo->setObjectName(QStringLiteral("redoButton"));
    m_redo->setText(QStringLiteral("↷"));
    m_redo->setToolTip(QStringLiteral("다시 실행"));
    m_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(m_redo, &QToolButton::clicked, this, [this] { m_grid.applyUndoStep(SlideGridController::UndoStep::redo); });
    tools->addWidget(m_redo);
    m_groupStart = menuButton(QStringLiteral("groupStartMenu"), m_groupStartMenu);
    m_groupStart->setText(QStringLiteral("그룹 추가"));
    connect(m_groupStartMenu, &QMenu::aboutToShow, this, [this] { m_grid.fillGroupStartMenu(*m_groupStartMenu); });
    tools->addWidget(m_groupStart);
    m_editSlide = new QPushButton(QStringLiteral("슬라이드 편집"), toolRow);
    m_editSlide->setObjectName(QStringLiteral("editSlideButton"));
    connect(m_editSlide, &QPushButton::clicked, this, [this] { m_grid.editCurrentSlide(); });
    tools->addWidget(m_editSlide);
    m_arrangement = menuButton(QStringLiteral("arrangementMenu"), m_arrangementMenu);
    connect(m_arrangementMenu, &QMenu::aboutToShow, this, [this] { m_grid.fillArrangementMenu(*m_arrangementMenu); });
    tools->addWidget(m_arrangement);
    m_slideSize = menuButton(QStringLiteral("slideSizeMenu"), m_slideSizeMenu);
    connect(m_slideSizeMenu, &QMenu::aboutToShow, this, [this] { m_grid.fillSlideSizeMenu(*m_slideSizeMenu); });
    tools->addWidget(m_slideSize);

    auto* size = new QWidget(toolRow);
    size->setObjectName(QStringLiteral("gridSizeControl"));
    size->setToolTip(QStringLiteral("슬라이드 크기"));
    auto* sizeRow = new QHBoxLayout(size);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(4);
    sizeRow->addWidget(new QLabel(QStringLiteral("▦"), size));
    m_cellWidth = new QSlider(Qt::Horizontal, size);
    m_cellWidth->setObjectName(QStringLiteral("cellWidthSlider"));
    // Set before valueChanged is connected: raising the minimum above the slider's initial 0
    // changes its value, and that would otherwise overwrite the controller's cell width.
    m_cellWidth->setRange(int(minimumCellWidth), int(maximumCellWidth));
    m_cellWidth->setFixedWidth(90);
    connect(m_cellWidth, &QSlider::valueChanged, this, [this](int value) { m_grid.setCellWidth(value); });
    sizeRow->addWidget(m_cellWidth);
    sizeRow->addWidget(new QLabel(QStringLiteral("▭"), size));
    tools->addWidget(size);
    const auto key = [this](const QKeySequence& sequence, CellWidthKey step) {
        auto* shortcut = new QShortcut(sequence, this);
        // Works wherever the focus is within the window, not just inside the header.
        shortcut->setContext(Qt::WindowShortcut);
        // `step` is captured by value because the shortcut fires long after this helper has
        // returned.
        connect(shortcut, &QShortcut::activated, this, [this, step] { m_grid.adjustCellWidth(step); });
    };
    // Ctrl++ as well as Ctrl+=: on most layouts + is = with Shift.
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), CellWidthKey::larger);
    key(QKeySequence(Qt::CTRL | Qt::Key_Plus), CellWidthKey::larger);
    key(QKeySequence(Qt::CTRL | Qt::Key_Minus), CellWidthKey::smaller);
    key(QKeySequence(Qt::CTRL | Qt::Key_0), CellWidthKey::reset);

    m_template = menuButton(QStringLiteral("templateMenu"), m_templateMenu);
    connect(m_templateMenu, &QMenu::aboutToShow, this, [this] { m_grid.fillTemplateMenu(*m_templateMenu); });
    tools->addWidget(m_template);
    tools->addStretch(1);
    stack->addWidget(toolRow);

    for (QToolButton* button : {m_groupStart, m_arrangement, m_slideSize, m_template})
        button->setParent(toolRow);
    LiveController& live = m_grid.live();
    // One loop can hold these because the pointers in the list all have the same type; a signal
    // with another signature needs its own connect.
    for (auto signal : {&LiveController::openSongChanged, &LiveController::stagingChanged,
                        &LiveController::onAirChanged, &LiveController::templateChanged})
        connect(&live, signal, this, &SlideAreaHeader::refresh);
    connect(&live, &LiveController::editingChanged, this, &SlideAreaHeader::refresh);
    connect(&live, &LiveController::runningOrderChanged, this, &SlideAreaHeader::refresh);
    connect(&m_grid.selection(), &SlideSelection::indicesChanged, this, &SlideAreaHeader::refresh);
    connect(&m_grid, &SlideGridController::inlineEditChanged, this, &SlideAreaHeader::refresh);
    connect(&m_grid, &SlideGridController::layoutChanged, this, &SlideAreaHeader::refresh);
    // Comes last because refresh() touches nearly every widget made above and expects them all to
    // exist.
    refresh();
}

// Hands back two things: the button, and through `menu` the menu it opens, which the button owns.
// The member passed in is null until this returns, so connect to the menu only afterwards.
// InstantPopup opens the menu on the press, without a clicked signal.
QToolButton* SlideAreaHeader::menuButton(const QString& objectName, QMenu*& menu)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    menu = new QMenu(button);
    button->setMenu(menu);
    return button;
}

// Kept in a member because refresh() sets the label again on each signal; nullopt hides it.
void SlideAreaHeader::setImportProgress(const std::optional<QString>& text)
{
    m_importProgress = text;
    refresh();
}

// Safe to repeat in any order of signals, since it derives everything from the current state and
// only writes to widgets. With no song open the title and the button texts fall back to fixed
// words.
void SlideAreaHeader::refresh()
{
    LiveController& live = m_grid.live();
    const LibraryItemPtr item = live.openItem();
    const int slides = int(live.openSlides().size());
    m_title->setText(item ? item->info.title : QStringLiteral("곡 없음"));
    m_count->setText(slideCountText(slides));
    m_count->setVisible(slides > 0);
    const int selected = int(m_grid.selection().indices().size());
    m_selectionCount->setText(selectionText(selected));
    // The strip is for acting on several slides: one selected slide leaves it hidden, two show it.
    m_selectionStrip->setVisible(selected >= 2);
    m_progress->setText(m_importProgress.value_or(QString()));
    m_progress->setVisible(m_importProgress.has_value());
    m_deleteFailure->setToolTip(live.deleteFailure().value_or(QString()));
    m_deleteFailure->setVisible(live.deleteFailure().has_value());
    m_saveFailure->setToolTip(live.saveFailure().value_or(QString()));
    m_saveFailure->setVisible(live.saveFailure().has_value());

    // While a slide's text is edited in the grid, undo and redo of the song are held back even if
    // there are steps to take.
    const bool editingInline = m_grid.inlineEdit().index.has_value();
    m_undo->setEnabled(live.canUndo() && !editingInline);
    m_redo->setEnabled(live.canRedo() && !editingInline);
    const bool runningOrder = showsRunningOrderGrid(m_grid.gridInputs());
    // Three cases: with slides the button is shown and usable; in a running order without open
    // slides it is shown but disabled, and the tooltip says why; with neither it is hidden.
    m_groupStart->setVisible(slides > 0 || runningOrder);
    m_groupStart->setEnabled(slides > 0);
    m_groupStart->setToolTip(slides > 0
                                 ? QStringLiteral("고른 슬라이드부터 그룹이 시작합니다")
                                 : QStringLiteral("그룹은 곡 하나에 속합니다. 슬라이드를 눌러 곡을 먼저 여세요"));
    m_editSlide->setVisible(slides > 0);

    const SongPtr song = live.openDocument();
    // Hidden unless the open song has an arrangement worth choosing; the text below names the
    // applied one, or the general word when none is applied.
    m_arrangement->setVisible(song && !song->meaningfulArrangements().isEmpty());
    const std::optional<SongArrangement>& applied = live.arrangement();
    m_arrangement->setText(applied ? applied->name : QStringLiteral("순서"));
    const std::optional<QSize> size = live.openSongSize();
    m_slideSize->setText(size ? SlideResolution{size->width(), size->height()}.label() : QStringLiteral("해상도"));
    m_slideSize->setEnabled(song != nullptr);
    // The template store is optional. Without it, or with no active template, the button names the
    // original style.
    const std::optional<TextTemplate> active =
        m_grid.stores().templates ? m_grid.stores().templates->active() : std::nullopt;
    m_template->setText(active ? active->name : QStringLiteral("원본 스타일"));
    // Blocks valueChanged until the method ends. Otherwise showing the width would send it back to
    // the controller, cut to a whole number: 180.5 would return as 180.
    const QSignalBlocker quiet(m_cellWidth);
    m_cellWidth->setValue(int(m_grid.cellWidth()));
}

} // namespace vesperon

#include "moc_SlideAreaHeader.cpp"

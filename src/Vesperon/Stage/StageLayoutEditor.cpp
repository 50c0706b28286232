/*
 * Builds the controls for choosing and editing stage layouts and keeps them in step with the
 * store, the draft and the live controller. User actions go through the draft or straight to the
 * store, and refresh then rebuilds what is visible from their current state, so no control holds
 * state of its own. Edits that must reach an open stage display follow a fixed order: update the
 * store, refresh, then handOver, which reads the layout back from the store. During a drag only
 * the draft changes, until the grid reports the commit.
 */
#include "StageLayoutEditor.h"

#include "StageGridView.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Stage/StageLayoutStore.h>
#include <Vesperon/Settings/SettingsForm.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

namespace {

// The colour is set in the label's own palette, so other captions keep theirs. Wrapping is off
// because these labels share a single row with other controls.
QLabel* tinted(const QString& text, const QColor& colour)
{
    QLabel* label = SettingsForm::caption(text);
    label->setWordWrap(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

StageLayoutEditor::StageLayoutEditor(StageLayoutStore& store, LiveController& live, QWidget* parent)
    : QWidget(parent), m_store(store), m_live(live)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_picker = new QComboBox;
    m_picker->setObjectName(QStringLiteral("stageLayoutPicker"));
    m_picker->setAccessibleName(QStringLiteral("레이아웃"));
    m_picker->setMaximumWidth(220);
    top->addWidget(m_picker);

    m_layoutMenu = new QToolButton;
    m_layoutMenu->setObjectName(QStringLiteral("stageLayoutMenu"));
    m_layoutMenu->setIcon(
        QIcon::fromTheme(QStringLiteral("view-more-horizontal"), QIcon::fromTheme(QStringLiteral("view-more"))));
    // Icon themes are not present on every platform; without an icon the button would be blank, so
    // it shows an ellipsis instead.
    if (m_layoutMenu->icon().isNull())
        m_layoutMenu->setText(QStringLiteral("…"));
    m_layoutMenu->setAutoRaise(true);
    m_layoutMenu->setFixedWidth(30);
    m_layoutMenu->setPopupMode(QToolButton::InstantPopup);
    auto* layoutMenu = new QMenu(m_layoutMenu);
    layoutMenu->addAction(QStringLiteral("복제…"), this, &StageLayoutEditor::duplicateSelected);
    // The action is kept because refresh enables or disables it with the number of layouts.
    m_deleteAction = layoutMenu->addAction(QStringLiteral("삭제"), this, &StageLayoutEditor::deleteSelected);
    layoutMenu->addSeparator();
    layoutMenu->addAction(QStringLiteral("기본 프리셋으로 되돌리기"), this, &StageLayoutEditor::resetToPresets);
    m_layoutMenu->setMenu(layoutMenu);
    top->addWidget(m_layoutMenu);
    top->addStretch(1);

    m_addMenu = new QToolButton;
    m_addMenu->setObjectName(QStringLiteral("stageAddWidget"));
    m_addMenu->setText(QStringLiteral("위젯 추가"));
    m_addMenu->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    m_addMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addMenu->setPopupMode(QToolButton::InstantPopup);
    m_addMenu->setFixedWidth(130);
    auto* addMenu = new QMenu(m_addMenu);
    // Each action captures its own kind by value, as the loop variable is gone by the time the
    // menu is used.
    for (const StageLayout::Kind kind : StageLayoutKinds::choosable())
        addMenu->addAction(StageLayoutKinds::label(kind), this, [this, kind] { addWidget(kind); });
    m_addMenu->setMenu(addMenu);
    top->addWidget(m_addMenu);
    column->addLayout(top);

    m_grid = new StageGridView;
    column->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    m_widgetTitle = new QLabel;
    QFont titleFont = m_widgetTitle->font();
    titleFont.setWeight(QFont::Medium);
    m_widgetTitle->setFont(titleFont);
    bottom->addWidget(m_widgetTitle);
    m_widgetSize = SettingsForm::caption(QString());
    m_widgetSize->setWordWrap(false);
    bottom->addWidget(m_widgetSize);
    m_removeButton = new QPushButton(QStringLiteral("제거"));
    m_removeButton->setObjectName(QStringLiteral("stageRemoveWidget"));
    bottom->addWidget(m_removeButton);
    m_hint = SettingsForm::caption(QStringLiteral("위젯을 끌어 옮기고, 오른쪽 아래 모서리로 크기를 조절합니다"));
    m_hint->setWordWrap(false);
    bottom->addWidget(m_hint);
    auto* overlapGroup = new QHBoxLayout;
    overlapGroup->setSpacing(6);
    m_overlap = tinted(QString(), Qt::red);
    m_overlap->setObjectName(QStringLiteral("stageOverlap"));
    overlapGroup->addWidget(m_overlap);
    m_tidyButton = new QPushButton(QStringLiteral("정리"));
    m_tidyButton->setObjectName(QStringLiteral("stageTidy"));
    m_tidyButton->setFlat(true);
    m_tidyButton->setFont(SettingsForm::captionFont(m_tidyButton->font()));
    m_tidyButton->setCursor(Qt::PointingHandCursor);
    overlapGroup->addWidget(m_tidyButton);
    bottom->addLayout(overlapGroup);
    bottom->addStretch(1);
    m_onAir = tinted(QStringLiteral("스테이지 송출 중"), QColor(52, 199, 89));
    m_onAir->setObjectName(QStringLiteral("stageOnAir"));
    bottom->addWidget(m_onAir);
    column->addLayout(bottom);

    // activated fires only when the user picks an entry. currentIndexChanged would also fire while
    // refresh clears and refills the box, and would write those passing selections back to the
    // store.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { m_store.setSelectedID(m_picker->itemData(index).toUuid()); });
    connect(m_removeButton, &QPushButton::clicked, this, &StageLayoutEditor::removeSelectedWidget);
    connect(m_tidyButton, &QPushButton::clicked, this, &StageLayoutEditor::tidy);

    // A tile reports its selection again with each step of a drag, so a repeat returns early and
    // spares a full refresh.
    m_grid->onSelect = [this](const QUuid& widget) {
        if (m_editing.selectedWidget == widget)
            return;
        m_editing.selectedWidget = widget;
        refresh();
    };
    // The changed frame goes into the draft only; the refresh shows it through shown() while the
    // store still has the old one.
    m_grid->onChange = [this](const QUuid& widget, const StageLayout::GridFrame& frame) {
        m_editing.change(m_store.selected(), widget, frame);
        refresh();
    };
    m_grid->onCommit = [this] { commit(); };
    m_grid->onTapOutside = [this] {
        m_editing.selectedWidget.reset();
        refresh();
    };

    // The lambda owns this copy and updates it, hence mutable. It holds the last id seen, so a
    // signal that arrives with the same id refreshes the view but leaves the draft alone.
    std::optional<QUuid> chosen = m_store.selectedID();
    connect(&m_store, &StageLayoutStore::selectionChanged, this, [this, chosen]() mutable {
        // Whatever changed the main choice, nothing of the old layout is kept.
        if (m_store.selectedID() != chosen) {
            chosen = m_store.selectedID();
            m_editing.selectionChanged();
        }
        refresh();
    });
    connect(&m_store, &StageLayoutStore::layoutsChanged, this, &StageLayoutEditor::refresh);
    connect(&m_live, &LiveController::rolesChanged, this, &StageLayoutEditor::refresh);
    refresh();
}

// Combines the stored layout with the draft, so a drag in progress is visible before anything is
// written.
StageLayout StageLayoutEditor::shown() const
{
    return m_editing.shown(m_store.selected());
}

// Can be called at any time and as often as needed: it reads the store, the draft and the live
// controller afresh and changes none of them.
void StageLayoutEditor::refresh()
{
    m_picker->clear();
    for (const StageLayout& layout : m_store.layouts())
        m_picker->addItem(layout.name, layout.id);
    const std::optional<QUuid>& chosen = m_store.selectedID();
    // Index -1 shows no entry; findData returns it as well when the chosen id is not among the
    // layouts.
    m_picker->setCurrentIndex(chosen ? m_picker->findData(*chosen) : -1);
    // With a single layout left the action is disabled, so the menu cannot remove the last one.
    m_deleteAction->setEnabled(m_store.layouts().size() >= 2);

    // One copy serves the grid, the selection and the overlap count, so all three describe the
    // same state.
    const StageLayout layout = shown();
    m_grid->showLayout(layout, m_editing.selectedWidget);

    const std::optional<StageLayout::Widget> selected = m_editing.selectedIn(layout);
    m_widgetTitle->setVisible(selected.has_value());
    m_widgetSize->setVisible(selected.has_value());
    m_removeButton->setVisible(selected.has_value());
    // The hint takes the place of the title, size and remove button, so the row shows either the
    // hint or the selected widget.
    m_hint->setVisible(!selected);
    if (selected) {
        m_widgetTitle->setText(StageLayoutKinds::label(selected->kind()));
        m_widgetSize->setText(QStringLiteral("%1×%2 칸").arg(selected->frame.width).arg(selected->frame.height));
    }
    // Counts the widgets in the same set that gives tiles their red border, not the pairs that
    // collide.
    const qsizetype overlapping = layout.overlapping().size();
    m_overlap->setText(QStringLiteral("%1개 겹침").arg(overlapping));
    m_overlap->setVisible(overlapping > 0);
    m_tidyButton->setVisible(overlapping > 0);
    m_onAir->setVisible(m_live.stageScreenID().has_value());
}

// Sends the store's layout and not the draft's, so callers must update the store first or the
// stage display would get the old state.
void StageLayoutEditor::handOver()
{
    m_live.setStageLayout(m_store.selected());
}

void StageLayoutEditor::commit()
{
    // An empty result means the draft has nothing to write, and then neither the store nor the
    // stage display is touched.
    const std::optional<StageLayout> edited = m_editing.commit();
    if (!edited)
        return;
    m_store.update(*edited);
    refresh();
    handOver();
}

void StageLayoutEditor::duplicateSelected()
{
    // The dialog opens without blocking, so the action can be triggered again while it is up; a
    // second request is dropped.
    if (m_duplicateDialog)
        return;
    auto* dialog = new QInputDialog(this);
    m_duplicateDialog = dialog;
    dialog->setWindowTitle(QStringLiteral("레이아웃 복제"));
    dialog->setLabelText(QStringLiteral("이름"));
    dialog->setTextValue(m_store.selected().name + QStringLiteral(" 사본"));
    dialog->setOkButtonText(QStringLiteral("만들기"));
    dialog->setCancelButtonText(QStringLiteral("취소"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Emitted only when the dialog is accepted, so cancelling creates nothing. Selecting the copy
    // makes it the layout the picker and the grid show.
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& name) {
        const StageLayout copy = m_store.duplicate(m_store.selected(), name);
        m_store.setSelectedID(copy.id);
    });
    // The dialog deletes itself after closing, accepted or not. Without this reset the raw pointer
    // would dangle, and the check at the top would refuse every later duplicate.
    connect(dialog, &QDialog::finished, this, [this] { m_duplicateDialog = nullptr; });
    dialog->open();
}

// Does nothing when no layout is selected. There is no direct refresh here: the view follows
// through the store's signals.
void StageLayoutEditor::deleteSelected()
{
    if (const std::optional<QUuid> chosen = m_store.selectedID())
        m_store.remove(*chosen);
}

void StageLayoutEditor::resetToPresets()
{
    m_store.resetToPresets();
}

void StageLayoutEditor::addWidget(StageLayout::Kind kind)
{
    // The draft returns the complete layout with the new widget in it, and that is written at
    // once, without waiting for a commit as a drag does.
    const StageLayout edited = m_editing.add(m_store.selected(), kind);
    m_store.update(edited);
    refresh();
    handOver();
}

void StageLayoutEditor::removeSelectedWidget()
{
    // Empty when there is no selected widget to remove, in which case nothing is written or handed
    // over.
    const std::optional<StageLayout> edited = m_editing.removeSelected(m_store.selected());
    if (!edited)
        return;
    m_store.update(*edited);
    refresh();
    // The stage display must not keep showing a widget the operator removed.
    handOver();
}

void StageLayoutEditor::tidy()
{
    m_store.update(m_editing.tidied(m_store.selected()));
    refresh();
    handOver();
}

} // namespace vesperon

#include "moc_StageLayoutEditor.cpp"

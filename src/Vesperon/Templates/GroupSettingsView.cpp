/*
 * Shows the group kinds held by a GroupPresetStore as editable rows and turns clicks, drags and
 * submitted names into store edits. The store owns the kinds; the view adds the unsubmitted drafts
 * and the last refusal, and rebuild() recreates the rows from both. A row knows its kind by name
 * and looks up the index when it acts, because positions can shift after the row was built.
 * Renames, removals and additions run through attempt(), which puts a refusal in the footer; the
 * callers clear an older refusal once their edit has succeeded.
 */
#include "GroupSettingsView.h"

#include <Vesperon/Settings/SettingsForm.h>
#include <Vesperon/SlideGrid/GroupColorPicker.h>
#include <Vesperon/Widgets/Hairline.h>

#include <ServiceKit/Templates/GroupPresetStore.h>
#include <ServiceKit/Templates/GroupKindRules.h>

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

namespace {

// The kind's colour as an 18-point rounded square, outlined when it would not stand out.
class Swatch : public QToolButton {
public:
    Swatch(const RVColor& color, QWidget* parent) : QToolButton(parent), m_color(color)
    {
        setObjectName(QStringLiteral("groupSwatch"));
        setFixedSize(18, 18);
        setAutoRaise(true);
        setToolTip(QStringLiteral("색 바꾸기"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, m_color.qColor());
        const double outline = GroupKindRules::outlineOpacity(m_color);
        if (outline > 0) {
            QColor line = palette().color(QPalette::PlaceholderText);
            line.setAlphaF(outline);
            painter.setPen(QPen(line, 1));
            // The half-point inset keeps the 1-point stroke inside the widget: on 18 points the
            // line runs from 0.5 to 17.5 and covers 0 to 18. The radius shrinks by the same half,
            // from 4 to 3.5, so the outline follows the corners of the fill.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
        }
    }

private:
    RVColor m_color;
};

} // namespace

GroupSettingsView::GroupSettingsView(GroupPresetStore& groups, QWidget* parent) : QWidget(parent), m_groups(groups)
{
    setObjectName(QStringLiteral("groupSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("groupKinds"));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(m_list, 1);
    column->addWidget(new Hairline());

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 10, 10, 10);
    footer->setSpacing(10);
    m_footerText = SettingsForm::caption(hint());
    m_footerText->setObjectName(QStringLiteral("groupFooter"));
    m_footerText->setWordWrap(true);
    // Room for two lines of text: with a line spacing of 16 the limit is 34. A longer message is
    // cut off there instead of taking height from the list.
    m_footerText->setMaximumHeight(2 * m_footerText->fontMetrics().lineSpacing() + 2);
    footer->addWidget(m_footerText, 1);
    m_reset = SettingsForm::smallButton(QStringLiteral("기본값으로"), QStringLiteral("groupReset"));
    m_add = SettingsForm::smallButton(QStringLiteral("그룹 종류 추가"), QStringLiteral("groupAdd"));
    m_add->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    footer->addWidget(m_reset);
    footer->addWidget(m_add);
    column->addLayout(footer);

    connect(m_reset, &QPushButton::clicked, this, &GroupSettingsView::resetToStandard);
    connect(m_add, &QPushButton::clicked, this, &GroupSettingsView::addKind);
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int end, const QModelIndex&, int row) {
                QList<int> moved;
                for (int i = start; i <= end; ++i)
                    moved << i;
                // Qt gives the target as a position from before the move: dragging the first of
                // three rows to the end passes moved = {0} and row = 3, not 2.
                m_groups.move(moved, row);
                // The list has moved its rows itself; it is rebuilt from the store all the same.
                QMetaObject::invokeMethod(this, &GroupSettingsView::rebuild, Qt::QueuedConnection);
            });
    connect(&m_groups, &GroupPresetStore::presetsChanged, this, &GroupSettingsView::rebuild);
    // Comes last because it ends in refreshFooter(), which needs the footer label and the reset
    // button.
    rebuild();
}

QString GroupSettingsView::hint()
{
    return QStringLiteral("드래그로 순서를 바꿉니다. 곡에 이미 들어간 그룹은 바뀌지 않습니다.");
}

GroupColorPicker* GroupSettingsView::colorPicker() const
{
    return m_picker.data();
}

// Finds the first preset with exactly this name, case included, or -1. Callers must handle -1,
// since a row or an open picker can outlast the name it was made for.
int GroupSettingsView::indexOf(const QString& name) const
{
    const QList<GroupPreset>& presets = m_groups.presets();
    for (int i = 0; i < presets.size(); ++i)
        if (presets[i].name.compare(name) == 0)
            return i;
    return -1;
}

void GroupSettingsView::rebuild()
{
    // A row may be rebuilt from inside its own field's signal: its widgets
    // leave the tab now and are deleted once that signal has returned.
    for (int i = 0; i < m_list->count(); ++i) {
        if (QWidget* row = m_list->itemWidget(m_list->item(i))) {
            m_list->removeItemWidget(m_list->item(i));
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
    }
    m_list->clear();
    const bool canDelete = m_groups.presets().size() >= 2;
    for (const GroupPreset& preset : m_groups.presets()) {
        // A copy, because the handlers below still need the name after this loop and after later
        // changes to the store's list.
        const QString name = preset.name;
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 2, 6, 2);
        layout->setSpacing(10);
        auto* swatch = new Swatch(preset.color, row);
        connect(swatch, &QToolButton::clicked, this, [this, name, swatch] { openColors(name, swatch); });
        // A draft wins over the stored name, so a rebuild caused by another row's edit doesn't
        // lose what was typed here.
        auto* field = new QLineEdit(m_drafts.value(name, name), row);
        field->setObjectName(QStringLiteral("groupName"));
        field->setPlaceholderText(QStringLiteral("이름"));
        field->setFrame(false);
        connect(field, &QLineEdit::textEdited, this,
                [this, name](const QString& text) { m_drafts.insert(name, text); });
        connect(field, &QLineEdit::returnPressed, this, [this, name] { submitName(name); });
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("groupDelete"));
        remove->setAutoRaise(true);
        remove->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
        if (remove->icon().isNull())
            remove->setText(QStringLiteral("×"));
        remove->setToolTip(QStringLiteral("이 그룹 종류 지우기"));
        remove->setEnabled(canDelete);
        connect(remove, &QToolButton::clicked, this, [this, name] { removeKind(name); });
        layout->addWidget(swatch);
        layout->addWidget(field, 1);
        layout->addWidget(remove);
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, name);
        // The item itself has no text to take a height from, so it gets the height of the row
        // widget laid over it.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    refreshFooter();
}

void GroupSettingsView::refreshFooter()
{
    m_footerText->setText(m_problem.value_or(hint()));
    SettingsForm::setTone(m_footerText, m_problem ? SettingsForm::Tone::warning : SettingsForm::Tone::secondary);
    m_reset->setEnabled(m_groups.presets() != GroupPreset::standard());
}

// Catches EditError and nothing else; other exceptions pass through. A success leaves m_problem as
// it was, so the caller has to reset it and refresh the footer.
bool GroupSettingsView::attempt(const std::function<void()>& edit)
{
    try {
        edit();
    } catch (const GroupPresetStore::EditError& error) {
        m_problem = error.description();
        refreshFooter();
        return false;
    }
    return true;
}

// Return in an untouched field does nothing, since a draft exists only after typing. With "Intro"
// typed over "Verse", the draft is stored under "Verse", the index is looked up by "Verse" and the
// store is given "Intro". A refused name keeps its draft, so the text stays in the field to be
// corrected.
void GroupSettingsView::submitName(const QString& name)
{
    const auto draft = m_drafts.constFind(name);
    if (draft == m_drafts.constEnd())
        return;
    const int index = indexOf(name);
    if (index < 0)
        return;
    const QString typed = *draft;
    if (!attempt([&] { m_groups.rename(index, typed); }))
        return;
    m_drafts.remove(name);
    m_problem.reset();
    // Needed even if the store's signal has already rebuilt the rows during the edit: m_problem
    // was still set then, so the footer would keep showing the old refusal.
    rebuild();
}

void GroupSettingsView::openColors(const QString& name, QWidget* swatch)
{
    const int index = indexOf(name);
    if (index < 0)
        return;
    m_coloring = name;
    auto* picker = new GroupColorPicker(m_groups.presets()[index].color, 7, this);
    m_picker = picker;
    picker->onPick = [this, name, picker](const RVColor& color) {
        // Looked up again because the kinds may have been moved, renamed or removed while the
        // picker was open. If the name is gone, the colour is dropped and the picker still closes.
        const int at = indexOf(name);
        if (at >= 0)
            m_groups.recolor(at, color);
        m_coloring.reset();
        picker->close();
    };
    connect(picker, &QObject::destroyed, this, [this] { m_coloring.reset(); });
    picker->popUpBelow(swatch);
}

void GroupSettingsView::removeKind(const QString& name)
{
    const int index = indexOf(name);
    if (index < 0)
        return;
    if (!attempt([&] { m_groups.remove(index); }))
        return;
    // Dropped only after the removal went through; otherwise a later kind of the same name would
    // start with this leftover text.
    m_drafts.remove(name);
    m_problem.reset();
    rebuild();
}

void GroupSettingsView::addKind()
{
    const QList<GroupPreset>& presets = m_groups.presets();
    const QString name = GroupKindRules::newName(presets);
    const RVColor color = GroupKindRules::newColor(presets);
    if (!attempt([&] { m_groups.add(name, color); }))
        return;
    m_problem.reset();
    // This updates only the footer and the reset button. The new row comes from the presetsChanged
    // connection, which runs rebuild().
    refreshFooter();
}

void GroupSettingsView::resetToStandard()
{
    m_groups.setPresets(GroupPreset::standard());
    m_groups.save();
    // Drafts go too, even those for names that are also in the standard set; rebuild() would
    // otherwise put the typed text back over the restored names.
    m_drafts.clear();
    m_problem.reset();
    rebuild();
}

} // namespace vesperon

#include "moc_GroupSettingsView.cpp"

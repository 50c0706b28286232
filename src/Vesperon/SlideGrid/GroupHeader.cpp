/*
 * Shows one group as a row and turns clicks, typing and menu choices into callbacks. setGroup()
 * supplies the group, refresh() copies its name and colour into the widgets, and after a callback
 * refresh() runs again to pick up what the callback changed. Label and edit field take turns in
 * the same place, governed by m_renaming, which also makes sure that a rename ends only once,
 * whether by Return, Escape or loss of focus.
 */
#include "GroupHeader.h"

#include "GroupColorPicker.h"

#include <ServiceKit/SlideGrid/GroupStyle.h>
#include <SongKit/Model/SlideGroup.h>
#include <Vesperon/Widgets/AppKitMenu.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace vesperon {

namespace {

QIcon swatchIcon(const RVColor& color, const QPalette& palette)
{
    QPixmap pixmap(14, 14);
    // A new pixmap's contents are undefined, so the corners outside the rounded square must be
    // cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const GroupStyle::Colors style = GroupStyle::colors(color, palette);
    painter.setBrush(style.fill);
    QColor border = palette.color(QPalette::Mid);
    border.setAlphaF(0.5f);
    painter.setPen(GroupStyle::needsSwatchBorder(style) ? QPen(border, 1) : Qt::NoPen);
    // The half-pixel offset puts the 1-pixel border exactly on the outermost pixels: it covers 0
    // to 1 and 13 to 14 of the 14-pixel icon.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    return QIcon(pixmap);
}

} // namespace

GroupHeader::GroupHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupHeader"));
    setFixedHeight(rowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    m_swatch = new QToolButton(this);
    m_swatch->setObjectName(QStringLiteral("groupSwatch"));
    m_swatch->setAutoRaise(true);
    m_swatch->setFixedSize(14, 14);
    m_swatch->setIconSize(QSize(14, 14));
    m_swatch->setToolTip(QStringLiteral("그룹 색 바꾸기"));
    connect(m_swatch, &QToolButton::clicked, this, [this] { openColorPicker(); });
    row->addWidget(m_swatch);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("groupName"));
    QFont bold = m_name->font();
    bold.setWeight(QFont::DemiBold);
    m_name->setFont(bold);
    row->addWidget(m_name);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("groupNameField"));
    m_field->setPlaceholderText(QStringLiteral("그룹 이름"));
    m_field->setFixedWidth(150);
    m_field->hide();
    // eventFilter() sees Escape and the loss of focus here before the field does.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &GroupHeader::commitRename);
    row->addWidget(m_field);
    row->addStretch(1);
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("groupMenuButton"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setText(QStringLiteral("⋯"));
    m_menuButton->setFixedSize(16, 16);
    connect(m_menuButton, &QToolButton::clicked, this, [this] {
        // Built anew on each click so that its texts and enabled states are current; it deletes
        // itself on closing.
        QMenu* menu = buildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(QCursor::pos());
    });
    row->addWidget(m_menuButton);
}

// The pointer alone does not show a change, because the same group object can get a new name or
// colour; hence the comparison with what was last drawn.
void GroupHeader::setGroup(const SlideGroupPtr& group)
{
    // Called on every redraw of the grid: the swatch is drawn again only when it changed.
    if (group == m_group && group && group->name == m_shownName && group->color == m_shownColor)
        return;
    m_group = group;
    refresh();
}

void GroupHeader::refresh()
{
    if (!m_group)
        return;
    const GroupStyle::Colors style = GroupStyle::colors(m_group->color, palette());
    // An unnamed group without a colour shows nothing in the swatch's place.
    m_swatch->setVisible(!(m_group->name.isEmpty() && style.isClear));
    m_swatch->setIcon(swatchIcon(m_group->color, palette()));
    m_name->setText(m_group->name);
    m_shownName = m_group->name;
    m_shownColor = m_group->color;
    // A redraw of the grid during a rename must not bring the label back beside the field.
    m_name->setVisible(!m_renaming);
}

// The header becomes the parent of the handle and schedules the previous one for deletion. That
// happens even if the same handle is passed again, so pass a new one or null.
void GroupHeader::setDragHandle(QWidget* handle)
{
    // The handle may be the sender of the drop that made it go.
    if (m_handle) {
        m_handle->hide();
        m_handle->deleteLater();
    }
    m_handle = handle;
    if (handle) {
        handle->setParent(this);
        layout()->addWidget(handle);
    }
}

void GroupHeader::startRenaming()
{
    if (!m_group)
        return;
    m_renaming = true;
    m_field->setText(m_group->name);
    m_name->hide();
    m_field->show();
    m_field->setFocus(Qt::OtherFocusReason);
}

void GroupHeader::endRenaming()
{
    // Cleared before the field is hidden: hiding a focused field sends it a FocusOut, and with the
    // flag still set eventFilter() would commit the text that Escape was meant to drop.
    m_renaming = false;
    m_field->hide();
    m_name->show();
}

// Return and the loss of focus can both arrive for one rename; the flag lets only the first
// through. The draft is passed on as typed, even when empty or unchanged.
void GroupHeader::commitRename()
{
    if (!m_renaming)
        return;
    const QString draft = m_field->text();
    endRenaming();
    if (onRename)
        onRename(draft);
    refresh();
}

void GroupHeader::cancelRename()
{
    if (!m_renaming)
        return;
    endRenaming();
    refresh();
}

// canDelete is asked once, while the menu is built. Without that callback the delete entry is
// disabled.
QMenu* GroupHeader::buildMenu(QWidget* parent)
{
    const bool unnamed = !m_group || m_group->name.isEmpty();
    const std::vector<AppKitMenu::Entry> entries{
        AppKitMenu::Item{unnamed ? QStringLiteral("이름 지정…") : QStringLiteral("이름 바꾸기…"),
                         {},
                         true,
                         false,
                         false,
                         [this] { startRenaming(); }},
        AppKitMenu::Separator{},
        AppKitMenu::Item{QStringLiteral("그룹 삭제 (슬라이드는 앞 그룹으로)"),
                         {},
                         canDelete && canDelete(),
                         true,
                         false,
                         [this] {
                             if (onDelete)
                                 onDelete();
                         }},
    };
    return AppKitMenu::build(entries, parent);
}

GroupColorPicker* GroupHeader::openColorPicker()
{
    // Seven columns; a header without a group starts with the clear colour. The picker is a child
    // of the header and deletes itself on closing.
    auto* picker = new GroupColorPicker(m_group ? m_group->color : RVColor::clear, 7, this);
    picker->onPick = [this](const RVColor& color) {
        if (onPickColor)
            onPickColor(color);
        refresh();
    };
    picker->popUpBelow(m_swatch);
    return picker;
}

void GroupHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_renaming && onSelect)
        onSelect();
    QWidget::mousePressEvent(event);
}

void GroupHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The target reaches 4 pixels above and below the label and 40 to its right, so an unnamed
    // group, whose label has next to no width, can still be hit. Elsewhere the base class treats
    // the double click as another press, which selects the group again.
    if (event->button() == Qt::LeftButton && m_name->geometry().adjusted(0, -4, 40, 4).contains(event->pos()))
        startRenaming();
    else
        QWidget::mouseDoubleClickEvent(event);
}

bool GroupHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelRename();
            // Consumed, so that Escape does not also act on whatever encloses the header.
            return true;
        }
        // Leaving the field keeps what was typed, except for the header's own popups.
        if (event->type() == QEvent::FocusOut && m_renaming &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            commitRename();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesperon

#include "moc_GroupHeader.cpp"

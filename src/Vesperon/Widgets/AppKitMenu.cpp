/*
 * Turns a list of entries into a QMenu and can show it at the pointer. build() maps each entry to
 * a section, an action or a separator, and stores the destructive flag as a property on the
 * action. The style installed on the menu reads that property back at paint time, so colouring
 * needs no link between style and entries.
 */
#include "AppKitMenu.h"

#include <QCursor>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace vesperon::AppKitMenu {
namespace {

const char* const destructiveProperty = "vesperonDestructive";

// Draws the titles of destructive items in red: a menu item's style option
// does not say which action it draws, so the item is found by its place.
class DestructiveItemStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && menu && item) {
            // The centre of the item's rectangle is a point inside it, so the menu can name the
            // action there.
            const QAction* action = menu->actionAt(item->rect.center());
            if (action && action->property(destructiveProperty).toBool()) {
                // The option is const, so a copy is recoloured. Several text roles are set because
                // the base style picks the role by item state.
                QStyleOptionMenuItem red = *item;
                red.palette.setColor(QPalette::Text, Qt::red);
                red.palette.setColor(QPalette::ButtonText, Qt::red);
                red.palette.setColor(QPalette::WindowText, Qt::red);
                red.palette.setColor(QPalette::HighlightedText, Qt::red);
                QProxyStyle::drawControl(element, &red, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

QMenu* build(const std::vector<Entry>& entries, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto* style = new DestructiveItemStyle;
    // setStyle() takes no ownership; as the menu's child the style is deleted with it.
    style->setParent(menu);
    menu->setStyle(style);
    for (const Entry& entry : entries) {
        if (const auto* header = std::get_if<Header>(&entry)) {
            menu->addSection(header->title);
        } else if (const auto* item = std::get_if<Item>(&entry)) {
            QAction* action = menu->addAction(item->image, item->title);
            action->setEnabled(item->isEnabled);
            // Checkable only when checked, so an unchecked item is a plain action.
            action->setCheckable(item->isChecked);
            action->setChecked(item->isChecked);
            action->setProperty(destructiveProperty, item->isDestructive);
            // The handler is copied into the connection, so the entries may be gone by the time an
            // item is chosen.
            QObject::connect(action, &QAction::triggered, menu, [handler = item->action] {
                if (handler)
                    handler();
            });
        } else {
            menu->addSeparator();
        }
    }
    return menu;
}

void popUp(const std::vector<Entry>& entries)
{
    QMenu* menu = build(entries);
    // popup() returns at once, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

} // namespace vesperon::AppKitMenu

#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <variant>
#include <vector>

class QMenu;
class QWidget;

namespace vesperon {

// Pop-up context menus built from a plain list of entries, the same way in
// every window. Main thread.
namespace AppKitMenu {

struct Header {
    QString title;
};

struct Item {
    QString title;
    QIcon image;
    bool isEnabled = true;
    bool isDestructive = false; // drawn in red
    bool isChecked = false;
    std::function<void()> action;
};

struct Separator {};

using Entry = std::variant<Header, Item, Separator>;

// The menu for the entries, each item enabled exactly as its entry says;
// choosing an item runs its action. The caller owns the menu.
QMenu* build(const std::vector<Entry>& entries, QWidget* parent = nullptr);

// Shows the menu at the mouse pointer; an empty list still shows an (empty) menu.
void popUp(const std::vector<Entry>& entries);

} // namespace AppKitMenu
} // namespace vesperon

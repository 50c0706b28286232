#pragma once

#include <QString>
#include <QVariant>

namespace vesperon {

// The program's one user-defaults store (the application's QSettings), for
// every store that keeps a value there. A change is written through at once
// and checked: set() and remove() answer whether the change is on disk, so a
// caller never acts on a choice that a restart would forget. A change that
// could not be stored is taken back, so that this run reads what the next one
// will. Stateless; any thread; blocks on the file system.
namespace Settings {

QVariant value(const QString& key);
bool contains(const QString& key);

// False when the settings file cannot be written; the key then keeps its old value.
[[nodiscard]] bool set(const QString& key, const QVariant& value);
// False when the settings file cannot be written; the key then keeps its old value.
[[nodiscard]] bool remove(const QString& key);

} // namespace Settings
} // namespace vesperon

#pragma once

#include "SettingKey.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

namespace vesperon {

// The program's one user-defaults store (the application's QSettings), for
// every store that keeps a value there. A change is written through at once
// and checked: set() and remove() answer whether the change is on disk, so a
// caller never acts on a choice that a restart would forget. A change that
// could not be stored is taken back, so that this run reads what the next one
// will. Any thread; set() and remove() block on the file system.
//
// For choices the operator makes in passing (a sort order, a view option),
// where the GUI thread must not wait on the disk, setDeferred() and
// removeDeferred() take the change in memory at once and write it on the
// program's writer thread (BackgroundWriter::shared()).
namespace Settings {

// A deferred change not yet written answers here before the file does.
QVariant value(const QString& key);
bool contains(const QString& key);

// False when the settings file cannot be written; the key then keeps its old value.
[[nodiscard]] bool set(const QString& key, const QVariant& value);
// False when the settings file cannot be written; the key then keeps its old value.
[[nodiscard]] bool remove(const QString& key);

// Called on the main thread when a deferred change could not be stored.
using NotStored = std::function<void()>;

// value() and contains() answer with the change from this call on; the file
// gets it later, off this thread. Changes asked before the writer takes them
// are written together in one write of the file, each key with its latest
// value. A write that does not reach the disk is taken back (the key reads as
// the file says again, unless it was changed since), reported to StoreHealth
// like a failed set(), and `notStored` runs on the main thread while
// `context` lives. A set() or remove() of the same key replaces a deferred
// change still waiting. Main thread only; never blocks.
void setDeferred(const QString& key, const QVariant& value, QObject* context = nullptr, NotStored notStored = {});
void removeDeferred(const QString& key, QObject* context = nullptr, NotStored notStored = {});

// Waits until every deferred change asked so far is written or taken back,
// and delivers the outcomes that are in. Main thread; blocks: for tests and
// the program's end (the writer also flushes when the application object goes).
void flush();

// Typed keys (SettingKey.h): the only way features read and write their own
// keys. A missing or invalid stored value reads as the key's default.
template <typename T> T get(const SettingKey<T>& key)
{
    return key.read(value(key.name())).value_or(key.defaultValue());
}

// The stored value when there is a valid one; none when missing or invalid.
template <typename T> std::optional<T> find(const SettingKey<T>& key)
{
    return key.read(value(key.name()));
}

template <typename T> bool contains(const SettingKey<T>& key)
{
    return contains(key.name());
}

// False when the settings file cannot be written; the key then keeps its old value.
template <typename T> [[nodiscard]] bool set(const SettingKey<T>& key, const std::type_identity_t<T>& newValue)
{
    return set(key.name(), key.toStored(newValue));
}

// False when the settings file cannot be written; the key then keeps its old value.
template <typename T> [[nodiscard]] bool remove(const SettingKey<T>& key)
{
    return remove(key.name());
}

template <typename T>
void setDeferred(const SettingKey<T>& key, const std::type_identity_t<T>& newValue, QObject* context = nullptr,
                 NotStored notStored = {})
{
    setDeferred(key.name(), key.toStored(newValue), context, std::move(notStored));
}

template <typename T>
void removeDeferred(const SettingKey<T>& key, QObject* context = nullptr, NotStored notStored = {})
{
    removeDeferred(key.name(), context, std::move(notStored));
}

} // namespace Settings
} // namespace vesperon

#include "ShortcutStore.h"

#include <ServiceKit/ServiceKitLog.h>
#include "ShortcutKeys.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Settings/Settings.h>

#include <limits>

namespace vesperon {

ShortcutStore::ShortcutStore(QObject* parent) : QObject(parent) {}

bool ShortcutStore::isSwallowed(quint16 keyCode)
{
    return keyCode == KeyCode::escape || keyCode == KeyCode::f5;
}

void ShortcutStore::setBindings(const Bindings& bindings)
{
    if (bindings == m_bindings)
        return;
    m_bindings = bindings;
    emit changed();
}

KeyBinding ShortcutStore::binding(ShortcutAction action) const
{
    const auto found = m_bindings.find(action);
    return found != m_bindings.end() ? found->second : ShortcutActions::defaultBinding(action);
}

std::optional<ShortcutAction> ShortcutStore::action(quint16 keyCode, quint64 modifierFlags) const
{
    const quint64 held = modifierFlags & ModifierFlag::mask;
    // An override may carry more bits than the four that count (it was stored
    // by hand); it is compared through the same mask as the key press.
    for (ShortcutAction candidate : ShortcutActions::all()) {
        const KeyBinding bound = binding(candidate);
        if (bound.keyCode == keyCode && (bound.modifierFlags & ModifierFlag::mask) == held)
            return candidate;
    }
    if (held != 0)
        return std::nullopt;
    // Pass one found no binding of this key without modifiers, so an
    // always-active key cannot be shadowed by a binding here.
    for (ShortcutAction candidate : ShortcutActions::all())
        if (ShortcutActions::hasAlwaysActiveKey(candidate, keyCode))
            return candidate;
    return std::nullopt;
}

bool ShortcutStore::assign(const KeyBinding& binding, ShortcutAction action)
{
    // Compared through the same mask as a key press: two bindings that one
    // key press cannot tell apart are the same binding.
    const quint64 wanted = binding.modifierFlags & ModifierFlag::mask;
    for (ShortcutAction other : ShortcutActions::all()) {
        const KeyBinding held = this->binding(other);
        if (other != action && held.keyCode == binding.keyCode && (held.modifierFlags & ModifierFlag::mask) == wanted)
            return false;
    }
    Bindings next = m_bindings;
    next[action] = binding;
    setBindings(next);
    save();
    return true;
}

void ShortcutStore::reset(ShortcutAction action)
{
    Bindings next = m_bindings;
    next.erase(action);
    setBindings(next);
    save();
}

void ShortcutStore::resetAll()
{
    setBindings({});
    save();
}

QByteArray ShortcutStore::encode(const Bindings& bindings)
{
    // Written by hand: the member names are fixed ASCII words and the numbers
    // unsigned integers, which a double-based JSON writer could round.
    QByteArray json = "{";
    bool first = true;
    for (const auto& [action, binding] : bindings) {
        if (!first)
            json += ',';
        first = false;
        json += '"' + ShortcutActions::toString(action).toLatin1() +
                "\":{\"keyCode\":" + QByteArray::number(binding.keyCode) +
                ",\"modifierFlags\":" + QByteArray::number(binding.modifierFlags) + '}';
    }
    return json + '}';
}

std::optional<ShortcutStore::Bindings> ShortcutStore::decode(const QByteArray& json)
{
    try {
        const JsonValue root = JsonReader::parseObject(json);
        Bindings bindings;
        for (const JsonValue::Member& member : root.object()) {
            // Members that name no action are skipped, but still read: a
            // malformed one makes the whole value unreadable all the same.
            const QString name = QString::fromStdString(member.key);
            const JsonReader entry(member.value, name);
            const qint64 keyCode = entry.integer("keyCode");
            const qint64 modifierFlags = entry.integer("modifierFlags");
            if (keyCode < 0 || keyCode > std::numeric_limits<quint16>::max())
                JsonReader::fail(entry.pathOf("keyCode"), QStringLiteral("0에서 65535 사이여야 합니다"));
            if (modifierFlags < 0)
                JsonReader::fail(entry.pathOf("modifierFlags"), QStringLiteral("음수일 수 없습니다"));
            if (const std::optional<ShortcutAction> action = ShortcutActions::fromString(name))
                bindings[*action] = KeyBinding{static_cast<quint16>(keyCode), static_cast<quint64>(modifierFlags)};
        }
        return bindings;
    } catch (const Error& error) {
        qCInfo(lcServiceKit) << "stored shortcut bindings unreadable, defaults apply:" << error.description();
        return std::nullopt;
    }
}

void ShortcutStore::load()
{
    const std::optional<QByteArray> stored = Settings::find(ShortcutKeys::bindings);
    if (!stored)
        return;
    if (const std::optional<Bindings> bindings = decode(*stored))
        setBindings(*bindings);
}

bool ShortcutStore::save()
{
    return Settings::set(ShortcutKeys::bindings, encode(m_bindings));
}

} // namespace vesperon

#include "moc_ShortcutStore.cpp"

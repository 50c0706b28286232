/*
 * Turns loosely typed stored values into exact C++ types, and keeps a process-wide list of key
 * names. SettingKey::convert() calls the converter for its type, then applies its own range or
 * check; an empty result makes Settings::get() use the key's default. The converters switch on the
 * variant's stored type before converting, so Qt's wider implicit conversions never decide what is
 * accepted. They share no state, while the list of names is guarded by a mutex.
 */
#include "SettingKey.h"

#include <QMetaType>

#include <limits>
#include <mutex>

namespace vesperon {

namespace SettingValues {

std::optional<qlonglong> integer(const QVariant& stored)
{
    bool ok = false;
    qlonglong value = 0;
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        value = stored.toLongLong(&ok);
        break;
    case QMetaType::ULongLong: {
        // Above the signed range it would wrap round to a negative number.
        const qulonglong unsignedValue = stored.toULongLong(&ok);
        // Capped in unsigned arithmetic before the cast, so 9223372036854775808 gives
        // 9223372036854775807, which a clamping range can then bring down to its maximum.
        value = qlonglong(std::min<qulonglong>(unsignedValue, qulonglong(std::numeric_limits<qlonglong>::max())));
        break;
    }
    case QMetaType::QString: {
        const QString text = stored.toString().trimmed();
        value = text.toLongLong(&ok);
        // Text too large for the signed type gets the same cap: "9223372036854775808" fails above
        // but parses here, and the last operand reads the ok this second parse has just set. Text
        // below the signed minimum, or beyond the unsigned range, stays none.
        if (!ok && !text.startsWith(u'-') && text.toULongLong(&ok) > 0 && ok)
            value = std::numeric_limits<qlonglong>::max();
        break;
    }
    // A typed double or bool ends here too, so even 8.0 is none rather than 8.
    default:
        return std::nullopt;
    }
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> number(const QVariant& stored)
{
    bool ok = false;
    double value = 0;
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        value = stored.toDouble(&ok);
        break;
    case QMetaType::QString:
        // QString::toDouble reads the C locale's digits whatever the user's locale.
        value = stored.toString().trimmed().toDouble(&ok);
        break;
    default:
        return std::nullopt;
    }
    // The texts "inf" and "nan" parse successfully, so they are refused here; a NaN would also
    // pass through std::clamp in SettingKey::convert() unchanged.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> boolean(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // The match is exact: "True", " true" and the number 1 are none.
    if (stored.typeId() == QMetaType::QString) {
        // The words the settings file writes a truth value with, and nothing else.
        const QString text = stored.toString();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
    }
    return std::nullopt;
}

std::optional<QString> text(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::QString:
        return stored.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(stored.toByteArray());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return stored.toString();
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> bytes(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::QByteArray:
        return stored.toByteArray();
    case QMetaType::QString:
        return stored.toString().toUtf8();
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> list(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::QStringList:
        return stored.toStringList();
    case QMetaType::QString:
        return QStringList{stored.toString()};
    case QMetaType::QVariantList: {
        QStringList texts;
        for (const QVariant& item : stored.toList()) {
            // One item that is not text rejects the whole list, so a caller never gets a silently
            // shortened one.
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            texts.append(item.toString());
        }
        return texts;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QUuid> uuid(const QVariant& stored)
{
    const std::optional<QString> spelled = text(stored);
    if (!spelled)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*spelled);
    // QUuid::fromString() answers the null UUID for text it cannot read, so this one test covers
    // both cases.
    if (id.isNull())
        return std::nullopt;
    return id;
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace SettingValues

namespace SettingKeys {
namespace {

struct Declared {
    std::mutex mutex;
    QStringList names;
};

// Never deleted, so a call during static destruction still finds the mutex and the list.
Declared& registry()
{
    // Keys are declared during static initialisation, in any order of files.
    static auto* made = new Declared;
    return *made;
}

} // namespace

QStringList declared()
{
    Declared& all = registry();
    const std::lock_guard lock(all.mutex);
    // The copy is made while the lock is held, so callers can walk it without the mutex.
    return all.names;
}

void declare(const char* name)
{
    Declared& all = registry();
    const std::lock_guard lock(all.mutex);
    // Decoded as Latin-1 like SettingKey::name(), so both give the same string.
    all.names.append(QString::fromLatin1(name));
}

} // namespace SettingKeys
} // namespace vesperon

#include "LiveSettings.h"
#include "LiveKitLog.h"

#include <Platform/Settings.h>

#include <QVariant>

#include <algorithm>

namespace vesperon::LiveSettings {

namespace {
const QString kOutputModeKey = QStringLiteral("outputMode");
const QString kTransitionTenthsKey = QStringLiteral("transitionTenths");
const QString kBroadcastStyleKey = QStringLiteral("broadcastStyle");
} // namespace

std::optional<QString> outputMode()
{
    const QVariant stored = Settings::value(kOutputModeKey);
    if (!stored.isValid() || stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

void setOutputMode(const QString& raw)
{
    // The mode still holds for this run; only the next start forgets it.
    Settings::setDeferred(kOutputModeKey, raw, nullptr,
                          [raw] { qCWarning(lcLiveKit) << "output mode not stored in the settings:" << raw; });
}

std::optional<int> transitionTenths()
{
    const QVariant stored = Settings::value(kTransitionTenthsKey);
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong value = stored.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        // Far outside the clamp range either way; keep the sign.
        return int(std::clamp<qlonglong>(value, -1000, 1000));
    }
    case QMetaType::QString: {
        // The settings file keeps numbers as text, so a whole number written as
        // text is the integer it was; "4.5" or "abc" are of another kind.
        bool ok = false;
        const qlonglong value = stored.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return int(std::clamp<qlonglong>(value, -1000, 1000));
    }
    default:
        return std::nullopt;
    }
}

void setTransitionTenths(int tenths)
{
    Settings::setDeferred(kTransitionTenthsKey, tenths, nullptr, [tenths] {
        qCWarning(lcLiveKit) << "transition length not stored in the settings:" << tenths;
    });
}

std::optional<QByteArray> broadcastStyle()
{
    const QVariant stored = Settings::value(kBroadcastStyleKey);
    switch (stored.typeId()) {
    case QMetaType::QByteArray:
        return stored.toByteArray();
    case QMetaType::QString:
        // Edited by hand, the settings file keeps the JSON as text.
        return stored.toString().toUtf8();
    default:
        return std::nullopt;
    }
}

void setBroadcastStyle(const QByteArray& json)
{
    Settings::setDeferred(kBroadcastStyleKey, json, nullptr,
                          [json] { qCWarning(lcLiveKit) << "broadcast style not stored in the settings:" << json; });
}

} // namespace vesperon::LiveSettings

/*
 * Passes the live controller's output mode, crossfade length and broadcast look between callers
 * and the settings, using the keys of LiveSettingKeys.h. Getters look the value up at each call
 * and keep no copy here; setters hand over a deferred write with a callback that logs a failure.
 */
#include "LiveSettings.h"
#include <LiveKit/LiveKitLog.h>
#include "LiveSettingKeys.h"

#include <Platform/Settings/Settings.h>

namespace vesperon::LiveSettings {

std::optional<QString> outputMode()
{
    return Settings::find(LiveKeys::outputMode);
}

void setOutputMode(const QString& raw)
{
    // The mode still holds for this run; only the next start forgets it.
    Settings::setDeferred(LiveKeys::outputMode, raw, nullptr,
                          [raw] { qCWarning(lcLiveKit) << "output mode not stored in the settings:" << raw; });
}

std::optional<int> transitionTenths()
{
    return Settings::find(LiveKeys::transitionTenths);
}

void setTransitionTenths(int tenths)
{
    // The callback holds its own copy of the length, as it may run after this function has
    // returned.
    Settings::setDeferred(LiveKeys::transitionTenths, tenths, nullptr, [tenths] {
        qCWarning(lcLiveKit) << "transition length not stored in the settings:" << tenths;
    });
}

std::optional<QByteArray> broadcastStyle()
{
    return Settings::find(LiveKeys::broadcastStyle);
}

void setBroadcastStyle(const QByteArray& json)
{
    Settings::setDeferred(LiveKeys::broadcastStyle, json, nullptr,
                          [json] { qCWarning(lcLiveKit) << "broadcast style not stored in the settings:" << json; });
}

} // namespace vesperon::LiveSettings

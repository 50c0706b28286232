#include "AudioOutputSetting.h"
#include "MediaKitLog.h"

#include <Platform/Settings.h>

namespace vesperon::AudioOutputSetting {

std::optional<QString> storedDeviceUID()
{
    const QVariant value = Settings::value(QLatin1String(key));
    const QString uid = value.toString();
    if (!value.isValid() || uid.isEmpty())
        return std::nullopt;
    return uid;
}

void storeDeviceUID(const std::optional<QString>& uid)
{
    const bool stored =
        uid && !uid->isEmpty() ? Settings::set(QLatin1String(key), *uid) : Settings::remove(QLatin1String(key));
    // The choice still holds for this run; only the next start forgets it.
    if (!stored)
        qCWarning(lcMediaKit) << "audio output device not stored in the settings:" << uid.value_or(QString());
}

} // namespace vesperon::AudioOutputSetting

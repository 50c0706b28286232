#include "AudioOutputSetting.h"

#include <QSettings>

namespace vesperon::AudioOutputSetting {

std::optional<QString> storedDeviceUID()
{
    const QVariant value = QSettings().value(QLatin1String(key));
    const QString uid = value.toString();
    if (!value.isValid() || uid.isEmpty())
        return std::nullopt;
    return uid;
}

void storeDeviceUID(const std::optional<QString>& uid)
{
    QSettings settings;
    if (uid && !uid->isEmpty())
        settings.setValue(QLatin1String(key), *uid);
    else
        settings.remove(QLatin1String(key));
}

} // namespace vesperon::AudioOutputSetting

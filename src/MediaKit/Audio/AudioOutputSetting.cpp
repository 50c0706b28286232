/*
 * Keeps the chosen output device between runs as one settings entry, reading and writing an empty
 * identifier as no choice.
 */
#include "AudioOutputSetting.h"
#include <MediaKit/MediaBin/MediaKeys.h>
#include <MediaKit/MediaKitLog.h>

#include <Platform/Settings/Settings.h>

namespace vesperon::AudioOutputSetting {

std::optional<QString> storedDeviceUID()
{
    const QString uid = Settings::get(MediaKeys::audioOutputDeviceUID);
    // Callers get either none or a non-empty identifier, so they need no check for blank text.
    if (uid.isEmpty())
        return std::nullopt;
    return uid;
}

void storeDeviceUID(const std::optional<QString>& uid)
{
    // `uid` is tested before it is dereferenced; none and "" both take the remove branch, so no
    // blank entry is written.
    const bool stored = uid && !uid->isEmpty() ? Settings::set(MediaKeys::audioOutputDeviceUID, *uid)
                                               : Settings::remove(MediaKeys::audioOutputDeviceUID);
    // The choice still holds for this run; only the next start forgets it.
    if (!stored)
        qCWarning(lcMediaKit) << "audio output device not stored in the settings:" << uid.value_or(QString());
}

} // namespace vesperon::AudioOutputSetting

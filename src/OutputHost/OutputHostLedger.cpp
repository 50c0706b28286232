/*
 * Keeps a running record of what the written commands leave the host holding. The method record
 * sorts a command by its message type and stores its setting over the earlier one, so a run of
 * commands folds down to the latest values, with windows kept per display. Commands have to be
 * recorded in the order they were written, or an older value would end up standing.
 */
#include "OutputHostLedger.h"

#include <type_traits>

namespace vesperon {

using namespace OutputHostProtocol;

void OutputHostLedger::record(const Command& command)
{
    std::visit(
        [this](const auto& message) {
            using T = std::decay_t<decltype(message)>;
            // decltype gives a const reference here, so without std::decay_t no branch would match
            // and nothing would be recorded. Of an apply only the state stays; its serial and its
            // animated flag are not kept.
            if constexpr (std::is_same_v<T, ApplyCommand>) {
                state = message.state;
            } else if constexpr (std::is_same_v<T, ConfigureCommand>) {
                // Replaces the display's whole configuration: configuring 3, 5 and then 3 again
                // leaves two entries.
                configurations[message.configuration.displayID] = message.configuration;
            } else if constexpr (std::is_same_v<T, RemoveOutputCommand>) {
                // A display without an entry is no error; the map stays as it is.
                configurations.erase(message.displayID);
            } else if constexpr (std::is_same_v<T, RemoveAllOutputsCommand>) {
                configurations.clear();
            } else if constexpr (std::is_same_v<T, CrossfadeCommand>) {
                crossfadeSeconds = message.seconds;
            } else if constexpr (std::is_same_v<T, ThemeCommand>) {
                theme = message.theme;
            } else if constexpr (std::is_same_v<T, LogoCommand>) {
                logo = message.image;
            } else if constexpr (std::is_same_v<T, BroadcastStyleCommand>) {
                broadcastStyle = message.style;
            } else if constexpr (std::is_same_v<T, ShareWindowCommand>) {
                // The message's theme is itself optional, so a message without one empties the
                // field.
                shareTheme = message.theme;
            } else if constexpr (std::is_same_v<T, BroadcastWindowCommand>) {
                broadcastWindowStyle = message.style;
            } else if constexpr (std::is_same_v<T, StartNDICommand>) {
                ndiStyle = message.style;
            } else if constexpr (std::is_same_v<T, StopNDICommand>) {
                ndiStyle.reset();
            } else if constexpr (std::is_same_v<T, WebPageCommand>) {
                webPage = message.url;
            } else if constexpr (std::is_same_v<T, WebPageSnapshottingCommand>) {
                webPageSnapshotting = message.fast;
            } else if constexpr (std::is_same_v<T, MeasuresPlaybackCommand>) {
                measuresPlayback = message.measures;
            } else if constexpr (std::is_same_v<T, AudioDeviceCommand>) {
                audioDeviceUID = message.uid;
            } else if constexpr (std::is_same_v<T, MutedCommand>) {
                muted = message.muted;
            } else if constexpr (std::is_same_v<T, VolumeCommand>) {
                volume = message.volume;
            } else if constexpr (std::is_same_v<T, FitCommand>) {
                fit = message.fit;
            } else if constexpr (std::is_same_v<T, StillViewerSizesCommand>) {
                stillViewerSizes = message.pixelSizes;
            }
            // The rest sets nothing the host keeps (or only this side knows of it).
        },
        command);
}

} // namespace vesperon

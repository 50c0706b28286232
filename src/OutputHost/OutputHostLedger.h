#pragma once

#include "OutputHostProtocol.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>

namespace vesperon {

// What the output host holds once it has read every command written to its
// socket so far: the program's picture as that host has it. Kept by the
// client so that, after commands had to be dropped for a host that stopped
// reading, it can send exactly what differs and nothing that stands (an open
// window is not touched, so it does not flash). Starts as a host that was
// just started: no window, no logo, the default sound device; a value never
// sent is none.
// Value, one thread.
struct OutputHostLedger {
    std::map<quint32, OutputConfiguration> configurations;
    std::optional<OutputState> state;
    std::optional<double> crossfadeSeconds;
    std::optional<SlideTheme> theme;
    std::optional<QImage> logo;
    std::optional<BroadcastStyle> broadcastStyle;
    std::optional<SlideTheme> shareTheme;
    std::optional<BroadcastStyle> broadcastWindowStyle;
    std::optional<BroadcastStyle> ndiStyle;
    std::optional<QUrl> webPage;
    bool webPageSnapshotting = false;
    bool measuresPlayback = false;
    std::optional<QString> audioDeviceUID;
    std::optional<bool> muted;
    std::optional<double> volume;
    std::optional<MediaCue::Fit> fit;
    QList<double> stillViewerSizes;

    // Takes in a command as it is written to the socket.
    void record(const OutputHostProtocol::Command& command);
};

} // namespace vesperon

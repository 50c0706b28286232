#pragma once

#include <MediaKit/MediaBin/MediaItem.h>
#include <SongKit/Model/LibraryItem.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// What the session snapshot reads from the live side and asks of it when it
// restores a service. The application answers it from the live controller;
// tests record it. Main thread only.
class SessionLive {
public:
    virtual ~SessionLive() = default;

    // The place on air.
    virtual LibraryItemPtr openItem() const = 0;
    virtual std::optional<int> liveIndex() const = 0;
    virtual std::optional<QString> backgroundPath() const = 0;
    virtual std::optional<quint32> audienceDisplayID() const = 0;
    virtual std::optional<quint32> stageDisplayID() const = 0;
    // The logo is on air over the picture.
    virtual bool showsLogo() const = 0;

    // Restoring it.
    virtual void setShowsRunningOrder(bool shows) = 0;
    virtual void setBackground(const MediaItem& item) = 0;
    // Opens the song, reading its file off the main thread when it must;
    // `done` is told once whether the song is open (false when it could not
    // be read or another open overtook it), unless the live side went away.
    virtual void open(const LibraryItemPtr& item, std::function<void(bool opened)> done) = 0;
    virtual int openSlideCount() const = 0;
    // The slide recorded on air, staged; with the logo recorded over it. Where
    // the outputs still show the picture the recording run left, the live side
    // takes that picture as this slide on air (LiveController::stageRecoveredSlide).
    virtual void stageSlide(int index, bool showsLogo) = 0;
    // The identifiers of the connected displays, read afresh.
    virtual QList<quint32> connectedDisplays() const = 0;
    // Runs `then` once the outputs have said which windows an earlier run
    // left open (at once where they have, or have none to say): the roles
    // take those over as they are, and a role started before would replace
    // the window instead. Not run if the live side goes away first.
    virtual void whenOutputsKnown(std::function<void()> then) = 0;
    virtual void startAudienceOutput(quint32 displayID) = 0;
    virtual void startStageOutput(quint32 displayID) = 0;
};

} // namespace vesperon

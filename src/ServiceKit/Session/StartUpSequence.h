#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace vesperon {

// The steps of the program's start-up, in the one order they run. The
// application carries them out; tests record them. Main thread.
class StartUpSteps {
public:
    virtual ~StartUpSteps() = default;

    virtual void activateAsRegularApplication() = 0;
    virtual void scheduleBiblePreload() = 0;
    virtual void activate() = 0;
    virtual void handStageLayout() = 0;
    virtual void handStagePictureLayout() = 0;
    virtual void ensureFolders() = 0;
    virtual void startLibraryRescanAndWatch() = 0;
    virtual void startSystemLoadMeter() = 0;
    virtual void loadTemplates() = 0;
    virtual void loadGroupPresets() = 0;
    virtual void loadMediaFolders() = 0;
    virtual void loadAudioDetails() = 0;
    virtual void loadSettings() = 0;
    virtual void loadMediaSettings() = 0;
    virtual void loadMediaPlaylists() = 0;
    virtual void loadPlaylists() = 0;
    virtual void handMediaSettings() = 0;
    virtual void handAudioDevice() = 0;
    virtual void handLogo() = 0;
    virtual void handTemplate() = 0;
    virtual void scheduleMainWindowSetup() = 0;
    virtual void handQuitProtectionItsStores() = 0;
    virtual void startUpdateScheduler() = 0;
    virtual void restoreSession() = 0;
    virtual void installSessionSaving() = 0;
    virtual void refreshBackupAccount() = 0;
};

namespace StartUpSequence {

// Runs every step in order, one step per turn of the event loop: each step is
// queued behind whatever waits when the one before it ends, and behind what
// that sets off in turn (see runAfterPending), so input that came meanwhile is
// answered between steps. Returns before the first step
// runs; `done` is told after the last. No step stops the sequence: a step
// that throws is logged and the next one runs. Each step's duration is
// logged. Nothing more runs once `context` is gone. Main thread.
void run(std::shared_ptr<StartUpSteps> steps, QObject* context, std::function<void()> done = {});

// Runs `work` in a turn of the event loop of its own, after the events posted
// so far have been handled. Qt hands every event posted before a turn to that
// turn at once, so work queued plainly behind a step shares its turn with all
// the step set off (the queued show of a new widget, a layout, a deferred
// delete), and input waits for the sum; going through the queue twice puts a
// turn between them, where timers and input are served. Nothing runs once
// `context` is gone. Main thread.
void runAfterPending(QObject* context, std::function<void()> work);

// The names of the steps in the order run() takes them, for the log.
const QList<QString>& stepNames();

} // namespace StartUpSequence

} // namespace vesperon

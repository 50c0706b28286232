/*
 * Runs the program's start-up steps one at a time on the event loop, so the thread can serve other
 * events between them. run() queues the first entry of a fixed table; each queued closure runs its
 * step, then queues the next index, handing on the shared steps object and the completion
 * callback. Failures are caught and logged around the single step, so the chain goes on to the
 * next. The chain ends after the last entry, or silently once the context object is destroyed.
 */
#include "StartUpSequence.h"

#include <ServiceKit/ServiceKitLog.h>

#include <Platform/Log/Assert.h>
#include <Platform/Core/Error.h>

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <array>
#include <exception>
#include <utility>

namespace vesperon {

namespace {

using Step = void (StartUpSteps::*)();

// The fixed order: the snapshot is read (restoreSession) before saving is
// installed, so nothing overwrites the previous run's snapshot before it is read.
const std::array<std::pair<const char*, Step>, 26> kSteps{{
    {"activateAsRegularApplication", &StartUpSteps::activateAsRegularApplication},
    {"scheduleBiblePreload", &StartUpSteps::scheduleBiblePreload},
    {"activate", &StartUpSteps::activate},
    {"handStageLayout", &StartUpSteps::handStageLayout},
    {"handStagePictureLayout", &StartUpSteps::handStagePictureLayout},
    {"ensureFolders", &StartUpSteps::ensureFolders},
    {"startLibraryRescanAndWatch", &StartUpSteps::startLibraryRescanAndWatch},
    {"startSystemLoadMeter", &StartUpSteps::startSystemLoadMeter},
    {"loadTemplates", &StartUpSteps::loadTemplates},
    {"loadGroupPresets", &StartUpSteps::loadGroupPresets},
    {"loadMediaFolders", &StartUpSteps::loadMediaFolders},
    {"loadAudioDetails", &StartUpSteps::loadAudioDetails},
    {"loadSettings", &StartUpSteps::loadSettings},
    {"loadMediaSettings", &StartUpSteps::loadMediaSettings},
    {"loadMediaPlaylists", &StartUpSteps::loadMediaPlaylists},
    {"loadPlaylists", &StartUpSteps::loadPlaylists},
    {"handMediaSettings", &StartUpSteps::handMediaSettings},
    {"handAudioDevice", &StartUpSteps::handAudioDevice},
    {"handLogo", &StartUpSteps::handLogo},
    {"handTemplate", &StartUpSteps::handTemplate},
    {"scheduleMainWindowSetup", &StartUpSteps::scheduleMainWindowSetup},
    {"handQuitProtectionItsStores", &StartUpSteps::handQuitProtectionItsStores},
    {"startUpdateScheduler", &StartUpSteps::startUpdateScheduler},
    {"restoreSession", &StartUpSteps::restoreSession},
    {"installSessionSaving", &StartUpSteps::installSessionSaving},
    {"refreshBackupAccount", &StartUpSteps::refreshBackupAccount},
}};

// The exceptions are caught here, inside the step's turn, because runFrom queues the next step
// only after this returns. The duration is logged after the try block, so a step that failed with
// a caught exception is timed too.
void runStep(StartUpSteps& steps, const char* name, Step step)
{
    QElapsedTimer clock;
    clock.start();
    try {
        (steps.*step)();
    } catch (const Error& error) {
        qCWarning(lcServiceKit) << "start-up step" << name << "failed:" << error.description();
    } catch (const std::exception& error) {
        qCWarning(lcServiceKit) << "start-up step" << name << "failed:" << error.what();
    }
    qCDebug(lcServiceKit) << "start-up step" << name << "took" << clock.elapsed() << "ms";
}

// Queues step `next`; when it has run, the one after it is queued in turn.
void runFrom(std::shared_ptr<StartUpSteps> steps, QObject* context, size_t next, std::function<void()> done)
{
    // The closure is mutable because it moves `steps` and `done` on to the next one: a single
    // closure holds them at a time, and dropping it releases both without calling `done`.
    StartUpSequence::runAfterPending(context, [steps = std::move(steps), guard = QPointer<QObject>(context), next,
                                               done = std::move(done)]() mutable {
        const auto& [name, step] = kSteps[next];
        runStep(*steps, name, step);
        // A step may have ended the program's application object.
        if (!guard)
            return;
        // With 26 entries the last index is 25: at 24 the next step is queued, at 25 the sum is 26
        // and `done` is called, if one was given.
        if (next + 1 < kSteps.size())
            runFrom(std::move(steps), guard, next + 1, std::move(done));
        else if (done)
            done();
    });
}

} // namespace

void StartUpSequence::runAfterPending(QObject* context, std::function<void()> work)
{
    if (!VESPERON_ASSERT(context))
        return;
    // The context is the receiver of both calls, and Qt drops a queued call whose receiver is
    // destroyed, so the captured raw pointer is still valid when the outer closure runs.
    QMetaObject::invokeMethod(
        context,
        [context, work = std::move(work)]() mutable {
            QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void StartUpSequence::run(std::shared_ptr<StartUpSteps> steps, QObject* context, std::function<void()> done)
{
    if (!VESPERON_ASSERT(steps && context))
        return;
    // Step 0 is queued like every other, which is why the caller gets control back before it runs.
    runFrom(std::move(steps), context, 0, std::move(done));
}

const QList<QString>& StartUpSequence::stepNames()
{
    // Built from the table on the first call and kept, so the names follow the table's order
    // without a second list to maintain.
    static const QList<QString> names = [] {
        QList<QString> list;
        for (const auto& step : kSteps)
            list << QString::fromLatin1(step.first);
        return list;
    }();
    return names;
}

} // namespace vesperon

/*
 * Gives the output host server its functions for reaching the output window controller. Those that
 * deal with windows go through the controller's current frames at each call, so they keep no
 * window pointer of their own between calls. The controller is held by reference, the stepped
 * clock by a guarded pointer, so only the clock may be destroyed first. The one thing remembered
 * from call to call is the owner of the still viewers.
 */
#include "OutputHostWindows.h"

#include "SteppedAnimationDriver.h"

#include <OutputKit/Outputs/OutputWindow.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <OutputKit/WebPages/WebPageSnapshots.h>
#include <RenderKit/Outputs/ProgramRenderer.h>

#include <QPointer>

namespace vesperon::OutputHostWindows {

OutputHostServer::Windows of(OutputWindowController& controller, SteppedAnimationDriver* clock)
{
    OutputHostServer::Windows windows;
    windows.audienceWindows = [&controller] {
        QList<QQuickWindow*> result;
        for (const OutputWindowController::OutputFrame& frame : controller.outputFrames()) {
            // Stage and other roles are passed over, and so is a frame whose window the controller
            // does not have, so the list never holds a null.
            if (controller.windowRole(frame.displayID) == OutputRole::audience)
                if (OutputWindow* window = controller.window(frame.displayID))
                    result.append(window);
        }
        return result;
    };
    windows.slideView = [&controller](QQuickWindow* window) -> SlideOutputView* {
        for (const OutputWindowController::OutputFrame& frame : controller.outputFrames()) {
            if (controller.window(frame.displayID) != window)
                continue;
            AudienceDisplayView* view = controller.audienceView(frame.displayID);
            // An audience view may hold an item of another type; the cast then gives null, just as
            // for a missing view.
            return view ? qobject_cast<SlideOutputView*>(view->item()) : nullptr;
        }
        return nullptr;
    };
    windows.hasAudienceView = [&controller] { return !controller.playbackTargets().isEmpty(); };
    windows.grab = [&controller](quint32 displayID) {
        OutputWindow* window = controller.window(displayID);
        return window ? window->grabWindow() : QImage();
    };
    windows.reloadWebPage = [&controller] { controller.reloadWebPage(); };
    // The controller keeps a still size while its owner lives: one owner for
    // the sizes the program sent last, replaced with every new list.
    auto owner = std::make_shared<std::unique_ptr<QObject>>();
    // Copies of this function share the one owner through the shared pointer, so a call on any of
    // them replaces the same list.
    windows.setStillViewerSizes = [&controller, owner](const QList<double>& pixelSizes) {
        // The former owner is deleted here, before the new sizes are added: after 1920 and 1280, a
        // list with 640 alone leaves just 640, and an empty list leaves none.
        owner->reset(new QObject);
        for (double size : pixelSizes)
            controller.addStillViewer(owner->get(), [size] { return size; });
    };
    windows.openOutputs = [&controller] {
        QList<OutputConfiguration> open;
        for (const OutputWindowController::OutputFrame& frame : controller.outputFrames()) {
            const std::optional<OutputRole> role = controller.windowRole(frame.displayID);
            // The optional holds a copy, so setting the role below does not reach back into the
            // controller.
            std::optional<OutputConfiguration> configuration = controller.configuration(frame.displayID);
            if (!role || !configuration)
                continue;
            // The window's own role is what the display shows.
            configuration->role = *role;
            open.append(*configuration);
        }
        return open;
    };
    windows.capture = controller.windowCapture();
    // The web page process hands its snapshots to this process's one place for them.
    windows.webPageSnapshots = &WebPageSnapshots::shared();
    windows.drawingFor = [] { return ProgramRenderer::shared().drawingFor(); };
    QPointer<SteppedAnimationDriver> steppedClock = clock;
    windows.step = [steppedClock](int milliseconds) {
        if (steppedClock)
            steppedClock->step(milliseconds);
    };
    return windows;
}

} // namespace vesperon::OutputHostWindows

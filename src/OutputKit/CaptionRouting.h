#pragma once

#include "BroadcastOutputView.h"
#include "NDIOutput.h"

#include <RenderKit/BroadcastFeed.h>
#include <RenderKit/BroadcastStyle.h>
#include <RenderKit/CaptionPriority.h>
#include <RenderKit/NDIError.h>
#include <RenderKit/OutputState.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesperon {

class AudienceDisplayView;
class OutputWindow;

// Decides which words the caption-only outputs show (the slide on air or the
// live sermon caption, by priority), whether a change of words fades or cuts,
// and carries them to the broadcast displays, the titled broadcast window and
// the NDI source; it also hands the live caption to the audience caption bars
// while the operator wants them there. It owns the broadcast window and the
// NDI output; the broadcast display views belong to the output window
// controller, which lends them through Outputs.
//
// Guarantees: consecutive live captions cut, every other change of words
// fades; equal words redraw nothing; the broadcast view exists exactly while
// its window does; NDI runs exactly while the NDI output holds a sender.
// Main thread only; every callback is raised on it.
class CaptionRouting : public QObject {
    Q_OBJECT

public:
    // What the routing reads of its owner, each time it is needed.
    struct Outputs {
        // The views of the displays in the broadcast role.
        std::function<QList<BroadcastOutputView*>()> broadcastViews;
        // The audience display views (not the share view, not the mirror).
        std::function<QList<AudienceDisplayView*>()> audienceViews;
        std::function<const OutputState&()> state;
        // Seconds, for a broadcast window made from now on.
        std::function<double()> crossfadeDuration;
    };

    CaptionRouting(Outputs outputs, std::unique_ptr<NDIOutput> ndi, QObject* parent = nullptr);
    ~CaptionRouting() override;

    // The words the caption-only outputs should show now.
    BroadcastFeed::Words broadcastWords() const;
    // Sends the current words to every caption-only output, fading or cutting.
    void pushBroadcastText();
    bool lastWordsWereCaption() const { return m_lastWordsWereCaption; }

    const QString& liveCaption() const { return m_liveCaption; }
    // The same caption again does nothing.
    void setLiveCaption(const QString& text);
    CaptionPriority captionPriority() const { return m_captionPriority; }
    void setCaptionPriority(CaptionPriority priority);
    bool captionsOnAudience() const { return m_captionsOnAudience; }
    void setCaptionsOnAudience(bool shows);
    // What an audience caption bar shows: the live caption while captions are
    // for the audience, else "".
    QString audienceCaption() const;

    // Restyles the broadcast window and the NDI picture; the display views are
    // restyled by their owner, which keeps their configurations.
    void restyle(const BroadcastStyle& style);
    const BroadcastStyle& ndiStyle() const { return m_ndiStyle; }

    bool isNDIRunning() const { return m_ndi->isRunning(); }
    std::optional<NDIError> startNDI(const BroadcastStyle& style);
    // Without a running sender nothing happens.
    void stopNDI();
    NDIOutput& ndi() const { return *m_ndi; }

    bool isBroadcastWindowOpen() const { return m_broadcastWindow != nullptr; }
    // Opens the window titled "Vesperon 방송용", or restyles and fronts the open one.
    void showBroadcastWindow(const BroadcastStyle& style);
    // Closes it from the program's side; onBroadcastWindowClosed is not raised.
    void hideBroadcastWindow();
    OutputWindow* broadcastWindow() const { return m_broadcastWindow.get(); }
    BroadcastOutputView* broadcastView() const { return m_broadcastView.get(); }

    // After the user closed the broadcast window (it is gone by then).
    std::function<void()> onBroadcastWindowClosed;
    // A running NDI sender failed; NDI has stopped.
    std::function<void(const NDIError&)> onNDIFailed;

    static QString broadcastWindowTitle();

private:
    void refreshAudienceCaptions();
    void sendWords(BroadcastOutputView& view, const QString& text, bool fade);

    Outputs m_outputs;
    QString m_liveCaption;
    CaptionPriority m_captionPriority = CaptionPriority::slide;
    bool m_captionsOnAudience = false;
    bool m_lastWordsWereCaption = false;
    BroadcastStyle m_ndiStyle;

    std::unique_ptr<NDIOutput> m_ndi;
    // The view is declared after the window, so it goes first.
    std::unique_ptr<OutputWindow> m_broadcastWindow;
    std::unique_ptr<BroadcastOutputView> m_broadcastView;
    struct Retired {
        std::unique_ptr<OutputWindow> window;
        std::unique_ptr<BroadcastOutputView> view;
    };
    std::vector<Retired> m_retired;
};

} // namespace vesperon

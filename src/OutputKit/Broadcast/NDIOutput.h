#pragma once

#include <RenderKit/Broadcast/NDIError.h>
#include "NDIFrameBuffer.h"
#include "NDIRuntime.h"

#include <RenderKit/Broadcast/BroadcastStyle.h>

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class NDISender;

// The caption picture as an NDI source on the local network: 1920 x 1080
// with alpha, 30 frames a second, drawn with the broadcast text layout. Frames
// are rendered only when the words or the style change, one render at a time,
// and the sender re-sends the last finished one. Main thread.
class NDIOutput : public QObject {
    Q_OBJECT

public:
    using RuntimeLoader = std::function<NDIRuntime::Result()>;
    using FrameRenderer = std::function<std::shared_ptr<const NDIFrameBuffer>(
        const QString& text, BroadcastStyle::Position position, BroadcastStyle::Size size, int width, int height)>;

    static constexpr int frameWidth = 1920;
    static constexpr int frameHeight = 1080;

    explicit NDIOutput(QObject* parent = nullptr);
    explicit NDIOutput(RuntimeLoader loadRuntime, QObject* parent = nullptr);
    ~NDIOutput() override;

    // "Vesperon 방송", and the plain name tried when the library refuses it.
    static QString sourceName();
    static QStringList sourceNames();

    // Kept while stopped, so the next start sends the last words at once.
    void update(const QString& text, const BroadcastStyle& style);
    const QString& text() const { return m_text; }
    const BroadcastStyle& style() const { return m_style; }

    // Loads the runtime off the main thread (opening the vendor's library can
    // take a good part of a second), then starts sending unless stopped
    // meanwhile. Returns none: a loading error, like every later failure,
    // arrives through onFailure, and the output is stopped again.
    std::optional<NDIError> start();
    void stop();
    // Running, or loading the runtime to run.
    bool isRunning() const { return m_sender != nullptr || m_loading; }
    // The running sender, for diagnostics; none while stopped.
    std::shared_ptr<const NDISender> sender() const { return m_sender; }

    std::function<void(const NDIError&)> onFailure;

    // How frames are drawn; the broadcast picture unless replaced.
    void setFrameRenderer(FrameRenderer renderer) { m_renderFrame = std::move(renderer); }

signals:
    // A render finished and its frame went to the sender.
    void frameRendered();

private:
    void runtimeLoaded(quint64 ticket, NDIRuntime::Result loaded);
    void scheduleRender();
    void renderFinished();
    void senderFailed(const std::weak_ptr<NDISender>& failed, const NDIError& error);

    RuntimeLoader m_loadRuntime;
    FrameRenderer m_renderFrame;
    std::shared_ptr<NDISender> m_sender;
    QString m_text;
    BroadcastStyle m_style;
    // A start waits for the runtime; a stop meanwhile clears it.
    bool m_loading = false;
    quint64 m_loadTicket = 0;
    bool m_renderInFlight = false;
    bool m_renderAgain = false;
    // Hops from other threads check this before touching the output.
    std::shared_ptr<NDIOutput*> m_self;
    // The runtime's loading, and one render at a time; declared last so they
    // are drained before the rest goes.
    QThreadPool m_loadQueue;
    QThreadPool m_renderQueue;
};

} // namespace vesperon

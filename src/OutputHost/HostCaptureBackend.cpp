#include "HostCaptureBackend.h"

#include <Platform/Core/Error.h>

namespace vesperon {

using namespace OutputHostProtocol;

namespace {

// Why a capture could not start in the host, as the window capture's failure shows it.
class HostCaptureError : public vesperon::Error {
public:
    QString description() const override { return QStringLiteral("출력 화면 프로그램에 연결되어 있지 않습니다"); }
};

// The host's capture ends by itself only when the window it reads is gone.
const QString kWindowClosed = QStringLiteral("공유하던 창이 닫혔습니다");
const QString kConnectionLost = QStringLiteral("출력 화면 프로그램과의 연결이 끊겼습니다");

} // namespace

struct HostCaptureBackend::State {
    struct Request {
        quint64 serial = 0;
        Callbacks callbacks;
        // The host said frames flow.
        bool running = false;
    };

    std::function<bool(const Command&)> send;
    std::optional<Request> request;
    quint64 lastSerial = 0;
};

class HostCaptureBackend::Stream final : public WindowCaptureStream {
public:
    Stream(std::weak_ptr<State> state, quint64 serial) : m_state(std::move(state)), m_serial(serial) {}
    ~Stream() override
    {
        // A stream whose capture failed or ended has nothing left in the host to stop.
        const std::shared_ptr<State> state = m_state.lock();
        if (!state || !state->request || state->request->serial != m_serial)
            return;
        state->request.reset();
        if (state->send)
            state->send(StopCaptureCommand{});
    }

private:
    std::weak_ptr<State> m_state;
    quint64 m_serial;
};

HostCaptureBackend::HostCaptureBackend(std::function<bool(const Command&)> send,
                                       std::function<QList<DesktopWindow>()> windows)
    : m_state(std::make_shared<State>()), m_windows(std::move(windows))
{
    m_state->send = std::move(send);
}

HostCaptureBackend::~HostCaptureBackend()
{
    // A stream that outlives the backend finds nothing to stop and sends nothing.
    m_state->request.reset();
    m_state->send = nullptr;
}

QList<DesktopWindow> HostCaptureBackend::windows()
{
    return m_windows ? m_windows() : QList<DesktopWindow>();
}

std::unique_ptr<WindowCaptureStream> HostCaptureBackend::start(const DesktopWindow& window, QSize, Callbacks callbacks)
{
    State& state = *m_state;
    const quint64 serial = ++state.lastSerial;
    // Replaced: whatever was asked before is the host's to stop as it starts this one.
    state.request.reset();
    if (!state.send || !state.send(CaptureWindowCommand{serial, window.id, window.pixelSize}))
        throw HostCaptureError();
    state.request = State::Request{serial, std::move(callbacks), false};
    return std::make_unique<Stream>(m_state, serial);
}

void HostCaptureBackend::started(const CaptureStartedEvent& event)
{
    State& state = *m_state;
    if (!state.request || state.request->serial != event.serial || state.request->running)
        return;
    const Callbacks callbacks = state.request->callbacks;
    if (event.error.isEmpty())
        state.request->running = true;
    else
        state.request.reset();
    if (callbacks.started)
        callbacks.started(event.error);
}

void HostCaptureBackend::preview(const CapturePreviewEvent& event)
{
    const State& state = *m_state;
    if (!state.request || !state.request->running || state.request->serial != event.serial)
        return;
    if (state.request->callbacks.frame)
        state.request->callbacks.frame(event.image);
}

bool HostCaptureBackend::ended()
{
    State& state = *m_state;
    // Commands are applied in order: an end that arrives before this side's
    // start was answered belongs to a capture it replaced.
    if (!state.request || !state.request->running)
        return false;
    const Callbacks callbacks = state.request->callbacks;
    state.request.reset();
    if (callbacks.ended)
        callbacks.ended(kWindowClosed);
    return true;
}

bool HostCaptureBackend::connectionEnded()
{
    State& state = *m_state;
    if (!state.request)
        return false;
    const State::Request request = *state.request;
    state.request.reset();
    if (!request.running) {
        if (request.callbacks.started)
            request.callbacks.started(kConnectionLost);
        return false;
    }
    if (request.callbacks.ended)
        request.callbacks.ended(kConnectionLost);
    return true;
}

bool HostCaptureBackend::isRunning() const
{
    return m_state->request && m_state->request->running;
}

} // namespace vesperon

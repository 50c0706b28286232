#pragma once

// A window-capture backend whose streams do nothing by themselves: a test
// raises their callbacks, as the streaming thread would, and decides whether
// listing windows or starting a stream fails.
#include <OutputKit/Capture/WindowCapture.h>
#include <OutputKit/Capture/WindowCaptureBackend.h>
#include <Platform/Core/Error.h>

#include <QColor>
#include <QImage>
#include <QTest>

#include <memory>

namespace vesperon::test {

class FakeListError : public Error {
public:
    QString description() const override { return QStringLiteral("목록 없음"); }
};

class FakeSetupError : public Error {
public:
    QString description() const override { return QStringLiteral("설정 실패"); }
};

class FakeCaptureBackend final : public WindowCaptureBackend {
public:
    struct Started {
        DesktopWindow window;
        QSize size;
        Callbacks callbacks;
    };

    class Stream final : public WindowCaptureStream {
    public:
        explicit Stream(int* alive) : m_alive(alive) { ++*m_alive; }
        ~Stream() override { --*m_alive; }

    private:
        int* m_alive;
    };

    QList<DesktopWindow> windows() override
    {
        if (listFails)
            throw FakeListError();
        return offered;
    }
    std::unique_ptr<WindowCaptureStream> start(const DesktopWindow& window, QSize size, Callbacks callbacks) override
    {
        if (startFails)
            throw FakeSetupError();
        starts.append(Started{window, size, std::move(callbacks)});
        return std::make_unique<Stream>(&aliveStreams);
    }

    QList<DesktopWindow> offered{{11, QStringLiteral("화상 회의"), QSize(1280, 720), QString()}};
    QList<Started> starts;
    bool listFails = false;
    bool startFails = false;
    int aliveStreams = 0;
};

inline QImage frameOf(QColor color, QSize size = QSize(64, 36))
{
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(color);
    return frame;
}

// A capture over the fake backend, counting the ends it reports.
struct CaptureRig {
    FakeCaptureBackend* backend = nullptr;
    std::unique_ptr<WindowCapture> capture;
    int ended = 0;

    CaptureRig()
    {
        auto owned = std::make_unique<FakeCaptureBackend>();
        backend = owned.get();
        capture = std::make_unique<WindowCapture>(std::move(owned));
        capture->onEnded = [this] { ++ended; };
    }

    // Starts a capture of the first offered window; with `completes` its start
    // succeeds and the capture runs once the outcome has hopped here.
    void start(bool completes = true)
    {
        capture->startCapture(backend->offered.first());
        if (completes) {
            backend->starts.last().callbacks.started(QString());
            QTRY_VERIFY(capture->isCapturing());
        }
    }
    const FakeCaptureBackend::Callbacks& callbacks() const { return backend->starts.last().callbacks; }
};

} // namespace vesperon::test

#include "GStreamerWindowCapture.h"

#include <OutputKit/OutputLog.h>

#include <QCoreApplication>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>

namespace vesperon {

namespace {

// Why GStreamer could not build or start the capture.
class CaptureSetupError : public Error {
public:
    explicit CaptureSetupError(QString reason) : m_reason(std::move(reason)) {}
    QString description() const override { return m_reason; }

private:
    QString m_reason;
};

class GStreamerStream final : public WindowCaptureStream {
public:
    GStreamerStream(GstElement* pipeline, WindowCaptureBackend::Callbacks callbacks)
        : m_pipeline(pipeline), m_callbacks(std::move(callbacks))
    {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
        GstAppSinkCallbacks sinkCallbacks{};
        sinkCallbacks.new_sample = &GStreamerStream::newSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &sinkCallbacks, this, nullptr);
        gst_object_unref(sink);

        GstBus* bus = gst_element_get_bus(m_pipeline);
        gst_bus_set_sync_handler(bus, &GStreamerStream::busMessage, this, nullptr);
        gst_object_unref(bus);
    }

    ~GStreamerStream() override
    {
        // Setting the pipeline to NULL joins its streaming threads, so no
        // callback of this stream runs after it.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(m_pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_pipeline);
    }

    void play()
    {
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw CaptureSetupError(QStringLiteral("창을 캡처할 수 없습니다"));
    }

private:
    static GstFlowReturn newSample(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<GStreamerStream*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_OK;
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        int width = 0;
        int height = 0;
        GstMapInfo map;
        if (structure && buffer && gst_structure_get_int(structure, "width", &width) &&
            gst_structure_get_int(structure, "height", &height) && width > 0 && height > 0 &&
            gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const qsizetype stride = qsizetype(width) * 4;
            if (map.size >= gsize(stride * height)) {
                // A copy: the buffer goes back to GStreamer when this returns.
                const QImage frame =
                    QImage(map.data, width, height, stride, QImage::Format_ARGB32_Premultiplied).copy();
                self->markStarted();
                if (self->m_callbacks.frame)
                    self->m_callbacks.frame(frame);
            }
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    static GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer data)
    {
        auto* self = static_cast<GStreamerStream*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            self->markStarted();
            break;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            const QString reason = error ? QString::fromUtf8(error->message) : QString();
            qCWarning(lcOutputKit) << "WindowCapture: GStreamer error:" << reason << (debug ? debug : "");
            g_clear_error(&error);
            g_free(debug);
            self->finish(reason.isEmpty() ? QStringLiteral("창을 캡처할 수 없습니다") : reason);
            break;
        }
        case GST_MESSAGE_EOS:
            self->finish(QStringLiteral("창이 닫혔습니다"));
            break;
        default:
            break;
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    void markStarted()
    {
        if (!m_started.exchange(true) && m_callbacks.started)
            m_callbacks.started(QString());
    }

    // An error before the first frame is a failed start; after it, the end of the capture.
    void finish(const QString& reason)
    {
        if (m_finished.exchange(true))
            return;
        if (!m_started.exchange(true)) {
            if (m_callbacks.started)
                m_callbacks.started(reason);
        } else if (m_callbacks.ended) {
            m_callbacks.ended();
        }
    }

    GstElement* m_pipeline;
    WindowCaptureBackend::Callbacks m_callbacks;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
};

} // namespace

GStreamerWindowCapture::GStreamerWindowCapture() = default;

QList<DesktopWindow> GStreamerWindowCapture::windows()
{
    return DesktopWindows::list(QCoreApplication::applicationPid());
}

std::unique_ptr<WindowCaptureStream> GStreamerWindowCapture::start(const DesktopWindow& window, QSize size,
                                                                   Callbacks callbacks)
{
    // ximagesrc on a window that is gone ends in Xlib's fatal error handler,
    // which would end the program: it is asked only about a window that exists.
    if (!DesktopWindows::exists(window.id))
        throw CaptureSetupError(QStringLiteral("창이 닫혔습니다"));
    // The window's own rate is capped at 30 frames a second; videoscale keeps
    // the picture's proportions inside the requested size.
    const QString description =
        QStringLiteral("ximagesrc xid=%1 use-damage=false show-pointer=false ! videorate drop-only=true "
                       "! video/x-raw,framerate=30/1 ! videoconvert ! videoscale add-borders=true "
                       "! video/x-raw,format=BGRA,width=%2,height=%3,pixel-aspect-ratio=1/1 "
                       "! appsink name=sink max-buffers=5 drop=true sync=false")
            .arg(window.id)
            .arg(size.width())
            .arg(size.height());
    // GStreamer is started on the first capture, not with the outputs: on a
    // user's first start it builds its plugin registry, which takes a second.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (error) {
        const QString reason = QString::fromUtf8(error->message);
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        throw CaptureSetupError(reason);
    }
    auto stream = std::make_unique<GStreamerStream>(pipeline, std::move(callbacks));
    stream->play();
    return stream;
}

} // namespace vesperon

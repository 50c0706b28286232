#include "StreamingThreads.h"

#include <MediaKit/MediaKitLog.h>

#include <Platform/Processes/ThreadPriority.h>

#include <gst/gst.h>

#include <mutex>

namespace vesperon {
namespace {

// A streaming task's function, carried to the thread made for it.
struct Job {
    GstTaskPoolFunction function;
    gpointer data;
};

gpointer runLowered(gpointer data)
{
    Job* job = static_cast<Job*>(data);
    ThreadPriority::lowerCurrentThread();
    job->function(job->data);
    delete job;
    return nullptr;
}

} // namespace
} // namespace vesperon

extern "C" {

// A task pool that gives each task a thread of its own, lowered, and ends it
// with the task: none of them ever serves an output's pipeline.
struct VesperonLoweredTaskPool {
    GstTaskPool parent;
};

struct VesperonLoweredTaskPoolClass {
    GstTaskPoolClass parentClass;
};

G_DEFINE_TYPE(VesperonLoweredTaskPool, vesperon_lowered_task_pool, GST_TYPE_TASK_POOL)

static void vesperon_lowered_task_pool_prepare(GstTaskPool*, GError**) {}

static void vesperon_lowered_task_pool_cleanup(GstTaskPool*) {}

static gpointer vesperon_lowered_task_pool_push(GstTaskPool*, GstTaskPoolFunction function, gpointer data,
                                                GError** error)
{
    auto* job = new vesperon::Job{function, data};
    GThread* thread = g_thread_try_new("vesperon-lowered", vesperon::runLowered, job, error);
    if (!thread)
        delete job;
    return thread;
}

static void vesperon_lowered_task_pool_join(GstTaskPool*, gpointer id)
{
    if (id)
        g_thread_join(static_cast<GThread*>(id));
}

static void vesperon_lowered_task_pool_class_init(VesperonLoweredTaskPoolClass* klass)
{
    auto* poolClass = GST_TASK_POOL_CLASS(klass);
    poolClass->prepare = vesperon_lowered_task_pool_prepare;
    poolClass->cleanup = vesperon_lowered_task_pool_cleanup;
    poolClass->push = vesperon_lowered_task_pool_push;
    poolClass->join = vesperon_lowered_task_pool_join;
}

static void vesperon_lowered_task_pool_init(VesperonLoweredTaskPool*) {}

} // extern "C"

namespace vesperon::StreamingThreads {
namespace {

constexpr char kHookedKey[] = "vesperon-lowered-streaming";

// Never freed: tasks of pipelines still running keep a reference anyway.
GstTaskPool* loweredPool()
{
    static GstTaskPool* const pool = [] {
        auto* made = GST_TASK_POOL(g_object_new(vesperon_lowered_task_pool_get_type(), nullptr));
        gst_object_ref_sink(made);
        return made;
    }();
    return pool;
}

void noJob(gpointer, gpointer) {}

// Runs on the thread that starts a task, before the task's thread exists.
void onStreamStatus(GstBus*, GstMessage* message, gpointer)
{
    GstStreamStatusType type = GST_STREAM_STATUS_TYPE_CREATE;
    GstElement* owner = nullptr;
    gst_message_parse_stream_status(message, &type, &owner);
    if (type != GST_STREAM_STATUS_TYPE_CREATE)
        return;
    const GValue* value = gst_message_get_stream_status_object(message);
    if (!value || !G_VALUE_HOLDS_OBJECT(value) || !GST_IS_TASK(g_value_get_object(value)))
        return;
    gst_task_set_pool(GST_TASK(g_value_get_object(value)), loweredPool());
}

} // namespace

void prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Making a shared pool is what fixes the scheduling its threads copy;
        // this one never runs a job.
        GError* error = nullptr;
        GThreadPool* pool = g_thread_pool_new(noJob, nullptr, 1, FALSE, &error);
        if (pool)
            g_thread_pool_free(pool, TRUE, FALSE);
        if (error) {
            qCWarning(lcMediaKit) << "shared streaming threads not prepared:" << error->message;
            g_error_free(error);
        }
    });
}

void lowerPipelineOf(GstElement* element)
{
    if (!element)
        return;
    // The top-level bin's bus: every element's stream status reaches it on the
    // posting thread. Read without the objects' locks: a bin calls in here
    // while it holds its own, and a pipeline's place and bus stay as they are.
    GstObject* top = GST_OBJECT_CAST(element);
    while (GST_OBJECT_PARENT(top))
        top = GST_OBJECT_PARENT(top);
    if (top == GST_OBJECT_CAST(element) || !GST_IS_ELEMENT(top) || !GST_ELEMENT_BUS(top))
        return;
    GstBus* bus = GST_BUS(gst_object_ref(GST_ELEMENT_BUS(top)));
    // Once per bus: a player keeps its pipeline, and its bus, from one source to the next.
    if (!g_object_get_data(G_OBJECT(bus), kHookedKey)) {
        g_object_set_data(G_OBJECT(bus), kHookedKey, GINT_TO_POINTER(1));
        // Emitted after Qt's own sync handler, which lets stream status pass.
        gst_bus_enable_sync_message_emission(bus);
        g_signal_connect(bus, "sync-message::stream-status", G_CALLBACK(onStreamStatus), nullptr);
    }
    gst_object_unref(bus);
}

} // namespace vesperon::StreamingThreads

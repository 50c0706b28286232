/*
 * Plays local files through a GStreamer source element of its own, which holds back reading until
 * the player has finished taking the source. Setting a source rewrites the file URL to a private
 * scheme with a gate number, hands it to the player and then opens that gate. GStreamer makes the
 * element for the scheme, the element looks up its gate by the number, and its streaming thread
 * waits there before the first read. The gate table is shared by the whole process, and each gate
 * is shared between the table and the elements that found it.
 */
#include "PlayerSource.h"

#include <MediaKit/Probe/LocalDecoding.h>
#include <MediaKit/MediaKitLog.h>
#include "StreamingThreads.h"

#include <QCoreApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QThread>
#include <QUrlQuery>

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesperon {

namespace {

// The element registers this scheme and the URL functions below test for it, so both sides have to
// use the same constant.
constexpr auto scheme = "vesperon-file";
constexpr auto gateKey = "gate";
constexpr auto backgroundKey = "background";

// The mutex guards isOpen and also the unlocked flag of each source waiting here, since the wait
// tests both. A gate opens once and is never closed again.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool isOpen = false;
};

// Gates not yet opened, by number. An opened gate leaves the table, so a
// source made again later for the same URL reads at once.
struct Gates {
    // Guards the table and the counter. It is never held together with a gate's mutex, so the two
    // have no lock order to keep.
    std::mutex mutex;
    std::unordered_map<quint64, std::shared_ptr<Gate>> closed;
    quint64 next = 1;
};

Gates& gates()
{
    static Gates table;
    return table;
}

// None for another scheme, for a missing gate item and for a value that is not a number, such as
// gate=abc.
std::optional<quint64> gateNumber(const QUrl& url)
{
    if (url.scheme() != QLatin1String(scheme))
        return std::nullopt;
    bool ok = false;
    const quint64 number = QUrlQuery(url).queryItemValue(QLatin1String(gateKey)).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// Streaming-thread state of one source element; the element's struct is C and holds it by pointer.
struct SourceState {
    QByteArray uri;
    QString path;
    // Null when the URL named no closed gate; reads then do not wait.
    std::shared_ptr<Gate> gate;
    // -1 whenever no file is open, so that stop closes a descriptor at most once.
    int fd = -1;
    guint64 size = 0;
    // Set while a state change or flush asks the streaming thread to let go.
    bool unlocked = false;
    // Its pipeline decodes for background work.
    bool background = false;
};

} // namespace

} // namespace vesperon

extern "C" {

// GObject casts between instance and parent pointers, so the parent has to stay the first member.
// The same holds for the class struct below.
struct VesperonGatedFileSrc {
    GstBaseSrc parent;
    vesperon::SourceState* state;
};

struct VesperonGatedFileSrcClass {
    GstBaseSrcClass parentClass;
};

static void vesperon_gated_file_src_uri_handler_init(gpointer iface, gpointer data);

// Defines the type function used at registration and the parent class pointer that finalize and
// setBus chain through. The interface is what lets GStreamer find this element by its URI scheme.
G_DEFINE_TYPE_WITH_CODE(VesperonGatedFileSrc, vesperon_gated_file_src, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, vesperon_gated_file_src_uri_handler_init))

} // extern "C"

namespace vesperon {

namespace {

// Also takes a GstURIHandler pointer, because a GObject interface pointer is the address of the
// instance itself. Valid from the element's init until finalize.
SourceState& stateOf(gpointer element)
{
    return *reinterpret_cast<VesperonGatedFileSrc*>(element)->state;
}

void finalize(GObject* object)
{
    // Has to come before the parent's finalize, after which the instance may no longer be touched.
    delete reinterpret_cast<VesperonGatedFileSrc*>(object)->state;
    G_OBJECT_CLASS(vesperon_gated_file_src_parent_class)->finalize(object);
}

// Opens the file without waiting for the gate; only fill waits. Anything but a regular file, a
// directory for example, is refused, and a failure leaves fd at -1.
gboolean start(GstBaseSrc* source)
{
    SourceState& state = stateOf(source);
    state.fd = ::open(QFile::encodeName(state.path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (state.fd < 0 || fstat(state.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (state.fd >= 0)
            ::close(state.fd);
        state.fd = -1;
        GST_ELEMENT_ERROR(source, RESOURCE, NOT_FOUND, ("Could not open \"%s\".", state.path.toUtf8().constData()),
                          (nullptr));
        return FALSE;
    }
    // Taken once here; getSize reports this number until the next start.
    state.size = guint64(info.st_size);
    return TRUE;
}

gboolean stop(GstBaseSrc* source)
{
    SourceState& state = stateOf(source);
    if (state.fd >= 0)
        ::close(state.fd);
    state.fd = -1;
    return TRUE;
}

gboolean getSize(GstBaseSrc* source, guint64* size)
{
    *size = stateOf(source).size;
    return TRUE;
}

// Holds for every file, since start accepts only regular files and fill reads at any offset.
gboolean isSeekable(GstBaseSrc*)
{
    return TRUE;
}

void setUnlocked(GstBaseSrc* source, bool unlocked)
{
    SourceState& state = stateOf(source);
    if (!state.gate)
        return;
    {
        // Changing the flag under the gate's mutex keeps a reader from missing it between testing
        // the condition and falling asleep.
        std::lock_guard lock(state.gate->mutex);
        state.unlocked = unlocked;
    }
    state.gate->changed.notify_all();
}

// Wakes a read waiting at the gate, so that a state change or flush never waits for the gate.
gboolean unlock(GstBaseSrc* source)
{
    setUnlocked(source, true);
    return TRUE;
}

// Called by the base class once the state change or flush is over; a later fill waits at a closed
// gate again.
gboolean unlockStop(GstBaseSrc* source)
{
    setUnlocked(source, false);
    return TRUE;
}

// Fills one buffer from the given offset. With 4096 bytes asked at offset 4096 of a 6000-byte
// file, the first read gives 1904 and the next 0, so the buffer shrinks to 1904 and ends at offset
// 6000. A call at offset 6000 reads nothing and reports the end of the stream.
GstFlowReturn fill(GstBaseSrc* source, guint64 offset, guint length, GstBuffer* buffer)
{
    SourceState& state = stateOf(source);
    if (state.gate) {
        std::unique_lock lock(state.gate->mutex);
        state.gate->changed.wait(lock, [&] { return state.gate->isOpen || state.unlocked; });
        // Woken by unlock with the gate still closed: this is a flush, not an error, and nothing
        // has been read.
        if (!state.gate->isOpen)
            return GST_FLOW_FLUSHING;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE))
        return GST_FLOW_ERROR;
    gsize done = 0;
    while (done < length) {
        // pread leaves the descriptor's position alone, so a seek needs no work here beyond a new
        // offset. It may return less than asked, hence the loop.
        const ssize_t got = pread(state.fd, map.data + done, length - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            gst_buffer_unmap(buffer, &map);
            GST_ELEMENT_ERROR(source, RESOURCE, READ, (nullptr), ("%s", g_strerror(errno)));
            return GST_FLOW_ERROR;
        }
        if (got == 0)
            break;
        done += gsize(got);
    }
    gst_buffer_unmap(buffer, &map);
    if (done == 0 && length > 0)
        return GST_FLOW_EOS;
    gst_buffer_resize(buffer, 0, gssize(done));
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + done;
    return GST_FLOW_OK;
}

GstURIType uriType(GType)
{
    return GST_URI_SRC;
}

const gchar* const* protocols(GType)
{
    static const gchar* const names[] = {scheme, nullptr};
    return names;
}

// Returns a copy that the caller frees, as the URI handler interface expects.
gchar* getUri(GstURIHandler* handler)
{
    const QByteArray& uri = stateOf(handler).uri;
    return uri.isEmpty() ? nullptr : g_strdup(uri.constData());
}

// Takes path, background mark and gate from the URL. A number no longer in the table belongs to a
// gate already opened, so the source gets no gate and reads at once.
gboolean setUri(GstURIHandler* handler, const gchar* uri, GError** error)
{
    const QUrl url(QString::fromUtf8(uri));
    const QUrl file = PlayerSource::fileUrl(url);
    if (!file.isLocalFile()) {
        g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "Not a gated file: %s", uri);
        return FALSE;
    }
    SourceState& state = stateOf(handler);
    state.uri = uri;
    state.path = file.toLocalFile();
    // The presence of the item decides, not its value.
    state.background = QUrlQuery(url).hasQueryItem(QLatin1String(backgroundKey));
    // An element given a second URI must not go on waiting at the gate of the first.
    state.gate.reset();
    if (const std::optional<quint64> number = gateNumber(url)) {
        Gates& table = gates();
        std::lock_guard lock(table.mutex);
        if (auto found = table.closed.find(*number); found != table.closed.end())
            state.gate = found->second;
    }
    return TRUE;
}

// The source is made and named before it joins its pipeline. A bin hands its
// bus to an element it has just taken in (GStreamer sends no notice of the
// new parent itself): from then on, and before the decoding elements behind
// the source exist, a background pipeline is moved to lowered threads.
void setBus(GstElement* element, GstBus* bus)
{
    GST_ELEMENT_CLASS(vesperon_gated_file_src_parent_class)->set_bus(element, bus);
    // A null bus means the element is leaving its bin, where there is no pipeline to lower.
    if (bus && stateOf(element).background)
        StreamingThreads::lowerPipelineOf(element);
}

// Callers that arrive together wait until the first has finished, so the element is registered
// when any of them returns. GStreamer has to be initialized before the registration.
void registerSource()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        LocalDecoding::enforce();
        if (!gst_element_register(nullptr, "vesperongatedfilesrc", GST_RANK_PRIMARY,
                                  vesperon_gated_file_src_get_type()))
            qCWarning(lcMediaKit) << "Could not register the gated file source; players read files directly";
    });
}

} // namespace

// Undoes the rewriting of closedGate: the scheme becomes file again and the null query removes
// gate and background items. URLs of other schemes come back unchanged.
QUrl PlayerSource::fileUrl(const QUrl& playerSource)
{
    if (playerSource.scheme() != QLatin1String(scheme))
        return playerSource;
    QUrl file = playerSource;
    file.setScheme(QStringLiteral("file"));
    file.setQuery(QString());
    return file;
}

// Each call for a local file adds a closed gate to the table, and the caller has to pass the
// returned URL to open(), or its reads keep waiting. For the path /a/b.mp4 with the first gate and
// background work, the query becomes gate=1&background=1. A URL that is not a local file comes
// back unchanged and without a gate.
QUrl PlayerSource::closedGate(const QUrl& url, Work work)
{
    if (!url.isLocalFile())
        return url;
    registerSource();
    Gates& table = gates();
    quint64 number = 0;
    {
        std::lock_guard lock(table.mutex);
        number = table.next++;
        // In the table before the URL exists, so an element made from that URL finds its gate.
        table.closed.emplace(number, std::make_shared<Gate>());
    }
    QUrl gated = url;
    gated.setScheme(QLatin1String(scheme));
    QUrlQuery query;
    query.addQueryItem(QLatin1String(gateKey), QString::number(number));
    if (work == Work::background)
        query.addQueryItem(QLatin1String(backgroundKey), QStringLiteral("1"));
    gated.setQuery(query);
    return gated;
}

// Does nothing for a URL without a gate number or for a gate already opened, so a repeated call
// has no effect.
void PlayerSource::open(const QUrl& gatedUrl)
{
    const std::optional<quint64> number = gateNumber(gatedUrl);
    if (!number)
        return;
    std::shared_ptr<Gate> gate;
    {
        Gates& table = gates();
        std::lock_guard lock(table.mutex);
        auto found = table.closed.find(*number);
        if (found == table.closed.end())
            return;
        // Taken out under the table's lock; the local pointer keeps the gate alive until the
        // waiting readers have been told.
        gate = std::move(found->second);
        table.closed.erase(found);
    }
    {
        std::lock_guard lock(gate->mutex);
        gate->isOpen = true;
    }
    gate->changed.notify_all();
}

void PlayerSource::set(QMediaPlayer& player, const QUrl& url, Work work)
{
    // Before this thread, or a player's, can make GLib's shared threads.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        StreamingThreads::prepare();
    // Before the player's backend makes its first pipeline.
    registerSource();
    if (!url.isEmpty() && !url.isLocalFile()) {
        // A player reads only local files: anything else would be fetched by
        // whoever handles the address, the network included.
        qCWarning(lcMediaKit) << "Refusing to play" << url.toString(QUrl::RemoveUserInfo) << ": not a local file";
        // Clears the player, so a refused URL does not leave the previous source in place.
        player.setSource(QUrl());
        return;
    }
    const QUrl gated = closedGate(url, work);
    // The gate stays closed throughout this call: a streaming thread started by it waits in fill
    // and gets its first bytes after open(). An empty URL gets no gate and simply clears the
    // player.
    player.setSource(gated);
    open(gated);
}

} // namespace vesperon

extern "C" {

// Runs once, before the first element is made, and points the virtual functions at the code above.
// Since fill is set and not create, the base class allocates the buffers; it also looks for the
// pad template by the name "src".
static void vesperon_gated_file_src_class_init(VesperonGatedFileSrcClass* klass)
{
    static GstStaticPadTemplate sourceTemplate =
        GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
    G_OBJECT_CLASS(klass)->finalize = vesperon::finalize;
    auto* elementClass = GST_ELEMENT_CLASS(klass);
    elementClass->set_bus = vesperon::setBus;
    gst_element_class_add_static_pad_template(elementClass, &sourceTemplate);
    gst_element_class_set_static_metadata(elementClass, "Gated file source", "Source/File",
                                          "Reads a file once its player has finished setting it as its source",
                                          "Vesperon");
    auto* baseClass = GST_BASE_SRC_CLASS(klass);
    baseClass->start = vesperon::start;
    baseClass->stop = vesperon::stop;
    baseClass->get_size = vesperon::getSize;
    baseClass->is_seekable = vesperon::isSeekable;
    baseClass->unlock = vesperon::unlock;
    baseClass->unlock_stop = vesperon::unlockStop;
    baseClass->fill = vesperon::fill;
}

static void vesperon_gated_file_src_init(VesperonGatedFileSrc* self)
{
    // Made together with the element, so the state exists before setUri or any other callback asks
    // for it.
    self->state = new vesperon::SourceState;
    // Makes the offsets and sizes passed to fill and getSize count bytes.
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

static void vesperon_gated_file_src_uri_handler_init(gpointer iface, gpointer)
{
    auto* handler = static_cast<GstURIHandlerInterface*>(iface);
    handler->get_type = vesperon::uriType;
    handler->get_protocols = vesperon::protocols;
    handler->get_uri = vesperon::getUri;
    handler->set_uri = vesperon::setUri;
}

} // extern "C"

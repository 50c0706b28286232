/*
 * Samples a rectangle of the X root window into one shared memory image and compares or hands out
 * the pictures. The constructor builds the whole chain of connection, image, segment and server
 * attachment, and stops with an error text at the first step that fails; an empty error is what
 * makes the watcher valid. Each later call goes through read(), which overwrites the shared
 * pixels, and current(), which wraps them without copying. A picture that must outlive the next
 * read therefore has to be copied.
 */
#include "ScreenWatcher.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace vesperon::test {

namespace {

// Once a millisecond, as fcad polls: often enough to see every frame of a
// 60 Hz output, seldom enough to leave the server time to draw.
constexpr auto kPoll = std::chrono::milliseconds(1);

// A failed request must fail the test, not end it: Xlib's default handler exits.
thread_local bool t_failed = false;

// Xlib calls this on the thread that is handling the connection's replies, so the flag is seen by
// the code that made the request. The return value is ignored by Xlib.
int noteError(Display*, XErrorEvent*)
{
    t_failed = true;
    return 0;
}

} // namespace

// Owns the X and shared memory resources, each member at its empty value until the constructor
// reaches its step.
struct ScreenWatcher::X {
    Display* display = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
    QByteArray last;
    QString error;

    // Cleans up after a constructor that stopped at any step, hence a test before each release.
    // The server's attachment goes first and the connection last, since detaching still needs the
    // display.
    ~X()
    {
        if (attached)
            XShmDetach(display, &segment);
        if (image)
            XDestroyImage(image);
        // shmat() reports failure as the pointer -1, not as null, so both values mean that nothing
        // is mapped.
        if (segment.shmaddr && segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment.shmaddr);
        if (display)
            XCloseDisplay(display);
    }

    // Needs an image. The row length comes from Xlib and includes any padding: at 32 bits per
    // pixel, 1920 x 1080 gives 7680 * 1080 = 8294400 bytes.
    qsizetype bytes() const { return qsizetype(image->bytes_per_line) * image->height; }
};

ScreenWatcher::ScreenWatcher(const QRect& region) : m_region(region), m_x(std::make_unique<X>())
{
    m_x->display = XOpenDisplay(nullptr);
    if (!m_x->display) {
        m_x->error = QStringLiteral("no X server on DISPLAY=") + qEnvironmentVariable("DISPLAY");
        return;
    }
    XSetErrorHandler(noteError);
    if (!XShmQueryExtension(m_x->display)) {
        m_x->error = QStringLiteral("the X server has no shared-memory extension");
        return;
    }
    const int screen = DefaultScreen(m_x->display);
    const QRect root(0, 0, DisplayWidth(m_x->display, screen), DisplayHeight(m_x->display, screen));
    // The X server answers a read that reaches outside the root window with an error, so such a
    // region is turned down here.
    if (region.isEmpty() || !root.contains(region)) {
        m_x->error = QStringLiteral("the region lies outside the root window");
        return;
    }
    if (DefaultDepth(m_x->display, screen) != 24) {
        m_x->error = QStringLiteral("the root window is not 24 bits deep");
        return;
    }
    m_x->image = XShmCreateImage(m_x->display, DefaultVisual(m_x->display, screen), 24, ZPixmap, nullptr, &m_x->segment,
                                 uint(region.width()), uint(region.height()));
    // current() presents the pixels as RGB32, which holds only for four bytes per pixel; a depth
    // of 24 alone does not settle that.
    if (!m_x->image || m_x->image->bits_per_pixel != 32) {
        m_x->error = QStringLiteral("no 32-bit shared image");
        return;
    }
    m_x->segment.shmid = shmget(IPC_PRIVATE, size_t(m_x->bytes()), IPC_CREAT | 0600);
    if (m_x->segment.shmid < 0) {
        m_x->error = QStringLiteral("no shared memory segment");
        return;
    }
    m_x->segment.shmaddr = m_x->image->data = static_cast<char*>(shmat(m_x->segment.shmid, nullptr, 0));
    m_x->segment.readOnly = False;
    // Marked for removal at once: the segment goes with the last process that holds it.
    shmctl(m_x->segment.shmid, IPC_RMID, nullptr);
    if (m_x->segment.shmaddr == reinterpret_cast<char*>(-1)) {
        m_x->error = QStringLiteral("the shared memory segment cannot be mapped");
        return;
    }
    t_failed = false;
    m_x->attached = XShmAttach(m_x->display, &m_x->segment);
    // XShmAttach() only queues the request. The round trip makes a refusal reach noteError()
    // before the flag is tested.
    XSync(m_x->display, False);
    if (!m_x->attached || t_failed) {
        // Keeps the destructor from detaching a segment that the server never attached.
        m_x->attached = false;
        m_x->error = QStringLiteral("the X server cannot attach the shared memory (a remote server?)");
        return;
    }
    // A trial read, so that a watcher reported as valid has already delivered one picture.
    if (!read())
        m_x->error = QStringLiteral("the root window cannot be read");
}

ScreenWatcher::~ScreenWatcher() = default;

bool ScreenWatcher::isValid() const
{
    return m_x->error.isEmpty();
}

QString ScreenWatcher::error() const
{
    return m_x->error;
}

bool ScreenWatcher::read()
{
    // Clears what an earlier request left, so the flag speaks for this read alone.
    t_failed = false;
    const bool read =
        XShmGetImage(m_x->display, DefaultRootWindow(m_x->display), m_x->image, m_region.x(), m_region.y(), AllPlanes);
    return read && !t_failed;
}

QImage ScreenWatcher::current() const
{
    // The pixels of a 24-bit TrueColor root are 0x00RRGGBB words, as RGB32 is.
    return QImage(reinterpret_cast<const uchar*>(m_x->image->data), m_x->image->width, m_x->image->height,
                  m_x->image->bytes_per_line, QImage::Format_RGB32);
}

QImage ScreenWatcher::grab()
{
    if (!isValid() || !read())
        return {};
    // The copy detaches the result from the shared memory, which the next read overwrites.
    return current().copy();
}

QString ScreenWatcher::Cadence::describe() const
{
    return QStringLiteral("%1 changes in %2 s (%3/s), median interval %4 ms, longest gap %5 ms")
        .arg(changes)
        .arg(seconds, 0, 'f', 2)
        .arg(perSecond(), 0, 'f', 1)
        .arg(medianGapMs, 0, 'f', 1)
        .arg(longestGapMs, 0, 'f', 1);
}

ScreenWatcher::Cadence ScreenWatcher::watch(int ms, const OnChange& onChange, const std::atomic<bool>* stop)
{
    Cadence cadence;
    if (!isValid() || !read())
        return cadence;
    // The starting picture is the baseline and does not count as a change. Being a deep copy, it
    // stays put while read() refills the shared image.
    QByteArray last(m_x->image->data, m_x->bytes());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(stop && stop->load())) {
        std::this_thread::sleep_for(kPoll);
        if (!read())
            return cadence;
        // Compares with the picture of the last change, byte for byte. Several frames drawn
        // between two polls count as one change, and none if the picture ends up as it was.
        if (std::memcmp(m_x->image->data, last.constData(), size_t(last.size())) != 0) {
            const double at = double(clock.nsecsElapsed()) / 1e6;
            cadence.changedAtMs << at;
            std::memcpy(last.data(), m_x->image->data, size_t(last.size()));
            // The callback runs inside the polling loop, so the time it takes delays the next
            // read.
            if (onChange)
                onChange(at, current());
        }
    }
    // The measured length, not `ms`, since `stop` can end the watch early and the last round can
    // overrun.
    cadence.seconds = double(clock.nsecsElapsed()) / 1e9;
    cadence.changes = int(cadence.changedAtMs.size());
    QList<double> gaps;
    double previous = 0;
    for (double at : cadence.changedAtMs) {
        gaps << at - previous;
        previous = at;
    }
    // The stretch after the last change. With changes at 500 and 520 ms in a 2 s watch it is 1480
    // ms, which beats the gaps of 500 and 20; without a change it is the whole watch.
    const double tail = cadence.seconds * 1000 - previous;
    cadence.longestGapMs = std::max(tail, gaps.isEmpty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
    // The median between changes leaves out the stretch before the first one.
    if (gaps.size() > 1) {
        QList<double> between = gaps.mid(1);
        std::sort(between.begin(), between.end());
        // For an even number of intervals this takes the upper of the middle two: 16 and 18 give
        // 18.
        cadence.medianGapMs = between.at(between.size() / 2);
    }
    return cadence;
}

qint64 ScreenWatcher::waitFor(const std::function<bool(const QImage&)>& accepts, int timeoutMs, QImage* last)
{
    if (!isValid())
        return -1;
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer deadline(timeoutMs);
    // The test comes before the deadline, so even a timeout of 0 looks at the screen once.
    do {
        if (read() && accepts(current())) {
            if (last)
                *last = current().copy();
            return clock.elapsed();
        }
        std::this_thread::sleep_for(kPoll);
    } while (!deadline.hasExpired());
    if (last)
        *last = read() ? current().copy() : QImage();
    return -1;
}

qint64 ScreenWatcher::waitForChange(int timeoutMs)
{
    const QImage before = grab();
    if (before.isNull())
        return -1;
    // The time counts from after the first grab, and any difference in the picture is enough.
    return waitFor([&before](const QImage& now) { return now != before; }, timeoutMs);
}

bool ScreenWatcher::waitForRest(int stillMs, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Each round watches for a full `stillMs` and a change restarts the wait. The deadline is
        // tested only between rounds, so the call can last up to about `stillMs` beyond it.
        if (watch(stillMs).changes == 0)
            return true;
    }
    return false;
}

} // namespace vesperon::test

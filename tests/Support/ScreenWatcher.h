#pragma once

// The viewer's eye on a real X server: a region of the root window read with
// XShmGetImage, as a camera pointed at the projector would see it, from
// outside the program and whatever process draws the outputs. It tells how
// often the region changes (the frames that reached the screen), the longest
// stretch without a change, and waits, bounded, for a picture a test
// expects. Needs DISPLAY to name the X server; isValid() is false without
// one or without the shared-memory extension. One thread; every call blocks
// for as long as it says.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace vesperon::test {

class ScreenWatcher {
public:
    explicit ScreenWatcher(const QRect& region);
    ~ScreenWatcher();
    ScreenWatcher(const ScreenWatcher&) = delete;
    ScreenWatcher& operator=(const ScreenWatcher&) = delete;

    bool isValid() const;
    // Why the watcher could not be made.
    QString error() const;
    QRect region() const { return m_region; }

    // The region as it is now (RGB32); null when the watcher is not valid.
    QImage grab();

    // What a stretch of watching saw. The longest gap counts the stretch from
    // the start to the first change and from the last change to the end, so
    // a screen that stood still the whole time shows a gap as long as the watch.
    struct Cadence {
        int changes = 0;
        double seconds = 0;
        double longestGapMs = 0;
        double medianGapMs = 0;
        // Milliseconds since the start of the watch at which the region changed.
        QList<double> changedAtMs;
        double perSecond() const { return seconds > 0 ? changes / seconds : 0; }
        QString describe() const;
    };
    // Called at every change with the milliseconds since the start of the
    // watch and the picture, which lives only for the call.
    using OnChange = std::function<void(double atMs, const QImage& picture)>;
    // Polls about every millisecond for `ms`, or until `stop` is set (by
    // another thread: a watch beside a blocking step of the test).
    Cadence watch(int ms, const OnChange& onChange = {}, const std::atomic<bool>* stop = nullptr);

    // Polls until `accepts` takes the picture or `timeoutMs` runs out; the
    // milliseconds it took, or -1. `last`, when given, gets the last picture.
    qint64 waitFor(const std::function<bool(const QImage&)>& accepts, int timeoutMs, QImage* last = nullptr);
    // Polls until the region differs from what it shows when called: the
    // milliseconds until the first change, or -1.
    qint64 waitForChange(int timeoutMs);
    // Polls until the region has not changed for `stillMs`: true when it
    // came to rest within `timeoutMs`.
    bool waitForRest(int stillMs, int timeoutMs);

private:
    struct X;
    // Reads the region into the shared image; false when the server refused.
    bool read();
    QImage current() const;

    QRect m_region;
    std::unique_ptr<X> m_x;
};

} // namespace vesperon::test

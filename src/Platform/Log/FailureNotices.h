#pragma once

#include <QObject>
#include <QStringList>

#include <array>
#include <atomic>

namespace vesperon {

// Failures the operator must learn of although no window is concerned: an
// output view's Qt Quick component cannot be made (a module not installed); a
// picture is too large to decode (PictureLimits); the output host process
// cannot be started (the program keeps trying); another Vesperon of this
// user drives the output host (this one waits for it to go);
// the user has no private runtime folder for the output host's socket (the
// outputs then run inside the program).
// (Stores that cannot be written say so through StoreHealth.)
// Each kind is announced once a run, with its one Korean text, for the
// control window's failure line; the log says every occurrence where it
// happens. report() may be called from any thread and never blocks; the
// announcement is emitted on the main thread.
class FailureNotices : public QObject {
    Q_OBJECT

public:
    enum class Kind {
        quickComponentMissing,
        pictureTooLarge,
        outputHostUnavailable,
        outputHostInUse,
        runtimeFolderMissing
    };

    // The one instance, living on the application's thread. Any thread.
    static FailureNotices& instance();

    // Any thread. The first report of a kind in this run is announced; later ones are not.
    static void report(Kind kind);
    // Any thread. The failure has passed (another Vesperon gave the outputs
    // up): its text leaves announced(), withdrawnText is emitted on the main
    // thread, and a later report announces it again. Nothing when it is not
    // announced.
    static void withdraw(Kind kind);

    static QString text(Kind kind);

    // The texts announced so far in this run, oldest first, for a view that
    // starts listening late. Main thread.
    QStringList announced() const { return m_announced; }

signals:
    void announcedText(const QString& text);
    void withdrawnText(const QString& text);

private:
    FailureNotices();

    std::array<std::atomic<bool>, 5> m_reported{};
    QStringList m_announced;
};

} // namespace vesperon

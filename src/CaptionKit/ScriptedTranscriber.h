#pragma once

#include "SermonTranscribing.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vesperon {

// A transcriber that plays a script of timed events instead of listening, for
// tests and demonstrations. A script is a JSON object:
//
//   {"startAfter": 0.2, "startError": "…",
//    "events": [{"at": 0.1, "download": 0.5}, {"at": 0.5, "text": "…", "final": false},
//               {"at": 0.6, "level": 0.4}, {"at": 9, "failed": "…"}]}
//
// Times are seconds after start(). Download reports come at their times
// before the start ends; the start ends at "startAfter" (after the last
// download report when absent), failing with "startError" when given; the
// other events follow at their times, and stop() ends them. Main thread: the
// callbacks come from the main thread's event loop.
class ScriptedTranscriber : public QObject, public SermonTranscribing {
    Q_OBJECT

public:
    struct Step {
        double at = 0;
        std::optional<double> download;
        std::optional<CaptionEvent> event;
    };
    struct Script {
        std::optional<double> startAfter;
        std::optional<QString> startError;
        std::vector<Step> steps;
    };

    // Throws JsonReader::Failure for bytes that are not such a script. Bounded:
    // at most maxSteps events, finite non-negative times.
    static Script parse(const QByteArray& bytes);
    static constexpr std::size_t maxSteps = 100000;

    explicit ScriptedTranscriber(Script script, QObject* parent = nullptr);

    void start(const std::optional<QString>& deviceUID, Downloading downloading, Events events,
               Started started) override;
    void stop(std::function<void()> stopped = {}) override;

    // The device the run asked for, and how often stop() ran; for tests.
    std::optional<QString> requestedDevice() const { return m_requestedDevice; }
    int stopCalls() const { return m_stopCalls; }

private:
    void schedule(double at, std::function<void()> action);

    Script m_script;
    std::optional<QString> m_requestedDevice;
    bool m_running = false;
    int m_stopCalls = 0;
};

} // namespace vesperon

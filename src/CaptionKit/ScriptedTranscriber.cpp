/*
 * Turns a JSON script into timed steps and plays them back as if a speech engine were running.
 * parse() checks the whole script first, so playing needs no checks of its own. start() sets one
 * single-shot timer for each step and one for the end of the start, all counted from the same
 * moment. stop() cancels no timer; it clears a running flag that the caption events look at when
 * they fire.
 */
#include "ScriptedTranscriber.h"

#include "CaptionError.h"

#include <Platform/Json/JsonReader.h>

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vesperon {

namespace {

// Accepts 0 to 86400 inclusive. The upper bound also keeps the later conversion to milliseconds,
// at most 86,400,000, within an int.
double seconds(const JsonReader& reader, std::string_view key)
{
    const double value = reader.number(key);
    if (!std::isfinite(value) || value < 0 || value > 24 * 3600)
        JsonReader::fail(reader.pathOf(key), QStringLiteral("0초에서 하루 사이여야 합니다"));
    return value;
}

} // namespace

ScriptedTranscriber::Script ScriptedTranscriber::parse(const QByteArray& bytes)
{
    const JsonValue root = JsonReader::parseObject(bytes);
    const JsonReader reader(root, QString());
    Script script;
    // An absent value stays unset rather than 0, because start() then waits for the last download
    // report instead.
    if (reader.optionalNumber("startAfter"))
        script.startAfter = seconds(reader, "startAfter");
    script.startError = reader.optionalString("startError");
    const JsonValue::Array& events = reader.array("events");
    // Checked before the loop, so an overlong list is refused without reading its entries.
    if (events.size() > maxSteps)
        JsonReader::fail(reader.pathOf("events"), QStringLiteral("너무 깁니다"));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const JsonReader item = reader.objectAt("events", i);
        Step step;
        step.at = seconds(item, "at");
        // The first key found decides the step, in the order download, text, level, failed; an
        // entry with both "text" and "level" becomes a text event.
        if (const std::optional<double> fraction = item.optionalNumber("download")) {
            // Needed before the clamp, which would let NaN through: both of its comparisons are
            // false.
            if (!std::isfinite(*fraction))
                JsonReader::fail(item.pathOf("download"), QStringLiteral("수가 아닙니다"));
            step.download = std::clamp(*fraction, 0.0, 1.0);
        } else if (const std::optional<QString> text = item.optionalString("text")) {
            // Text without "final" is a guess that later text may replace.
            step.event = CaptionEvent::text(*text, item.optionalBoolean("final").value_or(false));
        } else if (const std::optional<double> level = item.optionalNumber("level")) {
            if (!std::isfinite(*level))
                JsonReader::fail(item.pathOf("level"), QStringLiteral("수가 아닙니다"));
            step.event = CaptionEvent::level(float(std::clamp(*level, 0.0, 1.0)));
        } else if (const std::optional<QString> message = item.optionalString("failed")) {
            step.event = CaptionEvent::failed(*message);
        } else {
            JsonReader::fail(item.path(), QStringLiteral("download, text, level, failed 중 하나가 있어야 합니다"));
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

ScriptedTranscriber::ScriptedTranscriber(Script script, QObject* parent) : QObject(parent), m_script(std::move(script))
{
}

void ScriptedTranscriber::schedule(double at, std::function<void()> action)
{
    // The timer is a child of this object, so deleting the transcriber also drops the steps still
    // due.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // Qt's default coarse timers may be off by 5%, which is 450 ms for a step at 9 s.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [timer, action = std::move(action)] {
        action();
        // Deleted later, since the timer is still emitting its signal here.
        timer->deleteLater();
    });
    timer->start(int(std::llround(at * 1000.0)));
}

void ScriptedTranscriber::start(const std::optional<QString>& deviceUID, Downloading downloading, Events events,
                                Started started)
{
    m_requestedDevice = deviceUID;
    m_running = true;
    double lastDownload = 0;
    for (const Step& step : m_script.steps) {
        if (step.download) {
            // The steps need not be in time order: downloads at 0.3 and then 0.1 still give 0.3.
            lastDownload = std::max(lastDownload, step.at);
            schedule(step.at, [downloading, fraction = *step.download] {
                if (downloading)
                    downloading(fraction);
            });
        } else if (step.event) {
            schedule(step.at, [this, events, event = *step.event] {
                // Checked when the timer fires, so a stop() after scheduling still silences the
                // event.
                if (m_running && events)
                    events(event);
            });
        }
    }
    // Without "startAfter" or downloads this is 0, and the start still ends in a later turn of the
    // event loop, never inside start().
    const double startAt = m_script.startAfter.value_or(lastDownload);
    schedule(startAt, [this, started, error = m_script.startError] {
        if (!started)
            return;
        if (error) {
            // Cleared before the report, so events due after a failed start are dropped.
            m_running = false;
            started(std::make_exception_ptr(CaptionError(*error)));
        } else {
            started(nullptr);
        }
    });
}

void ScriptedTranscriber::stop(std::function<void()> stopped)
{
    ++m_stopCalls;
    // Events still due are dropped; the end of a start still under way is
    // reported all the same, as a real engine's would be.
    m_running = false;
    if (stopped)
        stopped();
}

} // namespace vesperon

#include "moc_ScriptedTranscriber.cpp"

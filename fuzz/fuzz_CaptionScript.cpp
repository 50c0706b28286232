// The scripted transcriber's event file: a JSON object with timed download
// reports and caption events. Whatever reads must keep its promises: finite
// times within a day, fractions and levels from 0 to 1, a bounded number of steps.
#include "FuzzSupport.h"

#include <CaptionKit/ScriptedTranscriber.h>
#include <Platform/Json/JsonReader.h>

#include <cmath>

using namespace vesperon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptedTranscriber::Script script;
    if (!fuzz::attempt<JsonReader::Failure>([&] { script = ScriptedTranscriber::parse(fuzz::bytes(data, size)); }))
        return 0;
    fuzz::check(script.steps.size() <= ScriptedTranscriber::maxSteps, "a script longer than its bound was read");
    if (script.startAfter)
        fuzz::check(std::isfinite(*script.startAfter) && *script.startAfter >= 0, "a start time out of range was read");
    for (const ScriptedTranscriber::Step& step : script.steps) {
        fuzz::check(std::isfinite(step.at) && step.at >= 0 && step.at <= 24 * 3600,
                    "a step time out of range was read");
        fuzz::check(step.download.has_value() != step.event.has_value(), "a step is both or neither kind");
        if (step.download)
            fuzz::check(*step.download >= 0 && *step.download <= 1, "a download fraction out of range was read");
        if (step.event && step.event->asLevel()) {
            const float level = step.event->asLevel()->value;
            fuzz::check(level >= 0 && level <= 1, "a level out of range was read");
        }
    }
    return 0;
}

/*
 * Chooses the transcriber for a caption run: the script named in the environment if it loads, else
 * one whose start reports that transcription is unavailable.
 */
#include "DefaultTranscriber.h"

#include "CaptionError.h"
#include "CaptionKitLog.h"
#include "ScriptedTranscriber.h"

#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>

namespace vesperon {

namespace {

constexpr qint64 largestScriptBytes = 16 * 1024 * 1024;

} // namespace

UnavailableTranscriber::UnavailableTranscriber(QString message) : m_message(std::move(message)) {}

void UnavailableTranscriber::start(const std::optional<QString>&, Downloading, Events, Started started)
{
    // The error travels through the callback as an exception pointer; start() itself does not
    // throw it.
    if (started)
        started(std::make_exception_ptr(CaptionError(m_message)));
}

void UnavailableTranscriber::stop(std::function<void()> stopped)
{
    if (stopped)
        stopped();
}

SermonTranscriberPtr makeDefaultTranscriber()
{
    const QString script = qEnvironmentVariable("VESPERON_CAPTION_SCRIPT");
    if (!script.isEmpty()) {
        try {
            return std::make_shared<ScriptedTranscriber>(
                ScriptedTranscriber::parse(FileIO::readAll(script, largestScriptBytes)));
        } catch (const Error& error) {
            qCWarning(lcCaptionKit) << "caption script not used:" << script << error.description();
        }
    }
    return std::make_shared<UnavailableTranscriber>(CaptionError::unavailable().message());
}

} // namespace vesperon

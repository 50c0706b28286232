/*
 * Forwards every call to one of two parts that the deriving class supplies through virtual
 * accessors, and keeps no state of its own. The caption on air, its priority and its audience
 * switch go to the sink, which pushes them to the outputs; everything else goes to the sermon
 * caption controller. Some settings therefore exist in two forms here, one read from the sink and
 * one from the controller, and the two must not be mixed up.
 */
#include "LiveCaptionsFace.h"

#include "LiveCaptionSink.h"

#include <CaptionKit/QueuedTranslationPort.h>
#include <CaptionKit/SermonCaptionController.h>

#include <utility>

namespace vesperon {

// The reference is to the sink's own field, so its text changes with the next caption; copy it to
// keep the old one.
const QString& LiveCaptionsFace::liveCaption() const
{
    return captionSinkPart().liveCaption();
}

// The priority in force on air. sermonCaptionPriority() asks the controller for its setting
// instead.
CaptionPriority LiveCaptionsFace::captionPriority() const
{
    return captionSinkPart().captionPriority();
}

bool LiveCaptionsFace::captionsOnAudience() const
{
    return captionSinkPart().captionsOnAudience();
}

// Goes straight to the sink without telling the controller, so the transcript is not involved;
// commitCaptionLine() is the way in through the controller.
void LiveCaptionsFace::setLiveCaption(const QString& text)
{
    captionSinkPart().setLiveCaption(text);
}

// Sets the sink's value alone; to change the controller's setting, use setSermonCaptionPriority().
void LiveCaptionsFace::setCaptionPriority(CaptionPriority priority)
{
    captionSinkPart().setCaptionPriority(priority);
}

void LiveCaptionsFace::setCaptionsOnAudience(bool shows)
{
    captionSinkPart().setCaptionsOnAudience(shows);
}

// Even a plain read like this one may be the call that makes the controller, since the accessor
// creates it on first use.
const SermonCaptionController::Phase& LiveCaptionsFace::captionPhase() const
{
    return captionController().phase();
}

const QStringList& LiveCaptionsFace::captionTranscript() const
{
    return captionController().transcript();
}

const QList<CaptionLine>& LiveCaptionsFace::captionLines() const
{
    return captionController().lines();
}

const QString& LiveCaptionsFace::pendingCaption() const
{
    return captionController().pending();
}

float LiveCaptionsFace::captionLevel() const
{
    return captionController().level();
}

const std::optional<QString>& LiveCaptionsFace::captionTranscriptFile() const
{
    return captionController().transcriptFile();
}

const QString& LiveCaptionsFace::captionTranscriptFolder() const
{
    return captionController().transcriptFolder();
}

const QString& LiveCaptionsFace::captionTranslation() const
{
    return captionController().translation();
}

const std::optional<QString>& LiveCaptionsFace::captionTranslationStatus() const
{
    return captionController().translationStatus();
}

const std::optional<QString>& LiveCaptionsFace::captionInputDeviceUID() const
{
    return captionController().inputDeviceUID();
}

void LiveCaptionsFace::setCaptionInputDeviceUID(const std::optional<QString>& uid)
{
    captionController().setInputDeviceUID(uid);
}

// Reads the controller's setting, not the sink's value that captionPriority() returns.
CaptionPriority LiveCaptionsFace::sermonCaptionPriority() const
{
    return captionController().priority();
}

void LiveCaptionsFace::setSermonCaptionPriority(CaptionPriority priority)
{
    captionController().setPriority(priority);
}

bool LiveCaptionsFace::showsSermonCaptionOnAudience() const
{
    return captionController().showsOnAudience();
}

// Changes the controller's setting; setCaptionsOnAudience() is the call that writes the sink
// directly.
void LiveCaptionsFace::setShowsSermonCaptionOnAudience(bool shows)
{
    captionController().setShowsOnAudience(shows);
}

bool LiveCaptionsFace::savesCaptionTranscript() const
{
    return captionController().savesTranscript();
}

void LiveCaptionsFace::setSavesCaptionTranscript(bool saves)
{
    captionController().setSavesTranscript(saves);
}

bool LiveCaptionsFace::translatesCaptions() const
{
    return captionController().translates();
}

void LiveCaptionsFace::setTranslatesCaptions(bool translates)
{
    captionController().setTranslates(translates);
}

TranslationEngine LiveCaptionsFace::captionTranslationEngine() const
{
    return captionController().translationEngine();
}

void LiveCaptionsFace::setCaptionTranslationEngine(TranslationEngine engine)
{
    captionController().setTranslationEngine(engine);
}

CloudProvider LiveCaptionsFace::captionCloudProvider() const
{
    return captionController().cloudProvider();
}

// The provider matters to the key account only with the cloud engine; with DeepL the account is
// "deepl" for either provider.
void LiveCaptionsFace::setCaptionCloudProvider(CloudProvider provider)
{
    captionController().setCloudProvider(provider);
}

const TranslationLanguage& LiveCaptionsFace::captionTranslationLanguage() const
{
    return captionController().translationLanguage();
}

void LiveCaptionsFace::setCaptionTranslationLanguage(const TranslationLanguage& language)
{
    captionController().setTranslationLanguage(language);
}

CaptionDisplay LiveCaptionsFace::captionDisplay() const
{
    return captionController().captionDisplay();
}

void LiveCaptionsFace::setCaptionDisplay(CaptionDisplay display)
{
    captionController().setCaptionDisplay(display);
}

void LiveCaptionsFace::startCaptions()
{
    captionController().start();
}

void LiveCaptionsFace::stopCaptions()
{
    captionController().stop();
}

// The time comes from the caller, not from a clock read here, so a caller can commit a line with a
// time of its choosing.
void LiveCaptionsFace::commitCaptionLine(const QString& text, const QDateTime& now)
{
    captionController().commitLine(text, now);
}

QStringList LiveCaptionsFace::exportCaptionFiles(const std::optional<QString>& folder, const QDateTime& date,
                                                 double offset)
{
    return captionController().exportCaptionFiles(folder, date, offset);
}

void LiveCaptionsFace::revealCaptionTranscript()
{
    captionController().revealTranscript();
}

// Takes ownership and passes it on, leaving the caller's pointer null. The header only declares
// the port type, and destroying the parameter needs the full type, so the includes above must keep
// supplying it.
void LiveCaptionsFace::setCaptionTranslationPort(std::unique_ptr<CaptionTranslationPort> port)
{
    captionController().setTranslationPort(std::move(port));
}

void LiveCaptionsFace::setCaptionTranslationKey(const QString& key)
{
    captionController().setKey(key);
}

// Tells only whether there is a key; this class offers no way to read the key back.
bool LiveCaptionsFace::hasCaptionTranslationKey() const
{
    return captionController().hasKey();
}

// The index is passed on unchecked, so any test of its range is up to the controller.
void LiveCaptionsFace::receiveCaptionTranslation(int index, const QString& text)
{
    captionController().receiveTranslation(index, text);
}

void LiveCaptionsFace::receiveCaptionTranslationFailure(const QString& message)
{
    captionController().receiveTranslationFailure(message);
}

// Moved on, since the factory is taken by value and not needed here afterwards.
void LiveCaptionsFace::setCaptionTranscriberFactory(SermonCaptionController::TranscriberFactory factory)
{
    captionController().setTranscriberFactory(std::move(factory));
}

void LiveCaptionsFace::setCaptionTranscriptFolder(const QString& folder)
{
    captionController().setTranscriptFolder(folder);
}

void LiveCaptionsFace::waitForCaptionTranscriptWrites()
{
    captionController().waitForTranscriptWrites();
}

// Fetching the controller here makes it now if nothing has asked for it yet; only the keyring work
// is left for later.
void LiveCaptionsFace::installCaptionTranslationWithKeyring()
{
    QueuedTranslationPort::installWithKeyring(captionController());
}

} // namespace vesperon

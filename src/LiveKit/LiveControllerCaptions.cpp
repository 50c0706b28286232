/*
 * Passes LiveController's caption calls on to two separate keepers. The live caption text, its
 * priority and its audience switch go to m_captionSink, while the transcript, translation, input
 * device and other sermon caption settings go through captionController(). Nothing is checked,
 * converted or stored on the way, so a rule about ranges or defaults belongs in the part that
 * receives the call. Getters returning a const reference pass that part's reference straight
 * through, so a caller who needs the value past a later change should take a copy.
 */
#include "LiveController.h"

#include "LiveCaptionSink.h"

#include <CaptionKit/QueuedTranslationPort.h>
#include <CaptionKit/SermonCaptionController.h>

#include <utility>

namespace vesperon {

// Sermon captions: the controller's face, handed to the part that keeps it.

const QString& LiveController::liveCaption() const
{
    return m_captionSink->liveCaption();
}

// Reads the sink's priority, which is not the value sermonCaptionPriority() returns; that one
// comes from the caption controller, and neither setter here touches the other.
CaptionPriority LiveController::captionPriority() const
{
    return m_captionSink->captionPriority();
}

bool LiveController::captionsOnAudience() const
{
    return m_captionSink->captionsOnAudience();
}

void LiveController::setLiveCaption(const QString& text)
{
    m_captionSink->setLiveCaption(text);
}

void LiveController::setCaptionPriority(CaptionPriority priority)
{
    m_captionSink->setCaptionPriority(priority);
}

// Switches the sink's text only. Sermon captions have a switch of their own in
// setShowsSermonCaptionOnAudience(), so changing one here leaves the other call unmade.
void LiveController::setCaptionsOnAudience(bool shows)
{
    m_captionSink->setCaptionsOnAudience(shows);
}

const SermonCaptionController::Phase& LiveController::captionPhase() const
{
    return captionController().phase();
}

const QStringList& LiveController::captionTranscript() const
{
    return captionController().transcript();
}

const QList<CaptionLine>& LiveController::captionLines() const
{
    return captionController().lines();
}

const QString& LiveController::pendingCaption() const
{
    return captionController().pending();
}

float LiveController::captionLevel() const
{
    return captionController().level();
}

// An empty optional and an optional holding an empty string are different answers, so test
// has_value() before reading the path.
const std::optional<QString>& LiveController::captionTranscriptFile() const
{
    return captionController().transcriptFile();
}

const QString& LiveController::captionTranscriptFolder() const
{
    return captionController().transcriptFolder();
}

const QString& LiveController::captionTranslation() const
{
    return captionController().translation();
}

const std::optional<QString>& LiveController::captionTranslationStatus() const
{
    return captionController().translationStatus();
}

const std::optional<QString>& LiveController::captionInputDeviceUID() const
{
    return captionController().inputDeviceUID();
}

// std::nullopt is handed on as it is and not turned into an empty string, so the caption
// controller can tell "no device named" from a named one.
void LiveController::setCaptionInputDeviceUID(const std::optional<QString>& uid)
{
    captionController().setInputDeviceUID(uid);
}

CaptionPriority LiveController::sermonCaptionPriority() const
{
    return captionController().priority();
}

void LiveController::setSermonCaptionPriority(CaptionPriority priority)
{
    captionController().setPriority(priority);
}

bool LiveController::showsSermonCaptionOnAudience() const
{
    return captionController().showsOnAudience();
}

void LiveController::setShowsSermonCaptionOnAudience(bool shows)
{
    captionController().setShowsOnAudience(shows);
}

bool LiveController::savesCaptionTranscript() const
{
    return captionController().savesTranscript();
}

void LiveController::setSavesCaptionTranscript(bool saves)
{
    captionController().setSavesTranscript(saves);
}

bool LiveController::translatesCaptions() const
{
    return captionController().translates();
}

void LiveController::setTranslatesCaptions(bool translates)
{
    captionController().setTranslates(translates);
}

TranslationEngine LiveController::captionTranslationEngine() const
{
    return captionController().translationEngine();
}

// Engine and cloud provider are set by separate calls. Choosing an engine here does not also call
// setCaptionCloudProvider(), so a caller changing both must make both calls.
void LiveController::setCaptionTranslationEngine(TranslationEngine engine)
{
    captionController().setTranslationEngine(engine);
}

CloudProvider LiveController::captionCloudProvider() const
{
    return captionController().cloudProvider();
}

void LiveController::setCaptionCloudProvider(CloudProvider provider)
{
    captionController().setCloudProvider(provider);
}

const TranslationLanguage& LiveController::captionTranslationLanguage() const
{
    return captionController().translationLanguage();
}

void LiveController::setCaptionTranslationLanguage(const TranslationLanguage& language)
{
    captionController().setTranslationLanguage(language);
}

CaptionDisplay LiveController::captionDisplay() const
{
    return captionController().captionDisplay();
}

void LiveController::setCaptionDisplay(CaptionDisplay display)
{
    captionController().setCaptionDisplay(display);
}

void LiveController::startCaptions()
{
    captionController().start();
}

void LiveController::stopCaptions()
{
    captionController().stop();
}

// The time comes from the caller and no clock is read here, so a test or a replay can commit a
// line at a time of its choosing.
void LiveController::commitCaptionLine(const QString& text, const QDateTime& now)
{
    captionController().commitLine(text, now);
}

// Folder may be std::nullopt, which reaches the caption controller unchanged; no fallback folder
// is filled in at this level. The returned list is the controller's own answer, so an empty one
// has to be handled by the caller.
QStringList LiveController::exportCaptionFiles(const std::optional<QString>& folder, const QDateTime& date,
                                               double offset)
{
    return captionController().exportCaptionFiles(folder, date, offset);
}

void LiveController::revealCaptionTranscript()
{
    captionController().revealTranscript();
}

// Takes ownership: a unique_ptr cannot be copied, so it must be moved at each step, and the
// caller's pointer is null once it has been moved into this call.
void LiveController::setCaptionTranslationPort(std::unique_ptr<CaptionTranslationPort> port)
{
    captionController().setTranslationPort(std::move(port));
}

// Among these forwarders the key can be set and its presence asked for with
// hasCaptionTranslationKey(), but none hands the key text back.
void LiveController::setCaptionTranslationKey(const QString& key)
{
    captionController().setKey(key);
}

bool LiveController::hasCaptionTranslationKey() const
{
    return captionController().hasKey();
}

// The index goes on without a bounds check here. A translation that fails takes the other route,
// receiveCaptionTranslationFailure(), which carries a message and no index.
void LiveController::receiveCaptionTranslation(int index, const QString& text)
{
    captionController().receiveTranslation(index, text);
}

void LiveController::receiveCaptionTranslationFailure(const QString& message)
{
    captionController().receiveTranslationFailure(message);
}

// Taken by value and then moved, so a caller passing a temporary does not pay for a further copy
// on the way to the controller.
void LiveController::setCaptionTranscriberFactory(SermonCaptionController::TranscriberFactory factory)
{
    captionController().setTranscriberFactory(std::move(factory));
}

void LiveController::setCaptionTranscriptFolder(const QString& folder)
{
    captionController().setTranscriptFolder(folder);
}

void LiveController::waitForCaptionTranscriptWrites()
{
    captionController().waitForTranscriptWrites();
}

// Runs the other way round from its neighbours: the caption controller is the argument, not the
// receiver, and QueuedTranslationPort's static function does the installing on it.
void LiveController::installCaptionTranslationWithKeyring()
{
    QueuedTranslationPort::installWithKeyring(captionController());
}

} // namespace vesperon

#pragma once

#include <LiveKit/Captions/LiveCaptionSink.h>

#include <CaptionKit/SermonCaptionController.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vesperon {

class CaptionTranslationPort;

// Sermon captions as the live controller offers them: the caption on air and
// its place on the audience displays, and the one caption controller's phase,
// settings, transcript and translation. Main thread.
// Stateless: the live controller derives from it and hands it the part
// that keeps the feature, so callers see one face and never the part.
class LiveCaptionsFace {
public:
    // The sermon caption on air, its priority and its place on the audience displays.
    const QString& liveCaption() const;
    CaptionPriority captionPriority() const;
    bool captionsOnAudience() const;
    void setLiveCaption(const QString& text);
    void setCaptionPriority(CaptionPriority priority);
    void setCaptionsOnAudience(bool shows);

    // The one sermon caption controller, made on first use (it reads and writes
    // back its settings): its phase, settings, transcript and translation.
    const SermonCaptionController::Phase& captionPhase() const;
    const QStringList& captionTranscript() const;
    const QList<CaptionLine>& captionLines() const;
    const QString& pendingCaption() const;
    float captionLevel() const;
    const std::optional<QString>& captionTranscriptFile() const;
    const QString& captionTranscriptFolder() const;
    const QString& captionTranslation() const;
    const std::optional<QString>& captionTranslationStatus() const;
    const std::optional<QString>& captionInputDeviceUID() const;
    void setCaptionInputDeviceUID(const std::optional<QString>& uid);
    CaptionPriority sermonCaptionPriority() const;
    void setSermonCaptionPriority(CaptionPriority priority);
    bool showsSermonCaptionOnAudience() const;
    void setShowsSermonCaptionOnAudience(bool shows);
    bool savesCaptionTranscript() const;
    void setSavesCaptionTranscript(bool saves);
    bool translatesCaptions() const;
    void setTranslatesCaptions(bool translates);
    TranslationEngine captionTranslationEngine() const;
    void setCaptionTranslationEngine(TranslationEngine engine);
    CloudProvider captionCloudProvider() const;
    void setCaptionCloudProvider(CloudProvider provider);
    const TranslationLanguage& captionTranslationLanguage() const;
    void setCaptionTranslationLanguage(const TranslationLanguage& language);
    CaptionDisplay captionDisplay() const;
    void setCaptionDisplay(CaptionDisplay display);
    void startCaptions();
    void stopCaptions();
    void commitCaptionLine(const QString& text, const QDateTime& now);
    QStringList exportCaptionFiles(const std::optional<QString>& folder, const QDateTime& date, double offset);
    void revealCaptionTranscript();
    void setCaptionTranslationPort(std::unique_ptr<CaptionTranslationPort> port);
    void setCaptionTranslationKey(const QString& key);
    bool hasCaptionTranslationKey() const;
    void receiveCaptionTranslation(int index, const QString& text);
    void receiveCaptionTranslationFailure(const QString& message);
    void setCaptionTranscriberFactory(SermonCaptionController::TranscriberFactory factory);
    void setCaptionTranscriptFolder(const QString& folder);
    void waitForCaptionTranscriptWrites();

    // Gives the caption controller its translation port, reading keys from the
    // desktop keyring; queued, so the keyring is never waited for while the
    // program is still making its objects.
    void installCaptionTranslationWithKeyring();

protected:
    ~LiveCaptionsFace() = default;

    // The parts that keep the feature, owned by the live controller.
    virtual LiveCaptionSink& captionSinkPart() const = 0;
    virtual SermonCaptionController& captionController() const = 0;
};

} // namespace vesperon

#pragma once

#include "CaptionComposer.h"
#include "TranslationSettings.h"
#include "CaptionLine.h"
#include "CaptionSink.h"
#include "CaptionTranslationPort.h"
#include "SermonTranscribing.h"

#include <RenderKit/Captions/CaptionPriority.h>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

// Runs live sermon captions: starts and stops a transcriber on the chosen
// microphone, turns its results into the caption through the composer, keeps
// the run's transcript as timed lines, hands finished lines to translation,
// appends them to the transcript file and writes the caption files on request.
// The caption goes to the sink only when its text changed.
//
// Guarantees: callbacks of a run that was stopped or restarted never change
// anything (each carries the run counter of its start); words heard are never
// lost: stop commits the pending guess, and so does an empty final result; a
// transcript line that cannot be written is logged and captions go on.
// Main thread; only the transcript appends run on a worker thread of their
// own, one after another.
class SermonCaptionController : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { off, starting, downloading, listening, failed };
        Kind kind = Kind::off;
        double fraction = 0;
        QString message;

        static Phase off() { return {}; }
        static Phase starting() { return {Kind::starting, 0, {}}; }
        static Phase downloading(double fraction) { return {Kind::downloading, fraction, {}}; }
        static Phase listening() { return {Kind::listening, 0, {}}; }
        static Phase failed(const QString& message) { return {Kind::failed, 0, message}; }
        // starting, downloading or listening.
        bool isActive() const { return kind == Kind::starting || kind == Kind::downloading || kind == Kind::listening; }
        bool operator==(const Phase&) const = default;
    };

    using TranscriberFactory = std::function<SermonTranscriberPtr()>;

    // Loads the settings (writing back those it reads) and sets up translation.
    explicit SermonCaptionController(QObject* parent = nullptr);
    ~SermonCaptionController() override;

    const Phase& phase() const { return m_phase; }
    const QString& caption() const { return m_caption; }
    const QStringList& transcript() const { return m_transcript; }
    const QList<CaptionLine>& lines() const { return m_lines; }
    const std::optional<QDateTime>& startedAt() const { return m_startedAt; }
    const QString& pending() const { return m_pending; }
    float level() const { return m_level; }
    const std::optional<QString>& transcriptFile() const { return m_transcriptFile; }
    const QString& transcriptFolder() const { return m_transcriptFolder; }
    const QString& translation() const { return m_translation; }
    const QHash<int, QString>& translations() const { return m_translations; }
    const std::optional<QString>& translationStatus() const { return m_translationStatus; }

    // Settings, stored in the user defaults as they are set.
    const std::optional<QString>& inputDeviceUID() const { return m_inputDeviceUID; }
    void setInputDeviceUID(const std::optional<QString>& uid);
    CaptionPriority priority() const { return m_priority; }
    void setPriority(CaptionPriority priority);
    // Not stored: every launch starts with captions off the audience outputs.
    bool showsOnAudience() const { return m_showsOnAudience; }
    void setShowsOnAudience(bool shows);
    bool savesTranscript() const { return m_savesTranscript; }
    void setSavesTranscript(bool saves);
    bool translates() const { return m_translates; }
    void setTranslates(bool translates);
    TranslationEngine translationEngine() const { return m_translationEngine; }
    void setTranslationEngine(TranslationEngine engine);
    CloudProvider cloudProvider() const { return m_cloudProvider; }
    void setCloudProvider(CloudProvider provider);
    // Only the code is stored; a code the table lacks loads as English.
    const TranslationLanguage& translationLanguage() const { return m_translationLanguage; }
    void setTranslationLanguage(const TranslationLanguage& language);
    CaptionDisplay captionDisplay() const { return m_captionDisplay; }
    void setCaptionDisplay(CaptionDisplay display);

    void start();
    void stop();
    void handle(const CaptionEvent& event, const QDateTime& now);
    void commitLine(const QString& text, const QDateTime& now);
    void publish();

    // Writes the SubRip files of the current or last run into `folder` (the
    // transcript folder when none); the files written, Korean first; empty
    // when nothing was written.
    QStringList exportCaptionFiles(const std::optional<QString>& folder, const QDateTime& date, double offset);
    // Shows the run's transcript file, or the folder, in the file manager.
    void revealTranscript();

    // Where the caption goes; the current priority and audience flag are
    // pushed to a new sink at once. Not owned; it must outlive the controller
    // or be reset first.
    void setSink(CaptionSink* sink);
    CaptionSink* sink() const { return m_sink; }

    // Translation, answered through receiveTranslation / receiveTranslationFailure.
    void setTranslationPort(std::unique_ptr<CaptionTranslationPort> port);
    CaptionTranslationPort* translationPort() const { return m_translationPort.get(); }
    void reconfigureTranslation();
    // Stores the key, without surrounding white space, for the current engine
    // and provider (nothing left removes it), then sets translation up again.
    void setKey(const QString& key);
    // Whether a non-empty key is stored for the current engine and provider,
    // as of the last set-up of translation; false while translation is off.
    bool hasKey() const { return m_hasKey; }
    void receiveTranslation(int index, const QString& text);
    void receiveTranslationFailure(const QString& message);

    // Seams: the transcriber of each run, the clock, and where files go.
    void setTranscriberFactory(TranscriberFactory factory) { m_makeTranscriber = std::move(factory); }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setTranscriptFolder(const QString& folder) { m_transcriptFolder = folder; }
    // Waits until every transcript line handed to the file's worker is on disk
    // (or failed); for tests and the end of the program.
    void waitForTranscriptWrites();

signals:
    // Every observed field but the level.
    void changed();
    void levelChanged();

private:
    void loadSettings();
    void setPhase(const Phase& phase);
    void setLevel(float level);
    void startSilenceTimer();
    void appendToTranscriptFile(const QString& text);
    void runStarted(quint64 session, std::exception_ptr error, const SermonTranscriberPtr& transcriber);

    Phase m_phase;
    QString m_caption;
    QStringList m_transcript;
    QList<CaptionLine> m_lines;
    std::optional<QDateTime> m_startedAt;
    QString m_pending;
    float m_level = 0;
    std::optional<QString> m_inputDeviceUID;
    CaptionPriority m_priority = CaptionPriority::slide;
    bool m_showsOnAudience = false;
    bool m_savesTranscript = false;
    bool m_translates = false;
    TranslationEngine m_translationEngine = TranslationEngine::deepL;
    CloudProvider m_cloudProvider = CloudProvider::openAI;
    TranslationLanguage m_translationLanguage = TranslationLanguage::english();
    CaptionDisplay m_captionDisplay = CaptionDisplay::both;
    std::optional<QString> m_translationStatus;
    bool m_hasKey = false;
    QString m_translation;
    QHash<int, QString> m_translations;

    CaptionSink* m_sink = nullptr;
    TranscriberFactory m_makeTranscriber;
    std::function<QDateTime()> m_now;
    QString m_transcriptFolder;
    std::optional<QString> m_transcriptFile;
    std::unique_ptr<CaptionTranslationPort> m_translationPort;
    CaptionComposer m_composer;
    SermonTranscriberPtr m_transcriber;
    QTimer m_silenceTimer;
    quint64 m_session = 0;
    QThreadPool m_fileQueue;
};

} // namespace vesperon

/*
 * Runs the live sermon captions, from the transcriber's events to the screen, the transcript file
 * and the exported subtitles. Engine callbacks are posted to the main thread, where handle() feeds
 * the composer and commitLine() records finished sentences and queues them for translation.
 * Translations return by line index, and publish() builds the visible caption from both languages
 * and sends it to the sink when it changed. A session number, raised by start() and stop(), lets
 * callbacks of an ended run be recognised. Transcript lines are written by a separate one-thread
 * pool.
 */
#include "SermonCaptionController.h"

#include "CaptionError.h"
#include "CaptionFiles.h"
#include "CaptionKeys.h"
#include "CaptionKitLog.h"
#include "DefaultTranscriber.h"
#include "TranslationKeyStoring.h"

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Storage/FileReveal.h>
#include <Platform/Log/Log.h>
#include <Platform/Settings/Settings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace vesperon {

namespace {

// The first three set up the composer of the live caption. The other widths are for wrapping: the
// translation on screen, the Korean subtitle file and the translated subtitle file.
constexpr int linesShown = 2;
constexpr int charactersPerLine = 22;
constexpr double silenceSeconds = 6.0;
constexpr int translationWidth = 40;
constexpr int subRipWidth = 22;
constexpr int translationSubRipWidth = 42;

// Written off the GUI thread: the controller is made, and its settings read
// and stored back, while the program starts, and changed during a service.
template <typename T> void store(const SettingKey<T>& key, const T& value)
{
    // The name is copied into the callback, which may run after this function has returned. A
    // failed write is only logged; the controller goes on with the new value.
    Settings::setDeferred(key, value, nullptr,
                          [name = key.name()] { qCWarning(lcCaptionKit) << "caption setting not stored:" << name; });
}

template <typename T> void forget(const SettingKey<T>& key)
{
    Settings::removeDeferred(
        key, nullptr, [name = key.name()] { qCWarning(lcCaptionKit) << "caption setting not removed:" << name; });
}

QString defaultTranscriptFolder()
{
    return QDir(VesperonStore::support().toLocalFile()).filePath(QStringLiteral("설교 자막"));
}

// Runs `work` on the main thread if the controller still exists by then.
// Callable from any thread: posting to the application object is safe from
// anywhere, and the guard is only read on the main thread.
void onMainThread(const QPointer<SermonCaptionController>& controller,
                  std::function<void(SermonCaptionController&)> work)
{
    // There is no application object before it is made or after it is destroyed; the work is then
    // dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued even when the caller is already on the main thread, so an engine that calls back from
    // inside its start() cannot change the controller halfway through its own start(). Calls
    // posted from one thread keep their order.
    QMetaObject::invokeMethod(
        app,
        [controller, work = std::move(work)] {
            if (controller)
                work(*controller);
        },
        Qt::QueuedConnection);
}

// One line at the end of the file: the folder and the file are made when
// missing. False, after saying so in the log, when the line could not be kept.
bool appendLine(const QString& folder, const QString& path, const QByteArray& bytes)
{
    // Looked at for each line, so a folder removed during a run is made again with the next line.
    if (!QFileInfo::exists(path))
        QDir().mkpath(folder);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        diagnostic(QStringLiteral("설교 기록 파일을 열지 못했습니다: ") + path + QStringLiteral(" (") +
                   file.errorString() + QLatin1Char(')'));
        return false;
    }
    // write() may only fill QFile's buffer; flush() hands the bytes to the system, so that an
    // error shows here and not unnoticed at closing.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        diagnostic(QStringLiteral("설교 기록을 쓰지 못했습니다: ") + path + QStringLiteral(" (") + file.errorString() +
                   QLatin1Char(')'));
        return false;
    }
    return true;
}

} // namespace

SermonCaptionController::SermonCaptionController(QObject* parent)
    : QObject(parent)
    , m_makeTranscriber(makeDefaultTranscriber)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_transcriptFolder(defaultTranscriptFolder())
    , m_composer(charactersPerLine, linesShown, silenceSeconds)
{
    // One thread keeps the lines in the file in the order they were committed, and two writes
    // never overlap.
    m_fileQueue.setMaxThreadCount(1);
    m_fileQueue.setObjectName(QStringLiteral("vesperon.sermon-transcript"));
    // The silence limit is looked at twice a second, so a caption may stay about half a second
    // beyond it.
    m_silenceTimer.setInterval(500);
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] {
        if (m_composer.clearIfSilent(m_now()))
            publish();
    });
    loadSettings();
}

SermonCaptionController::~SermonCaptionController()
{
    // The microphone is released even when the program ends mid-run.
    if (m_transcriber)
        m_transcriber->stop();
    // Lines already queued still reach the file. Callbacks the engine posted need no wait: their
    // guard is null once the controller is gone.
    m_fileQueue.waitForDone();
}

void SermonCaptionController::loadSettings()
{
    // An empty stored value means no device was chosen; setInputDeviceUID() then removes the
    // setting.
    const QString input = Settings::get(CaptionKeys::inputDevice);
    setInputDeviceUID(!input.isEmpty() ? std::optional<QString>(input) : std::nullopt);
    setPriority(Settings::get(CaptionKeys::priority));
    setSavesTranscript(Settings::get(CaptionKeys::savesTranscript));
    // The translation choices are assigned directly. Their setters would each set up translation
    // anew, with a key lookup each time; here it happens once, after all of them are known.
    m_translates = Settings::get(CaptionKeys::translates);
    m_translationEngine = Settings::get(CaptionKeys::translationEngine);
    m_cloudProvider = Settings::get(CaptionKeys::cloudProvider);
    m_translationLanguage = TranslationLanguage::named(Settings::get(CaptionKeys::translationLanguage));
    m_captionDisplay = Settings::get(CaptionKeys::captionDisplay);
    reconfigureTranslation();
}

// MARK: settings

void SermonCaptionController::setInputDeviceUID(const std::optional<QString>& uid)
{
    if (uid)
        store(CaptionKeys::inputDevice, *uid);
    else
        forget(CaptionKeys::inputDevice);
    if (uid != m_inputDeviceUID) {
        m_inputDeviceUID = uid;
        emit changed();
    }
}

void SermonCaptionController::setPriority(CaptionPriority priority)
{
    store(CaptionKeys::priority, priority);
    // The sink is told even when the value is the same, so it cannot stay out of step with the
    // controller.
    if (m_sink)
        m_sink->setCaptionPriority(priority);
    if (priority != m_priority) {
        m_priority = priority;
        emit changed();
    }
}

void SermonCaptionController::setShowsOnAudience(bool shows)
{
    if (m_sink)
        m_sink->setCaptionsOnAudience(shows);
    if (shows != m_showsOnAudience) {
        m_showsOnAudience = shows;
        emit changed();
    }
}

void SermonCaptionController::setSavesTranscript(bool saves)
{
    // Takes effect with the next run: start() decides once whether there is a transcript file, and
    // commitLine() looks only at that.
    store(CaptionKeys::savesTranscript, saves);
    if (saves != m_savesTranscript) {
        m_savesTranscript = saves;
        emit changed();
    }
}

void SermonCaptionController::setTranslates(bool translates)
{
    if (translates == m_translates)
        return;
    // Set before reconfigureTranslation(), which builds the choice from the members. The setters
    // for engine, provider and language below keep the same order.
    m_translates = translates;
    store(CaptionKeys::translates, translates);
    reconfigureTranslation();
    emit changed();
}

void SermonCaptionController::setTranslationEngine(TranslationEngine engine)
{
    if (engine == m_translationEngine)
        return;
    m_translationEngine = engine;
    store(CaptionKeys::translationEngine, engine);
    reconfigureTranslation();
    emit changed();
}

void SermonCaptionController::setCloudProvider(CloudProvider provider)
{
    if (provider == m_cloudProvider)
        return;
    m_cloudProvider = provider;
    store(CaptionKeys::cloudProvider, provider);
    // The key is looked up by engine and provider together, so a new provider needs both a new
    // lookup and a new translator.
    reconfigureTranslation();
    emit changed();
}

void SermonCaptionController::setTranslationLanguage(const TranslationLanguage& language)
{
    if (language == m_translationLanguage)
        return;
    m_translationLanguage = language;
    // Only the code is stored; loadSettings() finds the language again by that code.
    store(CaptionKeys::translationLanguage, language.code);
    reconfigureTranslation();
    emit changed();
}

void SermonCaptionController::setCaptionDisplay(CaptionDisplay display)
{
    if (display == m_captionDisplay)
        return;
    m_captionDisplay = display;
    store(CaptionKeys::captionDisplay, display);
    emit changed();
    // The display choice changes only how existing text is put together, so the caption is rebuilt
    // and the translator left alone.
    publish();
}

void SermonCaptionController::setSink(CaptionSink* sink)
{
    // Not owned: the sink must outlive the controller or be replaced by null before it goes. A new
    // sink gets the current priority and audience setting at once, since the setters reach only
    // the sink of the moment.
    m_sink = sink;
    if (m_sink) {
        m_sink->setCaptionPriority(m_priority);
        m_sink->setCaptionsOnAudience(m_showsOnAudience);
    }
}

// MARK: translation

void SermonCaptionController::setTranslationPort(std::unique_ptr<CaptionTranslationPort> port)
{
    // The previous port is destroyed here, along with its queue. The new port gets its callbacks
    // before reconfigureTranslation() first uses it.
    m_translationPort = std::move(port);
    if (m_translationPort) {
        const QPointer<SermonCaptionController> self(this);
        m_translationPort->onTranslation = [self](int index, const QString& text) {
            if (self)
                self->receiveTranslation(index, text);
        };
        m_translationPort->onFailure = [self](const QString& message) {
            if (self)
                self->receiveTranslationFailure(message);
        };
    }
    reconfigureTranslation();
}

void SermonCaptionController::reconfigureTranslation()
{
    // The number of lines is the index the next line will get: after three lines, with indices 0
    // to 2, the queue goes on from 3.
    const std::optional<QString> status =
        m_translationPort ? m_translationPort->reconfigure(TranslationChoice{m_translates, m_translationEngine,
                                                                             m_cloudProvider, m_translationLanguage},
                                                           int(m_lines.size()))
                          : std::nullopt;
    // A port may report a problem such as a missing key; it is shown only while translation is on.
    m_translationStatus = m_translates ? status : std::nullopt;
    if (!m_translates)
        m_translation.clear();
    // Asked here, when the choices or the key change, rather than each time
    // the panel draws: the keyring answers over D-Bus. Not asked at all while
    // translation is off, so a church that never translates never has its
    // keyring opened.
    m_hasKey = false;
    if (m_translates && m_translationPort) {
        const std::optional<QString> key = m_translationPort->keys().key(m_translationEngine, m_cloudProvider);
        m_hasKey = key && !key->isEmpty();
    }
    emit changed();
}

void SermonCaptionController::setKey(const QString& key)
{
    // Pasted keys often bring spaces or a line break. A key that is blank after trimming removes
    // the stored one.
    const QString trimmed = key.trimmed();
    if (m_translationPort) {
        m_translationPort->keys().setKey(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed),
                                         m_translationEngine, m_cloudProvider);
    } else {
        qCWarning(lcCaptionKit) << "translation key not stored: no translation is set up";
    }
    // The translator was made with the old key, so it has to be made again for the new one to
    // count.
    reconfigureTranslation();
}

void SermonCaptionController::receiveTranslation(int index, const QString& text)
{
    m_translations.insert(index, text);
    // The index comes back from the port, so it is checked before it is used on the list. The line
    // keeps its translation for the subtitle export.
    if (index >= 0 && index < m_lines.size())
        m_lines[index].translation = text;
    m_translation = text;
    // A translation that arrives shows the service is working again, so an earlier failure message
    // goes.
    m_translationStatus.reset();
    emit changed();
    // A translation arriving after stop() still completes its line above, but no longer touches
    // the caption on screen.
    if (m_phase.isActive())
        publish();
}

void SermonCaptionController::receiveTranslationFailure(const QString& message)
{
    m_translationStatus = message;
    emit changed();
}

// MARK: a run

void SermonCaptionController::setPhase(const Phase& phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit changed();
}

void SermonCaptionController::setLevel(float level)
{
    // The level has a signal of its own, so a moving meter does not make listeners of changed()
    // update everything.
    if (level == m_level)
        return;
    m_level = level;
    emit levelChanged();
}

void SermonCaptionController::start()
{
    if (m_phase.isActive())
        return;
    // Each callback below carries this number. After a start (1), a stop (2) and a new start (3),
    // a late event still carrying 1 matches nothing and is dropped.
    const quint64 session = ++m_session;
    // Assigned without setPhase(), which would announce the new phase while the last run's lines
    // are still in place.
    m_phase = Phase::starting();
    m_composer.reset();
    m_transcript.clear();
    m_lines.clear();
    m_translations.clear();
    m_translation.clear();
    // All line times and the transcript's file name count from this moment.
    m_startedAt = m_now();
    m_pending.clear();
    // Has to follow the clearing of m_lines, so that the queue counts from index 0 again. It also
    // reads the key anew for each run.
    reconfigureTranslation();
    // Clears from the sink whatever caption was still showing, as the composer is now empty.
    publish();
    m_transcriptFile =
        m_savesTranscript
            ? std::optional<QString>(QDir(m_transcriptFolder).filePath(CaptionFiles::transcriptFileName(*m_startedAt)))
            : std::nullopt;
    emit changed();

    m_transcriber = m_makeTranscriber ? m_makeTranscriber() : nullptr;
    // No engine at all goes through the same path as a failed start, and so ends in the failed
    // phase with a message.
    if (!m_transcriber) {
        runStarted(session, std::make_exception_ptr(CaptionError::unavailable()), nullptr);
        return;
    }
    const SermonTranscriberPtr transcriber = m_transcriber;
    const QPointer<SermonCaptionController> self(this);
    // The engine may call these from any thread; each one only posts to the main thread, where the
    // session is compared. The time of an event is therefore taken when it is handled, not when
    // the engine produced it.
    transcriber->start(
        m_inputDeviceUID,
        [self, session](double fraction) {
            onMainThread(self, [session, fraction](SermonCaptionController& c) {
                if (c.m_session == session)
                    c.setPhase(Phase::downloading(fraction));
            });
        },
        [self, session](const CaptionEvent& event) {
            onMainThread(self, [session, event](SermonCaptionController& c) {
                if (c.m_session == session)
                    c.handle(event, c.m_now());
            });
        },
        // Held weakly: the transcriber keeps this callback, and a strong hold
        // would keep both alive for ever.
        [self, session, weak = std::weak_ptr<SermonTranscribing>(transcriber)](std::exception_ptr error) {
            onMainThread(self, [session, error, weak](SermonCaptionController& c) {
                c.runStarted(session, error, weak.lock());
            });
        });
}

// Ends a start, whether it worked or not, for the current run or for one already given up. Without
// an error the phase becomes listening; with one, the engine is released and the phase becomes
// failed.
void SermonCaptionController::runStarted(quint64 session, std::exception_ptr error,
                                         const SermonTranscriberPtr& transcriber)
{
    if (!error) {
        if (session == m_session) {
            setPhase(Phase::listening());
            startSilenceTimer();
        } else if (transcriber) {
            // The operator stopped before the engine had finished starting. It is running now with
            // nobody listening, so it is stopped here to let go of the microphone.
            transcriber->stop();
        }
        return;
    }
    if (transcriber)
        transcriber->stop();
    // The failure of an earlier run must not release the transcriber of the present one or mark it
    // failed.
    if (session != m_session)
        return;
    m_transcriber.reset();
    QString message = QStringLiteral("설교 자막을 시작하지 못했습니다.");
    // Rethrowing is the way to learn the type behind an exception_ptr. Only a CaptionError has a
    // text for the operator; any other error leaves the general message.
    try {
        std::rethrow_exception(error);
    } catch (const CaptionError& captionError) {
        message = captionError.message();
    } catch (...) {
        qCWarning(lcCaptionKit) << "transcriber start failed with an error of another kind";
    }
    setPhase(Phase::failed(message));
}

void SermonCaptionController::startSilenceTimer()
{
    m_silenceTimer.stop();
    m_silenceTimer.start();
}

void SermonCaptionController::stop()
{
    if (!m_transcriber && m_phase.kind == Phase::Kind::off)
        return;
    // After a failed start there is nothing left to stop; this only takes the failure message
    // away.
    if (!m_transcriber && m_phase.kind == Phase::Kind::failed) {
        setPhase(Phase::off());
        return;
    }
    // Raised first, so that callbacks of this run still waiting in the event loop no longer match.
    ++m_session;
    m_phase = Phase::off();
    m_silenceTimer.stop();
    setLevel(0);
    // A sentence still being guessed at is kept as a line. This must come before m_transcriptFile
    // is reset below, or the line would be missing from the file.
    if (!m_pending.isEmpty())
        commitLine(m_pending, m_now());
    m_pending.clear();
    m_composer.reset();
    // With the composer empty this blanks the caption and drops the last translation.
    publish();
    m_transcriptFile.reset();
    emit changed();
    // The member is already null when the engine's stop() runs, so a call back into this method
    // from there finds nothing to do.
    if (const SermonTranscriberPtr transcriber = std::exchange(m_transcriber, nullptr))
        transcriber->stop();
}

void SermonCaptionController::handle(const CaptionEvent& event, const QDateTime& now)
{
    if (const CaptionEvent::Text* text = event.asText()) {
        QString norm = CaptionComposer::normalize(text->text);
        if (text->isFinal && norm.isEmpty() && !m_pending.isEmpty()) {
            // A recogniser that ends a sentence with an empty result still
            // heard the guess it showed: keep it, on screen and in the record.
            norm = m_pending;
        }
        // The composer gets empty results as well; only the record below leaves them out.
        m_composer.receive(norm, text->isFinal, now);
        if (text->isFinal) {
            m_pending.clear();
            if (!norm.isEmpty())
                commitLine(norm, now);
        } else {
            // Each guess replaces the one before. It is kept for an empty final result or a stop()
            // before the sentence ends.
            m_pending = norm;
        }
        emit changed();
        publish();
    } else if (const CaptionEvent::Level* level = event.asLevel()) {
        setLevel(level->value);
    } else if (const CaptionEvent::Failed* failed = event.asFailed()) {
        // stop() sets the phase to off, so the failure has to be set after it to stay visible. A
        // pending guess is saved on the way.
        stop();
        setPhase(Phase::failed(failed->message));
    }
}

void SermonCaptionController::commitLine(const QString& text, const QDateTime& now)
{
    m_transcript.append(text);
    if (m_startedAt) {
        // A line runs from the end of the previous one to the moment it is committed. Lines
        // committed 4.2 s and 9.0 s after the start get 0.0 to 4.2 and 4.2 to 9.0, so a pause
        // belongs to the line after it.
        const double end = double(m_startedAt->msecsTo(now)) / 1000.0;
        const double start = m_lines.isEmpty() ? 0.0 : m_lines.last().end;
        m_lines.append(CaptionLine{start, end, text, std::nullopt});
        // Queued after the append, so the index is that of the new line, and receiveTranslation()
        // puts the answer there.
        if (m_translates && m_translationPort)
            m_translationPort->enqueue(text, int(m_lines.size()) - 1);
    }
    if (m_transcriptFile)
        appendToTranscriptFile(text);
    emit changed();
}

void SermonCaptionController::appendToTranscriptFile(const QString& text)
{
    // Folder, path and bytes are copied for the worker thread: stop() may reset m_transcriptFile
    // before the line is written.
    m_fileQueue.start([folder = m_transcriptFolder, path = *m_transcriptFile,
                       bytes = CaptionFiles::transcriptLine(text)] { appendLine(folder, path, bytes); });
}

void SermonCaptionController::waitForTranscriptWrites()
{
    // Blocks the calling thread until the queued lines have been dealt with, including those that
    // could not be written.
    m_fileQueue.waitForDone();
}

void SermonCaptionController::publish()
{
    const QString korean = m_composer.lines().join(QLatin1Char('\n'));
    // Once the Korean text is gone, its translation goes too; otherwise the old translation would
    // come back beside the next sentence.
    if (korean.isEmpty() && !m_translation.isEmpty()) {
        m_translation.clear();
        emit changed();
    }
    QString next = korean;
    if (m_translates) {
        const QString t = m_translation.trimmed();
        const QStringList wrapped = CaptionComposer::wrap(t, translationWidth);
        // Only the newest two lines: of five wrapped lines mid(3) keeps the last two, and of a
        // single line mid(0) keeps it whole.
        const QStringList lastTwo = wrapped.mid(std::max<qsizetype>(0, wrapped.size() - 2));
        switch (m_captionDisplay) {
        case CaptionDisplay::korean:
            break;
        case CaptionDisplay::both:
            // Until a translation arrives the full Korean caption stays. With one, the Korean
            // shrinks to its last line, so the caption has at most three lines.
            if (!t.isEmpty()) {
                QStringList parts;
                const QString lastKorean = korean.section(QLatin1Char('\n'), -1);
                if (!lastKorean.isEmpty())
                    parts.append(lastKorean);
                if (!lastTwo.isEmpty())
                    parts.append(lastTwo.join(QLatin1Char('\n')));
                next = parts.join(QLatin1Char('\n'));
            }
            break;
        case CaptionDisplay::translationOnly:
            // Shows nothing, rather than Korean, until the first translation is there.
            next = t.isEmpty() ? QString() : lastTwo.join(QLatin1Char('\n'));
            break;
        }
    }
    // publish() is called after each text event and by the silence timer; this keeps the sink from
    // getting the same caption again.
    if (next == m_caption)
        return;
    m_caption = next;
    emit changed();
    if (m_sink)
        m_sink->setLiveCaption(m_caption);
}

// MARK: files

QStringList SermonCaptionController::exportCaptionFiles(const std::optional<QString>& folder, const QDateTime& date,
                                                        double offset)
{
    // Returns the paths of the files written; an empty list means there were no lines, no folder
    // could be made, or the first file failed.
    if (m_lines.isEmpty())
        return {};
    const QString target = folder.value_or(m_transcriptFolder);
    if (!QDir().mkpath(target))
        return {};
    QStringList written;
    try {
        const QString korean = QDir(target).filePath(CaptionFiles::subRipFileName(date, QString()));
        // Written atomically, so a failure leaves no half-written subtitle file under this name.
        FileIO::writeAtomically(korean, CaptionFiles::subRip(m_lines, subRipWidth, offset).toUtf8());
        written.append(korean);
        const QString translated = CaptionFiles::translationSubRip(m_lines, translationSubRipWidth, offset);
        // No translated text, no second file. The language label in its name keeps it apart from
        // the Korean one.
        if (!translated.isEmpty()) {
            const QString path = QDir(target).filePath(
                CaptionFiles::subRipFileName(date, QLatin1Char('(') + m_translationLanguage.label + QLatin1Char(')')));
            FileIO::writeAtomically(path, translated.toUtf8());
            written.append(path);
        }
    } catch (const Error& error) {
        // A failure on the second file still returns the first, which was added to the list as
        // soon as it was written.
        qCWarning(lcCaptionKit) << "caption file not written:" << error.description();
    }
    return written;
}

void SermonCaptionController::revealTranscript()
{
    QDir().mkpath(m_transcriptFolder);
    // During a run that saves a transcript this points at its file; after stop() the path is gone
    // and the folder is shown.
    FileReveal::show(m_transcriptFile.value_or(m_transcriptFolder));
}

} // namespace vesperon

#include "moc_SermonCaptionController.cpp"

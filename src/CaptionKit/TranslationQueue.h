#pragma once

#include <CaptionKit/SermonTranslating.h>
#include <CaptionKit/TranslationFailure.h>
#include <CaptionKit/TranslationSettings.h>

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesperon {

// The timers the queue runs on: each attempt's limit and the pause before a
// retry. The real one is Qt's event loop; tests advance a clock of their own.
class TranslationTimers {
public:
    using Cancel = std::function<void()>;
    virtual ~TranslationTimers() = default;
    // Calls `fire` once after `seconds` on the GUI thread, unless cancelled first.
    virtual Cancel after(double seconds, std::function<void()> fire) = 0;
};

// QTimer on the GUI thread's event loop (a monotonic clock).
class EventLoopTimers final : public TranslationTimers {
public:
    Cancel after(double seconds, std::function<void()> fire) override;
};

// The ordered translation of transcript lines: at most two requests at once,
// at most four lines waiting (the oldest dropped, with one report per drop),
// each attempt raced against its time limit (the loser cancelled), one retry
// after 0.25 s where another attempt can help, and translations handed back
// strictly in line order. A reset starts a new generation: results of
// requests started before it are discarded. GUI thread only; both callbacks
// are called there.
class TranslationQueue : public QObject {
    Q_OBJECT

public:
    explicit TranslationQueue(std::shared_ptr<TranslationTimers> timers = std::make_shared<EventLoopTimers>(),
                              QObject* parent = nullptr);
    ~TranslationQueue() override;

    std::function<void(int index, const QString& translation)> onTranslation;
    std::function<void(const TranslationFailure& failure)> onFailure;

    static constexpr int maxInFlight = 2;
    static constexpr int maxWaiting = 4;
    static constexpr double retryPauseSeconds = 0.25;

    // Offers one line; nothing happens while no translator is set.
    void enqueue(const QString& text, int index);
    void reset(std::shared_ptr<SermonTranslating> translator, const TranslationLanguage& language, double timeout,
               int retries, int firstIndex);

    bool hasTranslator() const { return m_translator != nullptr; }
    const TranslationLanguage& language() const { return m_language; }
    double timeout() const { return m_timeout; }
    int retries() const { return m_retries; }
    int inFlight() const { return m_inFlight; }
    int waitingCount() const { return int(m_waiting.size()); }
    int nextToDeliver() const { return m_nextToDeliver; }
    int generation() const { return m_generation; }

private:
    struct Line {
        int index = 0;
        QString text;
    };
    struct Request;

    void pump();
    void deliver();
    void attempt(const std::shared_ptr<Request>& request);
    void attemptEnded(const std::shared_ptr<Request>& request, const TranslationResult& result);
    void finish(const std::shared_ptr<Request>& request, const TranslationResult& result);

    std::shared_ptr<TranslationTimers> m_timers;
    std::shared_ptr<SermonTranslating> m_translator;
    TranslationLanguage m_language = TranslationLanguage::english();
    double m_timeout = 4.0;
    int m_retries = 0;
    QList<Line> m_waiting;
    int m_inFlight = 0;
    QHash<int, std::optional<QString>> m_finished;
    int m_nextToDeliver = 0;
    // The requests with an attempt under way, ended when the queue goes.
    std::vector<std::weak_ptr<Request>> m_open;
    int m_generation = 0;
};

} // namespace vesperon

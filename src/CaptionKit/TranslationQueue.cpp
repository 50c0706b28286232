#include "TranslationQueue.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace vesperon {

TranslationTimers::Cancel EventLoopTimers::after(double seconds, std::function<void()> fire)
{
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
        timer->deleteLater();
        fire();
    });
    timer->start(int(seconds * 1000));
    QPointer<QTimer> guard(timer);
    return [guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
}

// One line's way through its attempts. Holds what the line was started with,
// so a reset in the meantime changes nothing of it.
struct TranslationQueue::Request {
    int index = 0;
    QString text;
    std::shared_ptr<SermonTranslating> translator;
    TranslationLanguage language;
    double timeout = 0;
    int retries = 0;
    int generation = 0;
    int attempt = 0;
    std::optional<TranslationFailure> lastFailure;
    // The running attempt's two racers; whichever ends first cancels the other.
    SermonTranslating::Cancel cancelTranslation;
    TranslationTimers::Cancel cancelTimer;
    bool attemptOpen = false;
};

TranslationQueue::TranslationQueue(std::shared_ptr<TranslationTimers> timers, QObject* parent)
    : QObject(parent), m_timers(std::move(timers))
{
}

TranslationQueue::~TranslationQueue()
{
    // An attempt still running holds its request through the translator's
    // callback and the timer, and the request holds both cancels: ending
    // the attempts here breaks that ring, and nothing answers a queue that is gone.
    for (const std::weak_ptr<Request>& open : m_open) {
        const std::shared_ptr<Request> request = open.lock();
        if (!request)
            continue;
        // The translator may keep the callbacks that hold the request.
        request->translator.reset();
        if (!request->attemptOpen)
            continue;
        request->attemptOpen = false;
        const SermonTranslating::Cancel cancelTranslation = std::exchange(request->cancelTranslation, nullptr);
        const TranslationTimers::Cancel cancelTimer = std::exchange(request->cancelTimer, nullptr);
        if (cancelTranslation)
            cancelTranslation();
        if (cancelTimer)
            cancelTimer();
    }
}

void TranslationQueue::enqueue(const QString& text, int index)
{
    if (!m_translator)
        return;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        m_finished.insert(index, std::nullopt);
        deliver();
        return;
    }
    m_waiting.append({index, trimmed});
    if (m_waiting.size() > maxWaiting) {
        while (m_waiting.size() > maxWaiting)
            m_finished.insert(m_waiting.takeFirst().index, std::nullopt);
        if (onFailure)
            onFailure(TranslationFailure::tooLate());
        deliver();
    }
    pump();
}

void TranslationQueue::reset(std::shared_ptr<SermonTranslating> translator, const TranslationLanguage& language,
                             double timeout, int retries, int firstIndex)
{
    ++m_generation;
    m_translator = std::move(translator);
    m_language = language;
    m_timeout = timeout;
    m_retries = retries;
    m_waiting.clear();
    m_finished.clear();
    m_inFlight = 0;
    m_nextToDeliver = firstIndex;
}

void TranslationQueue::pump()
{
    while (m_inFlight < maxInFlight && !m_waiting.isEmpty()) {
        const Line line = m_waiting.takeFirst();
        ++m_inFlight;
        auto request = std::make_shared<Request>();
        request->index = line.index;
        request->text = line.text;
        request->translator = m_translator;
        request->language = m_language;
        request->timeout = m_timeout;
        request->retries = m_retries;
        request->generation = m_generation;
        attempt(request);
    }
}

void TranslationQueue::attempt(const std::shared_ptr<Request>& request)
{
    request->attemptOpen = true;
    std::erase_if(m_open, [](const std::weak_ptr<Request>& open) { return open.expired(); });
    m_open.push_back(request);
    QPointer<TranslationQueue> queue(this);
    // Each racer holds the request weakly through the queue's callbacks; the
    // request itself lives as long as one of them may still fire.
    request->cancelTimer = m_timers->after(request->timeout, [queue, request] {
        if (!request->attemptOpen)
            return;
        request->attemptOpen = false;
        if (request->cancelTranslation)
            request->cancelTranslation();
        if (queue)
            queue->attemptEnded(request, TranslationFailure::tooLate());
    });
    request->cancelTranslation =
        request->translator->translate(request->text, request->language, [queue, request](TranslationResult result) {
            if (!request->attemptOpen)
                return;
            request->attemptOpen = false;
            if (request->cancelTimer)
                request->cancelTimer();
            if (queue)
                queue->attemptEnded(request, result);
        });
}

void TranslationQueue::attemptEnded(const std::shared_ptr<Request>& request, const TranslationResult& result)
{
    request->cancelTranslation = nullptr;
    request->cancelTimer = nullptr;
    if (std::holds_alternative<QString>(result) || std::get<TranslationFailure>(result).asksTheUserToAct()) {
        finish(request, result);
        return;
    }
    request->lastFailure = std::get<TranslationFailure>(result);
    if (request->attempt >= request->retries) {
        finish(request, *request->lastFailure);
        return;
    }
    ++request->attempt;
    QPointer<TranslationQueue> queue(this);
    m_timers->after(retryPauseSeconds, [queue, request] {
        if (queue)
            queue->attempt(request);
    });
}

void TranslationQueue::finish(const std::shared_ptr<Request>& request, const TranslationResult& result)
{
    if (request->generation != m_generation)
        return;
    m_inFlight = std::max(0, m_inFlight - 1);
    if (const QString* translation = std::get_if<QString>(&result)) {
        m_finished.insert(request->index, *translation);
    } else {
        m_finished.insert(request->index, std::nullopt);
        if (onFailure)
            onFailure(std::get<TranslationFailure>(result));
    }
    deliver();
    pump();
}

void TranslationQueue::deliver()
{
    for (auto found = m_finished.find(m_nextToDeliver); found != m_finished.end();
         found = m_finished.find(m_nextToDeliver)) {
        const std::optional<QString> translation = *found;
        m_finished.erase(found);
        if (translation && !translation->isEmpty() && onTranslation)
            onTranslation(m_nextToDeliver, *translation);
        ++m_nextToDeliver;
    }
}

} // namespace vesperon

#include "moc_TranslationQueue.cpp"

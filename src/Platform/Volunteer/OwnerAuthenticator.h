#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace vesperon {

// The check that the person at the computer is its owner, for leaving
// volunteer mode when the lock number is forgotten. One request per call; it
// answers exactly once, on the main thread, with success or not (refused,
// cancelled or unavailable all count as not); the answer is dropped when the
// context object has gone. Main thread.
class OwnerAuthenticator {
public:
    using Answer = std::function<void(bool authenticated)>;

    virtual ~OwnerAuthenticator() = default;
    // `reason` is shown to the owner with the request.
    virtual void authenticate(const QString& reason, QObject* context, Answer answer) = 0;
};

// Answers what a test scripts: queued requests are answered by answerNext(),
// so a test can let an answer arrive late.
class FakeOwnerAuthenticator : public OwnerAuthenticator {
public:
    struct Request {
        QString reason;
        QPointer<QObject> context;
        Answer answer;
    };

    void authenticate(const QString& reason, QObject* context, Answer answer) override
    {
        requests.append(Request{reason, context, std::move(answer)});
    }
    // Answers the oldest open request; false when none is open.
    bool answerNext(bool authenticated)
    {
        if (requests.isEmpty())
            return false;
        const Request request = requests.takeFirst();
        if (request.context)
            request.answer(authenticated);
        return true;
    }

    QList<Request> requests;
};

} // namespace vesperon

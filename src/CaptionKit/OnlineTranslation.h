#pragma once

#include <CaptionKit/SermonTranslating.h>

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace vesperon {

// The plumbing the online translators share: one JSON POST with no redirect
// followed (the key goes to the fixed host only), a bounded answer, and the
// answer's status and body, or none when no answer came. Never logs a header
// or a key. GUI thread.
namespace OnlineTranslation {

// The queue's limit of one attempt, in seconds, for the online engines.
inline constexpr double attemptLimitSeconds = 4.0;
// The request's own limit stays behind the queue's by this much, so that the
// queue's "번역이 늦어 건너뛰었습니다" always wins over a transport time-out.
inline constexpr int requestMarginMs = 2000;
inline constexpr int defaultRequestTimeoutMs = int(attemptLimitSeconds * 1000) + requestMarginMs;
// More is no translation of one sentence.
inline constexpr qint64 maximumAnswerBytes = 1024 * 1024;

// The time limit of the request for a queue whose attempts end after `attemptSeconds`.
int requestTimeoutMs(double attemptSeconds);

struct Answer {
    int status = 0;
    QByteArray body;
};

// `url` with its scheme, host and port replaced by those of `origin` when one is given.
QUrl endpoint(const QUrl& fixed, const std::optional<QUrl>& origin);

// Sends the POST; `done` gets the answer, or none when the request failed
// before any answer (no network, refused, time-out). Called once, later, on
// the GUI thread, unless cancelled.
SermonTranslating::Cancel post(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& body,
                               int timeoutMs, std::function<void(std::optional<Answer>)> done);

// Calls `done` with `result` later through the event loop, unless cancelled first.
SermonTranslating::Cancel later(std::function<void(TranslationResult)> done, TranslationResult result);

} // namespace OnlineTranslation
} // namespace vesperon

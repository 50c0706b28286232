#pragma once

#include "GoogleHosts.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkReply;
class QObject;

namespace vesperon {

// One answer of Google's servers as the clients read it, never more of it
// than a bound: an answer that says something (`answered`, with its status and
// body), one too large to be an answer, a redirect to a host not trusted, or
// a transport failure.
struct GoogleAnswer {
    enum class Outcome { answered, tooLarge, redirectRefused, transportFailed };

    Outcome outcome = Outcome::transportFailed;
    int status = 0;
    // A 2xx answer's whole body; of any other status only its first
    // kErrorBodyBytes, which is more than any failure text shows.
    QByteArray body;
    QByteArray location;
    // The transport's own text, or the refused address.
    QString detail;

    bool succeeded() const { return outcome == Outcome::answered && status >= 200 && status <= 299; }
};

// What an error page may cost: the rest is not waited for.
inline constexpr qint64 kErrorBodyBytes = 64 * 1024;
// The most characters of a server's text that a failure message carries.
inline constexpr int kFailureTextCharacters = 300;

// Reads the reply as it arrives, keeping at most `largestBody` bytes of a 2xx
// body (more aborts it as tooLarge) and kErrorBodyBytes of any other, and
// following redirects only within `hosts`. Calls `done` once when the reply
// ends, then deletes the reply; never after `context` is gone. The request
// must have been made with askBeforeRedirects. Thread of the reply.
void readGoogleAnswer(QNetworkReply* reply, const GoogleHosts& hosts, qint64 largestBody, QObject* context,
                      std::function<void(GoogleAnswer)> done);

// The first `characters` characters (grapheme clusters) of the bytes read as
// UTF-8; none when they are not UTF-8. Pure.
std::optional<QString> leadingText(const QByteArray& utf8, int characters = kFailureTextCharacters);

} // namespace vesperon

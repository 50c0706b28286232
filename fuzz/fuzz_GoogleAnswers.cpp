// What Google's servers and the keyring hand back: a token answer, the stored
// sign-in, a refused request's body in the failure text, and the addresses an
// answer names (an upload session, a redirect) against the trusted hosts.
#include "FuzzSupport.h"

#include <Backup/CredentialStore.h>
#include <Backup/DriveClient.h>
#include <Backup/GoogleAuth.h>
#include <Backup/GoogleHosts.h>
#include <Backup/GoogleReply.h>

#include <QTextBoundaryFinder>

#include <cmath>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

// The same bytes go to each reader in turn. A reader that refuses them only skips its own checks,
// so there is no early return and the later readers still run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    if (const std::optional<TokenAnswer> token = parseTokenAnswer(input)) {
        fuzz::check(std::isfinite(token->expiresIn), "a token lifetime that is no number");
        // Seconds become milliseconds here, so 3600 is added as 3600000. The finite check has to
        // come first, because converting NaN or infinity to qint64 is undefined.
        fuzz::check(QDateTime::currentDateTimeUtc().addMSecs(qint64(token->expiresIn * 1000)).isValid(),
                    "a token lifetime that makes no date");
    }

    if (const std::optional<CredentialPayload> payload = CredentialPayload::fromJson(input)) {
        const std::optional<CredentialPayload> again = CredentialPayload::fromJson(payload->toJson());
        // An empty second result fails at the left of the &&, before it is dereferenced.
        fuzz::check(again && *again == *payload, "a stored sign-in reads back different");
    }

    const QString message = driveStatusMessage(503, input);
    const QString prefix = QStringLiteral("Drive 오류 503 ");
    fuzz::check(message.startsWith(prefix), "a failure text without its prefix");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, message.mid(prefix.size()));
    int count = 0;
    // Each call moves to the end of the next grapheme and gives -1 once the text is used up, so an
    // empty body counts 0. A letter with its combining marks counts once, however many QChars it
    // takes.
    while (graphemes.toNextBoundary() > 0)
        ++count;
    fuzz::check(count <= 300, "a failure text longer than 300 characters of the body");

    if (const std::optional<QString> start = leadingText(input))
        fuzz::check(QString::fromUtf8(input).startsWith(*start), "a shortened text that is not the body's start");

    // An address Google's list lets through is https on a Google host.
    const QUrl address = QUrl::fromEncoded(input, QUrl::StrictMode);
    if (GoogleHosts::google().allows(address)) {
        fuzz::check(address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0,
                    "a trusted address without https");
        const QString host = address.host().toLower();
        // Whole names are compared, so x.accounts.google.com would fail.
        fuzz::check(host == QLatin1String("www.googleapis.com") || host == QLatin1String("oauth2.googleapis.com") ||
                        host == QLatin1String("openidconnect.googleapis.com") ||
                        host == QLatin1String("accounts.google.com"),
                    "a trusted address on another host");
        // port(443) gives 443 when the address names no port: a bare host and one with :443 both
        // pass, while :8443 fails.
        fuzz::check(address.userInfo().isEmpty() && address.port(443) == 443, "a trusted address with more in it");
    }
    return 0;
}

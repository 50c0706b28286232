// The login body a phone posts: any bytes give a PIN text or none, and a PIN
// text, whatever it holds, goes through the access record without harm, also
// across the new PINs that wrong ones bring. A PIN read from a body reads the
// same from a body written around it again.
#include "FuzzSupport.h"

#include <RemoteKit/PhoneRemote.h>
#include <RemoteKit/RemoteAccess.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace vesperon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> pin = PhoneRemote::loginPIN(body);
    if (!pin)
        return 0;
    const QByteArray rewritten =
        QJsonDocument(QJsonObject{{QStringLiteral("pin"), *pin}}).toJson(QJsonDocument::Compact);
    if (PhoneRemote::loginPIN(rewritten) != pin)
        std::abort();
    // Every hundred wrong PINs draw a new one, from a fixed list so runs repeat.
    static int draws = 0;
    static RemoteAccess access(QStringLiteral("0420"), [] {
        return QStringLiteral("%1").arg((++draws * 7919) % 10000, 4, 10, QLatin1Char('0'));
    });
    static QDateTime now(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    now = now.addSecs(1);
    const QString inForce = access.pin();
    const int wrongBefore = access.wrongSincePIN();
    const RemoteAccess::Outcome outcome = access.attempt(*pin, QStringLiteral("127.0.0.2"), now);
    if (outcome.kind == RemoteAccess::Outcome::Kind::token && *pin != inForce)
        std::abort();
    // Only a compared, wrong PIN moves the count, and the PIN changes only at the hundredth.
    if (access.pin() != inForce && wrongBefore != RemoteAccess::wrongPINsPerPIN - 1)
        std::abort();
    if (access.wrongSincePIN() < 0 || access.wrongSincePIN() >= RemoteAccess::wrongPINsPerPIN)
        std::abort();
    if (outcome.kind == RemoteAccess::Outcome::Kind::locked && (outcome.seconds < 1 || outcome.seconds > 600))
        std::abort();
    return 0;
}

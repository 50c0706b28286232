// The login body a phone posts: any bytes give a PIN text or none, and a PIN
// text, whatever it holds, goes through the access record without harm. A
// PIN read from a body reads the same from a body written around it again.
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
    static RemoteAccess access(QStringLiteral("0420"));
    static QDateTime now(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    now = now.addSecs(1);
    const RemoteAccess::Outcome outcome = access.attempt(*pin, QStringLiteral("127.0.0.2"), now);
    if (outcome.kind == RemoteAccess::Outcome::Kind::token && *pin != QLatin1String("0420"))
        std::abort();
    if (outcome.kind == RemoteAccess::Outcome::Kind::locked && (outcome.seconds < 1 || outcome.seconds > 600))
        std::abort();
    return 0;
}

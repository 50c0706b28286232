#include "RemoteAccess.h"

#include <QRandomGenerator>

#include <algorithm>

namespace vesperon {
namespace {

qint64 secondsRoundedUp(qint64 ms)
{
    return std::max<qint64>(1, (ms + 999) / 1000);
}

quint32 secureNumber()
{
    // The low half of a 64-bit draw.
    return quint32(QRandomGenerator::system()->generate64() & 0xffffffffu);
}

} // namespace

QString RemoteAccess::makePIN()
{
    // Rejecting the draws above the last whole multiple of 10000 keeps every PIN equally likely.
    constexpr quint32 limit = quint32(0xffffffffu / 10000u) * 10000u;
    quint32 draw = secureNumber();
    while (draw >= limit)
        draw = secureNumber();
    return QStringLiteral("%1").arg(draw % 10000u, 4, 10, QLatin1Char('0'));
}

QString RemoteAccess::makeToken()
{
    QString token;
    for (int i = 0; i < 4; ++i)
        token += QStringLiteral("%1").arg(secureNumber(), 8, 16, QLatin1Char('0'));
    return token;
}

qint64 RemoteAccess::lockSeconds(int failures)
{
    // The exponent stops growing once the cap is reached, so no shift overflows
    // however many times a client fails.
    const int doublings = std::clamp(failures - clientLockFailures, 0, 10);
    return std::min(firstLockSeconds << doublings, longestLockSeconds);
}

qint64 RemoteAccess::globalLockSeconds(int locks)
{
    const int doublings = std::clamp(locks - 1, 0, 10);
    return std::min(firstGlobalLockSeconds << doublings, longestLockSeconds);
}

RemoteAccess::Outcome RemoteAccess::attempt(const QString& pin, const QString& client, const QDateTime& now)
{
    m_recentFailures.removeIf([&](const QDateTime& moment) { return moment.msecsTo(now) >= windowMs; });
    Strikes strikes = m_strikes.value(client);

    if (strikes.lockedUntil && *strikes.lockedUntil > now)
        return {Outcome::Kind::locked, {}, secondsRoundedUp(now.msecsTo(*strikes.lockedUntil))};
    if (m_everybodyLockedUntil && *m_everybodyLockedUntil > now)
        return {Outcome::Kind::locked, {}, secondsRoundedUp(now.msecsTo(*m_everybodyLockedUntil))};
    if (pin == m_pin) {
        m_strikes.remove(client);
        const QString token = makeToken();
        m_tokens.insert(token);
        return {Outcome::Kind::token, token, 0};
    }

    if (++m_wrongSincePIN >= wrongPINsPerPIN) {
        m_pin = m_nextPIN();
        m_wrongSincePIN = 0;
    }
    qint64 everybodySeconds = 0;
    m_recentFailures.append(now);
    if (m_recentFailures.size() >= globalLockFailures) {
        // The failures that caused this lock are spent: the next lock takes
        // a fresh twenty after it.
        everybodySeconds = globalLockSeconds(++m_globalLocks);
        m_everybodyLockedUntil = now.addSecs(everybodySeconds);
        m_recentFailures.clear();
    }
    ++strikes.failures;
    qint64 clientSeconds = 0;
    if (strikes.failures >= clientLockFailures) {
        clientSeconds = lockSeconds(strikes.failures);
        strikes.lockedUntil = now.addSecs(clientSeconds);
    }
    m_strikes.insert(client, strikes);
    const qint64 seconds = std::max(clientSeconds, everybodySeconds);
    if (seconds == 0)
        return {Outcome::Kind::wrong, {}, 0};
    return {Outcome::Kind::locked, {}, seconds};
}

} // namespace vesperon

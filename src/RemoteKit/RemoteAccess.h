#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// The PIN a phone types, the tokens handed out for it and the bookkeeping
// that slows down guessing: one lock per client address that doubles with
// every further failure (30 s up to 600 s), and one lock for everybody once
// the last minute holds 20 wrong PINs, which doubles with every repeat (60 s
// up to 600 s). After 100 wrong PINs a new PIN is drawn, so guesses spread
// over a long service do not add up against one PIN; tokens already handed
// out stay valid. Replaced by a fresh record at every start and stop of the
// remote, so neither tokens nor locks outlive a run. Plain value, main
// thread. Neither the PIN nor a token is ever logged.
class RemoteAccess {
public:
    static constexpr qint64 windowMs = 60'000;
    static constexpr int globalLockFailures = 20;
    static constexpr int clientLockFailures = 5;
    static constexpr qint64 firstLockSeconds = 30;
    static constexpr qint64 firstGlobalLockSeconds = 60;
    static constexpr qint64 longestLockSeconds = 600;
    static constexpr int wrongPINsPerPIN = 100;

    struct Outcome {
        enum class Kind { token, locked, wrong };
        Kind kind = Kind::wrong;
        QString token;
        qint64 seconds = 0;
        bool operator==(const Outcome&) const = default;
    };

    // Where a new PIN comes from when guessing has used one up.
    using PINSource = std::function<QString()>;

    explicit RemoteAccess(QString pin, PINSource nextPIN = makePIN)
        : m_pin(std::move(pin)), m_nextPIN(std::move(nextPIN))
    {
    }
    // A record around a newly drawn PIN.
    static RemoteAccess fresh() { return RemoteAccess(makePIN()); }

    const QString& pin() const { return m_pin; }
    bool hasToken(const QString& token) const { return m_tokens.contains(token); }
    // Wrong PINs compared against the current PIN since it was drawn.
    int wrongSincePIN() const { return m_wrongSincePIN; }

    Outcome attempt(const QString& pin, const QString& client, const QDateTime& now);

    // Four digits, uniform over 0000…9999, from the system's secure source.
    static QString makePIN();
    // 32 lower-case hexadecimal digits from the system's secure source.
    static QString makeToken();
    // The lock after a client's n-th failure (n ≥ 5), in seconds.
    static qint64 lockSeconds(int failures);
    // The n-th lock for everybody (n ≥ 1), in seconds.
    static qint64 globalLockSeconds(int locks);

private:
    struct Strikes {
        int failures = 0;
        std::optional<QDateTime> lockedUntil;
    };

    QString m_pin;
    PINSource m_nextPIN;
    QSet<QString> m_tokens;
    QHash<QString, Strikes> m_strikes;
    QList<QDateTime> m_recentFailures;
    int m_wrongSincePIN = 0;
    // Locks for everybody so far; never forgotten within a run, so waiting
    // out a quiet spell does not buy a guesser the short lock again.
    int m_globalLocks = 0;
    std::optional<QDateTime> m_everybodyLockedUntil;
};

} // namespace vesperon

#pragma once

#include <QMutex>
#include <QString>

#include <optional>

namespace vesperon {

class SecretStore;

// What a Google sign-in leaves behind between runs: the refresh token, the
// client ID it belongs to and the account's address. Every call blocks until
// the store has answered; callable from any thread.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Replaces the stored sign-in. Answers the reason in Korean-facing terms
    // when the new sign-in could not be kept; the previous one is then kept.
    virtual std::optional<QString> save(const QString& refreshToken, const QString& clientID, const QString& email) = 0;
    // The stored values; none when no readable sign-in is stored. An empty
    // refresh token or client ID is a value; an empty address is none.
    virtual std::optional<QString> refreshToken() = 0;
    virtual std::optional<QString> clientID() = 0;
    virtual std::optional<QString> accountEmail() = 0;
    virtual void clear() = 0;
};

// The stored sign-in's one item: compact JSON of "refreshToken", "clientID"
// and "email", all strings, all required when reading.
struct CredentialPayload {
    QString refreshToken;
    QString clientID;
    QString email;

    bool operator==(const CredentialPayload&) const = default;

    QByteArray toJson() const;
    static std::optional<CredentialPayload> fromJson(const QByteArray& bytes);
};

// The sign-in kept in the desktop's secret store under (service,
// "google-drive-backup"). Nothing is cached: each read asks the store. A save
// writes over the item in place and reads it back, so a failure never leaves
// the account signed out of a sign-in it had.
class KeychainCredentialStore final : public CredentialStore {
public:
    static inline const QString kAccount = QStringLiteral("google-drive-backup");

    KeychainCredentialStore(SecretStore& secrets, QString service);

    std::optional<QString> save(const QString& refreshToken, const QString& clientID, const QString& email) override;
    std::optional<QString> refreshToken() override;
    std::optional<QString> clientID() override;
    std::optional<QString> accountEmail() override;
    void clear() override;

private:
    std::optional<CredentialPayload> readPayload();

    SecretStore& m_secrets;
    QString m_service;
};

// The same in memory only. Thread-safe.
class InMemoryCredentialStore final : public CredentialStore {
public:
    std::optional<QString> save(const QString& refreshToken, const QString& clientID, const QString& email) override;
    std::optional<QString> refreshToken() override;
    std::optional<QString> clientID() override;
    std::optional<QString> accountEmail() override;
    void clear() override;

private:
    QMutex m_mutex;
    std::optional<CredentialPayload> m_payload;
};

} // namespace vesperon

#pragma once

#include <CaptionKit/TranslationKeyStoring.h>

#include <QMutex>

#include <set>

namespace vesperon {

class SecretStore;

// The API keys in the desktop's keyring (the Secret Service through
// qtkeychain, never its plain-text fallback): service
// "app.vesperon.translation", one item per account, the key's UTF-8 bytes.
// The keyring's jobs are asynchronous and are run by the thread that owns
// qtkeychain's job queue (the GUI thread): each call waits for its job in a
// local event loop on the calling thread, so the calling thread must never be
// one that the GUI thread waits for. Keys are asked only when the translation
// settings change, never per line. A key the keyring refuses is logged (never
// the key) and reads back as none: it is kept nowhere else. Should the keyring
// also refuse to remove the old key, that account reads as none for the rest
// of the run (only the account's name is remembered), so the old key is never
// used as if it were the new one. Thread-safe.
class TranslationKeychain final : public TranslationKeyStoring {
public:
    explicit TranslationKeychain(SecretStore& secrets) : m_secrets(secrets) {}

    std::optional<QString> key(TranslationEngine engine, CloudProvider provider) override;
    void setKey(const std::optional<QString>& key, TranslationEngine engine, CloudProvider provider) override;

    static QString service() { return QStringLiteral("app.vesperon.translation"); }

private:
    bool refused(const QString& account);
    void setRefused(const QString& account, bool refused);

    SecretStore& m_secrets;
    QMutex m_mutex;
    std::set<QString> m_refused;
};

} // namespace vesperon

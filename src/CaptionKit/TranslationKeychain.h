#pragma once

#include <CaptionKit/TranslationKeyStoring.h>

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
// the key) and reads back as none: it is kept nowhere else.
class TranslationKeychain final : public TranslationKeyStoring {
public:
    explicit TranslationKeychain(SecretStore& secrets) : m_secrets(secrets) {}

    std::optional<QString> key(TranslationEngine engine, CloudProvider provider) override;
    void setKey(const std::optional<QString>& key, TranslationEngine engine, CloudProvider provider) override;

    static QString service() { return QStringLiteral("app.vesperon.translation"); }

private:
    SecretStore& m_secrets;
};

} // namespace vesperon

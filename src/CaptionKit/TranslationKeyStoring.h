#pragma once

#include <CaptionKit/TranslationSettings.h>

#include <QMutex>
#include <QString>

#include <map>
#include <optional>

namespace vesperon {

// Where the operator's API keys are kept, one per account (see
// translationKeyAccount). Keys are stored as given; trimming is the caller's.
// A key that is absent or empty removes the stored one. Storage never reports
// an error: a key that cannot be read counts as none.
class TranslationKeyStoring {
public:
    virtual ~TranslationKeyStoring() = default;
    virtual std::optional<QString> key(TranslationEngine engine, CloudProvider provider) = 0;
    virtual void setKey(const std::optional<QString>& key, TranslationEngine engine, CloudProvider provider) = 0;
};

// Keys in memory only, for tests and runs that must not touch the keyring.
// Thread-safe.
class InMemoryKeyStore final : public TranslationKeyStoring {
public:
    std::optional<QString> key(TranslationEngine engine, CloudProvider provider) override;
    void setKey(const std::optional<QString>& key, TranslationEngine engine, CloudProvider provider) override;

private:
    QMutex m_lock;
    std::map<QString, QString> m_keys;
};

// The translation status when no translator can be made for the engine and
// provider: "API 키를 넣어 주세요" without a non-empty key; nothing when one can.
std::optional<QString> translatorUnavailableReason(TranslationEngine engine, CloudProvider provider,
                                                   TranslationKeyStoring& keys);

} // namespace vesperon

#include "TranslationKeyStoring.h"

#include <CaptionKit/TranslationFailure.h>

#include <QMutexLocker>

namespace vesperon {

std::optional<QString> InMemoryKeyStore::key(TranslationEngine engine, CloudProvider provider)
{
    const QMutexLocker lock(&m_lock);
    const auto found = m_keys.find(translationKeyAccount(engine, provider));
    if (found == m_keys.end())
        return std::nullopt;
    return found->second;
}

void InMemoryKeyStore::setKey(const std::optional<QString>& key, TranslationEngine engine, CloudProvider provider)
{
    const QMutexLocker lock(&m_lock);
    const QString account = translationKeyAccount(engine, provider);
    if (!key || key->isEmpty())
        m_keys.erase(account);
    else
        m_keys[account] = *key;
}

std::optional<QString> translatorUnavailableReason(TranslationEngine engine, CloudProvider provider,
                                                   TranslationKeyStoring& keys)
{
    const std::optional<QString> key = keys.key(engine, provider);
    if (key && !key->isEmpty())
        return std::nullopt;
    return TranslationFailure::missingKey().message();
}

} // namespace vesperon

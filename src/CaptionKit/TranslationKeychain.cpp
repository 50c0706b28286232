#include "TranslationKeychain.h"

#include <Platform/Log/Log.h>
#include <Platform/Settings/SecretStore.h>

#include <QMutexLocker>
#include <QStringDecoder>

namespace vesperon {

std::optional<QString> TranslationKeychain::key(TranslationEngine engine, CloudProvider provider)
{
    const QString account = translationKeyAccount(engine, provider);
    if (refused(account))
        return std::nullopt;
    const SecretStore::Read read = m_secrets.read(service(), account);
    if (read.status == SecretStore::Read::Status::failed)
        diagnostic(QStringLiteral("번역 키를 키링에서 읽지 못했습니다 (%1): %2").arg(account, read.error));
    if (read.status != SecretStore::Read::Status::found)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString key = decoder.decode(read.bytes);
    if (decoder.hasError())
        return std::nullopt;
    return key;
}

void TranslationKeychain::setKey(const std::optional<QString>& key, TranslationEngine engine, CloudProvider provider)
{
    const QString account = translationKeyAccount(engine, provider);
    if (!key || key->isEmpty()) {
        const SecretStore::Outcome removed = m_secrets.remove(service(), account);
        if (!removed.ok)
            diagnostic(QStringLiteral("번역 키를 키링에서 지우지 못했습니다 (%1): %2").arg(account, removed.error));
        setRefused(account, !removed.ok);
        return;
    }
    const SecretStore::Outcome written = m_secrets.write(service(), account, key->toUtf8());
    if (written.ok) {
        setRefused(account, false);
        return;
    }
    diagnostic(QStringLiteral("번역 키를 키링에 저장하지 못했습니다 (%1): %2").arg(account, written.error));
    // The operator gave a new key: the old one must not go on being used as if it were it.
    const SecretStore::Outcome removed = m_secrets.remove(service(), account);
    if (!removed.ok)
        diagnostic(QStringLiteral("번역 키를 키링에서 지우지 못했습니다 (%1): %2").arg(account, removed.error));
    setRefused(account, !removed.ok);
}

bool TranslationKeychain::refused(const QString& account)
{
    const QMutexLocker lock(&m_mutex);
    return m_refused.count(account) > 0;
}

void TranslationKeychain::setRefused(const QString& account, bool refused)
{
    const QMutexLocker lock(&m_mutex);
    if (refused)
        m_refused.insert(account);
    else
        m_refused.erase(account);
}

} // namespace vesperon

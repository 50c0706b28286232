/*
 * Joins the caption controller to the translation queue. reconfigure() reads the key, builds a
 * translator from it and resets the queue with that translator, the language and the limits;
 * enqueue() then only passes lines on. Answers travel back through the queue's two callbacks to
 * the port's own, failures as message text. The translators use the port's network manager, so
 * they depend on the port staying alive.
 */
#include "QueuedTranslationPort.h"

#include "CloudTranslator.h"
#include "DeepLTranslator.h"
#include "OnlineTranslation.h"
#include "SermonCaptionController.h"
#include "TranslationKeyStoring.h"
#include "TranslationKeychain.h"

#include <Platform/Settings/SecretStore.h>

#include <QPointer>

namespace vesperon {

QueuedTranslationPort::QueuedTranslationPort(std::shared_ptr<TranslationKeyStoring> keys,
                                             std::shared_ptr<TranslationTimers> timers)
    : m_keys(std::move(keys)), m_queue(std::move(timers))
{
    m_makeTranslator = [this](TranslationEngine engine, CloudProvider provider, const QString& key,
                              int requestTimeoutMs) {
        return makeOnlineTranslator(m_network, engine, provider, key, requestTimeoutMs);
    };
    // The callbacks are read when the queue answers, so the controller may
    // set them after the port was made.
    m_queue.onTranslation = [this](int index, const QString& text) {
        if (onTranslation)
            onTranslation(index, text);
    };
    m_queue.onFailure = [this](const TranslationFailure& failure) {
        if (onFailure)
            onFailure(failure.message());
    };
}

QueuedTranslationPort::~QueuedTranslationPort() = default;

std::shared_ptr<SermonTranslating> QueuedTranslationPort::makeOnlineTranslator(QNetworkAccessManager& network,
                                                                               TranslationEngine engine,
                                                                               CloudProvider provider,
                                                                               const QString& key, int requestTimeoutMs)
{
    // Without a default case, the compiler can warn when an engine is added and not handled here.
    switch (engine) {
    case TranslationEngine::deepL:
        return std::make_shared<DeepLTranslator>(key, network, std::nullopt, requestTimeoutMs);
    case TranslationEngine::cloud:
        break;
    }
    return std::make_shared<CloudTranslator>(provider, key, network, std::nullopt, requestTimeoutMs);
}

void QueuedTranslationPort::installWithKeyring(SermonCaptionController& captions)
{
    QMetaObject::invokeMethod(
        &captions,
        [target = QPointer<SermonCaptionController>(&captions)] {
            // The keyring store keeps no state of its own: one serves the program.
            static KeychainSecretStore secrets;
            if (target)
                target->setTranslationPort(
                    std::make_unique<QueuedTranslationPort>(std::make_shared<TranslationKeychain>(secrets)));
        },
        Qt::QueuedConnection);
}

std::optional<QString> QueuedTranslationPort::reconfigure(const TranslationChoice& choice, int firstIndex)
{
    // With translation off the queue gets no translator and no retries, and the key store is not
    // asked.
    if (!choice.translates) {
        m_queue.reset(nullptr, choice.language, attemptSeconds, 0, firstIndex);
        return std::nullopt;
    }
    // One limit serves both the queue and the request, so an override moves them together: 0.5 s
    // gives the request 500 + 2000 = 2500 ms.
    const double limit = m_attemptOverride.value_or(attemptSeconds);
    std::shared_ptr<SermonTranslating> translator;
    const std::optional<QString> key = m_keys->key(choice.engine, choice.provider);
    // An empty key counts as a missing one, so a factory sees only keys with text in them.
    if (key && !key->isEmpty() && m_makeTranslator)
        translator = m_makeTranslator(choice.engine, choice.provider, *key, OnlineTranslation::requestTimeoutMs(limit));
    // Noted before the move below, which leaves `translator` null.
    const bool ready = translator != nullptr;
    // The queue is reset even without a translator, so the one made from earlier choices is not
    // kept in use. `firstIndex` is the index the next line will have.
    m_queue.reset(std::move(translator), choice.language, limit, retries, firstIndex);
    if (ready)
        return std::nullopt;
    // Only a missing key keeps a translator from being made here.
    return TranslationFailure::missingKey().message();
}

void QueuedTranslationPort::enqueue(const QString& text, int index)
{
    m_queue.enqueue(text, index);
}

} // namespace vesperon

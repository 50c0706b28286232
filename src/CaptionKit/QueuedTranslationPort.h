#pragma once

#include <CaptionKit/CaptionTranslationPort.h>
#include <CaptionKit/SermonTranslating.h>
#include <CaptionKit/TranslationQueue.h>

#include <QNetworkAccessManager>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class SermonCaptionController;
class TranslationKeyStoring;

// The caption controller's translation as the program runs it: the DeepL or
// chat-model translator of the operator's choice, made with the key the key
// store holds for it, behind the ordered translation queue (two requests at
// once, four waiting, each attempt limited to 4 s and tried once more where
// that can help). Translations and failures come back on the main thread, in
// line order. The key is read only when translation is set up again, never
// per line, and never logged. Main thread.
class QueuedTranslationPort final : public CaptionTranslationPort {
public:
    // Makes the translator of an engine and provider for a non-empty key;
    // `requestTimeoutMs` follows the queue's attempt limit.
    using TranslatorFactory = std::function<std::shared_ptr<SermonTranslating>(
        TranslationEngine engine, CloudProvider provider, const QString& key, int requestTimeoutMs)>;

    static constexpr double attemptSeconds = 4.0;
    static constexpr int retries = 1;

    explicit QueuedTranslationPort(std::shared_ptr<TranslationKeyStoring> keys,
                                   std::shared_ptr<TranslationTimers> timers = std::make_shared<EventLoopTimers>());
    ~QueuedTranslationPort() override;

    std::optional<QString> reconfigure(const TranslationChoice& choice, int firstIndex) override;
    void enqueue(const QString& text, int index) override;
    TranslationKeyStoring& keys() override { return *m_keys; }

    // Seams for tests: the translators (services on 127.0.0.1, scripted
    // ones) and the attempt limit. Both apply from the next set-up.
    void setTranslatorFactory(TranslatorFactory factory) { m_makeTranslator = std::move(factory); }
    void setAttemptLimit(std::optional<double> seconds) { m_attemptOverride = seconds; }

    const TranslationQueue& queue() const { return m_queue; }
    QNetworkAccessManager& network() { return m_network; }

    // Gives the program's caption controller its translation, with the keys in
    // the desktop's keyring, in a later turn of the event loop: reading a key
    // waits for the keyring in a local event loop, which must not run while
    // the caller is still making its objects.
    static void installWithKeyring(SermonCaptionController& captions);

    // The translator the program makes: DeepL's or the chat model's public host.
    static std::shared_ptr<SermonTranslating> makeOnlineTranslator(QNetworkAccessManager& network,
                                                                   TranslationEngine engine, CloudProvider provider,
                                                                   const QString& key, int requestTimeoutMs);

private:
    std::shared_ptr<TranslationKeyStoring> m_keys;
    // Before the queue: the translators it holds send through it.
    QNetworkAccessManager m_network;
    TranslatorFactory m_makeTranslator;
    std::optional<double> m_attemptOverride;
    TranslationQueue m_queue;
};

} // namespace vesperon

#pragma once

#include <CaptionKit/OnlineTranslation.h>
#include <CaptionKit/SermonTranslating.h>

#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace vesperon {

// Translates by asking a chat model, OpenAI's or Anthropic's, with a fixed
// prompt written for sermon captions. GUI thread; any number of sentences at
// once.
class CloudTranslator final : public SermonTranslating {
public:
    // `origin` replaces the endpoint's scheme, host and port, for tests only;
    // `requestTimeoutMs` follows the queue's attempt limit.
    CloudTranslator(CloudProvider provider, QString key, QNetworkAccessManager& network,
                    std::optional<QUrl> origin = std::nullopt,
                    int requestTimeoutMs = OnlineTranslation::defaultRequestTimeoutMs);

    Cancel translate(const QString& text, const TranslationLanguage& language,
                     std::function<void(TranslationResult)> done) override;

    CloudProvider provider() const { return m_provider; }
    const QString& key() const { return m_key; }

    static QUrl endpoint(CloudProvider provider);
    // The instruction the model is given for a target language.
    static QString prompt(const TranslationLanguage& language);
    static QByteArray requestBody(CloudProvider provider, const QString& text, const TranslationLanguage& language);
    // The content of the first choice's message.
    static std::optional<QString> readOpenAIReply(const QByteArray& body);
    // The text of the first block that has one.
    static std::optional<QString> readAnthropicReply(const QByteArray& body);
    static TranslationResult resultOf(CloudProvider provider, int status, const QByteArray& body);

private:
    CloudProvider m_provider;
    QString m_key;
    QNetworkAccessManager& m_network;
    std::optional<QUrl> m_origin;
    int m_requestTimeoutMs;
};

} // namespace vesperon

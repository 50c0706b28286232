#pragma once

#include <CaptionKit/OnlineTranslation.h>
#include <CaptionKit/SermonTranslating.h>

#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace vesperon {

// Translates through DeepL's translate API: the free host for a key ending
// in ":fx", the paid host otherwise, path "/v2/translate". GUI thread; any
// number of sentences at once.
class DeepLTranslator final : public SermonTranslating {
public:
    // `origin` replaces the host's scheme, host and port, for tests only;
    // `requestTimeoutMs` follows the queue's attempt limit.
    DeepLTranslator(QString key, QNetworkAccessManager& network, std::optional<QUrl> origin = std::nullopt,
                    int requestTimeoutMs = OnlineTranslation::defaultRequestTimeoutMs);

    Cancel translate(const QString& text, const TranslationLanguage& language,
                     std::function<void(TranslationResult)> done) override;

    const QString& key() const { return m_key; }

    // The address a key's requests go to.
    static QUrl endpoint(const QString& key);
    static QByteArray requestBody(const QString& text, const TranslationLanguage& language);
    // The text of the first translation of a 2xx answer; none when the body
    // is not DeepL's reply or holds no translation.
    static std::optional<QString> readReply(const QByteArray& body);
    // What an answer means: the cleaned translation or the failure.
    static TranslationResult resultOf(int status, const QByteArray& body);

private:
    QString m_key;
    QNetworkAccessManager& m_network;
    std::optional<QUrl> m_origin;
    int m_requestTimeoutMs;
};

} // namespace vesperon

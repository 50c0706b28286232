/*
 * Sends one Korean sentence to DeepL and turns the answer into a cleaned translation or a failure.
 * translate() lets the key choose the host, posts requestBody() and passes the answer to
 * resultOf(), which uses readReply() for a 2xx status. The object holds only its settings, so
 * requests share no changing state and can overlap.
 */
#include "DeepLTranslator.h"

#include <CaptionKit/TranslationCleaning.h>

#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>

namespace vesperon {

// The network manager is kept as a reference and must outlive this translator.
DeepLTranslator::DeepLTranslator(QString key, QNetworkAccessManager& network, std::optional<QUrl> origin,
                                 int requestTimeoutMs)
    : m_key(std::move(key)), m_network(network), m_origin(std::move(origin)), m_requestTimeoutMs(requestTimeoutMs)
{
}

// DeepL keeps free and paid accounts on separate hosts and refuses a key sent to the wrong one, so
// the suffix test must look at the key exactly as it is sent.
QUrl DeepLTranslator::endpoint(const QString& key)
{
    return QUrl(key.endsWith(QStringLiteral(":fx")) ? QStringLiteral("https://api-free.deepl.com/v2/translate")
                                                    : QStringLiteral("https://api.deepl.com/v2/translate"));
}

QByteArray DeepLTranslator::requestBody(const QString& text, const TranslationLanguage& language)
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("source_lang");
    writer.value(QStringLiteral("KO"));
    writer.key("target_lang");
    writer.value(language.deepLTargetCode());
    writer.key("text");
    // DeepL takes a list of texts and answers with one translation for each; a list of one keeps a
    // request tied to a single sentence.
    writer.beginArray();
    writer.value(text);
    writer.endArray();
    writer.endObject();
    return writer.take();
}

std::optional<QString> DeepLTranslator::readReply(const QByteArray& body)
{
    const std::optional<JsonValue> root = JsonValue::parseObject(body);
    if (!root)
        return std::nullopt;
    const JsonValue* translations = root->find("translations");
    if (!translations || translations->type() != JsonValue::Type::array || translations->array().empty())
        return std::nullopt;
    // Every element must be a translation, as a strict reader of the reply would have it.
    for (const JsonValue& translation : translations->array()) {
        const JsonValue* text = translation.type() == JsonValue::Type::object ? translation.find("text") : nullptr;
        if (!text || text->type() != JsonValue::Type::string)
            return std::nullopt;
    }
    // Both dereferences rely on the checks above: the array is not empty, and each element has a
    // "text" string.
    return translations->array().front().find("text")->string();
}

// Only a 2xx body is read. A body that does not parse and a translation that cleaning leaves empty
// both end as unreadable.
TranslationResult DeepLTranslator::resultOf(int status, const QByteArray& body)
{
    if (status >= 200 && status <= 299) {
        if (const std::optional<QString> text = readReply(body)) {
            QString cleaned = cleanTranslation(*text);
            if (!cleaned.isEmpty())
                return cleaned;
        }
        return TranslationFailure::unreadable();
    }
    if (status == 401 || status == 403)
        return TranslationFailure::keyRejected();
    // 456 is DeepL's own status for a used-up character quota; 429 means too many requests. Both
    // are reported as the same failure.
    if (status == 429 || status == 456)
        return TranslationFailure::quotaExceeded();
    return TranslationFailure::unreadable();
}

SermonTranslating::Cancel DeepLTranslator::translate(const QString& text, const TranslationLanguage& language,
                                                     std::function<void(TranslationResult)> done)
{
    // An empty key is caught before the host is chosen, since endpoint() would take it for a paid
    // key.
    if (m_key.isEmpty())
        return OnlineTranslation::later(std::move(done), TranslationFailure::missingKey());
    const QUrl url = OnlineTranslation::endpoint(endpoint(m_key), m_origin);
    if (!url.isValid())
        return OnlineTranslation::later(std::move(done), TranslationFailure::unreadable());
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "DeepL-Auth-Key " + m_key.toUtf8());
    // The callback captures only `done`, and resultOf() is static, so a late answer does not touch
    // this object.
    return OnlineTranslation::post(m_network, request, requestBody(text, language), m_requestTimeoutMs,
                                   [done = std::move(done)](const std::optional<OnlineTranslation::Answer>& answer) {
                                       if (!answer)
                                           done(TranslationFailure::unreachable());
                                       else
                                           done(resultOf(answer->status, answer->body));
                                   });
}

} // namespace vesperon

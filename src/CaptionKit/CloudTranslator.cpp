/*
 * Turns one Korean sentence into a chat request for OpenAI or Anthropic and turns the answer into
 * a cleaned translation or a failure. translate() checks the key and the address, adds the
 * provider's headers and posts requestBody(); the answer then goes through resultOf(), which picks
 * the matching reply reader. The two providers differ in address, headers, place of the prompt and
 * shape of the reply, so a change for one must be checked at each of these points. Building and
 * reading are static and need no network.
 */
#include "CloudTranslator.h"

#include <CaptionKit/TranslationCleaning.h>

#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>

namespace vesperon {

// The network manager is kept as a reference, so it must outlive this translator.
CloudTranslator::CloudTranslator(CloudProvider provider, QString key, QNetworkAccessManager& network,
                                 std::optional<QUrl> origin, int requestTimeoutMs)
    : m_provider(provider)
    , m_key(std::move(key))
    , m_network(network)
    , m_origin(std::move(origin))
    , m_requestTimeoutMs(requestTimeoutMs)
{
}

QUrl CloudTranslator::endpoint(CloudProvider provider)
{
    return QUrl(provider == CloudProvider::openAI ? QStringLiteral("https://api.openai.com/v1/chat/completions")
                                                  : QStringLiteral("https://api.anthropic.com/v1/messages"));
}

// Only the language's English name varies. The sermon sentence is never mixed into this text;
// requestBody() sends it as a separate user message.
QString CloudTranslator::prompt(const TranslationLanguage& language)
{
    return QStringLiteral("You translate a Korean Protestant church sermon into ") + language.englishName() +
           QStringLiteral(", sentence by sentence, for live captions shown during the service.\n\n"
                          "Reply with the translation only. No notes, no explanations, no quotation marks, no "
                          "romanisation, no repetition of the Korean.\n\n"
                          "Use ordinary church wording: Bible book names and verse references in their usual form "
                          "(요한복음 3장 16절 → John 3:16), 성령 → the Holy Spirit, 은혜 → grace, 성도 → the "
                          "congregation, 말씀 → the word or the passage as it fits.\n\n"
                          "Keep it short and speakable — one sentence out for one sentence in. If a sentence is cut "
                          "off mid-thought, translate what is there rather than finishing it yourself.");
}

// Both providers share one body layout except for the prompt: OpenAI takes it as a first message
// with the role "system", Anthropic as a top-level "system" field.
QByteArray CloudTranslator::requestBody(CloudProvider provider, const QString& text,
                                        const TranslationLanguage& language)
{
    const auto message = [](JsonWriter& out, const QString& role, const QString& content) {
        out.beginObject();
        out.key("content");
        out.value(content);
        out.key("role");
        out.value(role);
        out.endObject();
    };
    JsonWriter writer;
    writer.beginObject();
    writer.key("max_tokens");
    // Caps the length of the reply in tokens. Anthropic's API requires this field.
    writer.value(300);
    writer.key("messages");
    writer.beginArray();
    if (provider == CloudProvider::openAI)
        message(writer, QStringLiteral("system"), prompt(language));
    message(writer, QStringLiteral("user"), text);
    writer.endArray();
    writer.key("model");
    writer.value(provider == CloudProvider::openAI ? QStringLiteral("gpt-4.1-mini")
                                                   : QStringLiteral("claude-haiku-4-5"));
    if (provider == CloudProvider::anthropic) {
        writer.key("system");
        writer.value(prompt(language));
    }
    writer.key("temperature");
    // A low temperature keeps the wording close to the likeliest translation and steadier from one
    // sentence to the next.
    writer.value(0.2);
    writer.endObject();
    return writer.take();
}

// Checks every choice but returns only the first one's content. A malformed later choice therefore
// rejects the whole reply, and a first choice with null content gives none even when the second
// has text.
std::optional<QString> CloudTranslator::readOpenAIReply(const QByteArray& body)
{
    const std::optional<JsonValue> root = JsonValue::parseObject(body);
    if (!root)
        return std::nullopt;
    const JsonValue* choices = root->find("choices");
    if (!choices || choices->type() != JsonValue::Type::array || choices->array().empty())
        return std::nullopt;
    std::optional<QString> first;
    // A separate flag is needed because `first` may rightly stay empty after the first choice;
    // testing it instead would let a later choice take its place.
    bool isFirst = true;
    for (const JsonValue& choice : choices->array()) {
        const JsonValue* message = choice.type() == JsonValue::Type::object ? choice.find("message") : nullptr;
        if (!message || message->type() != JsonValue::Type::object)
            return std::nullopt;
        const JsonValue* content = message->find("content");
        std::optional<QString> text;
        // Missing or null content is accepted as "no text", while content of another type makes
        // the reply malformed.
        if (content && !content->isNull()) {
            if (content->type() != JsonValue::Type::string)
                return std::nullopt;
            text = content->string();
        }
        if (isFirst)
            first = text;
        isFirst = false;
    }
    return first;
}

// Skips blocks without text, so a textless block followed by one holding "Grace" gives "Grace". An
// empty content array gives none, which resultOf() reports as unreadable.
std::optional<QString> CloudTranslator::readAnthropicReply(const QByteArray& body)
{
    const std::optional<JsonValue> root = JsonValue::parseObject(body);
    if (!root)
        return std::nullopt;
    const JsonValue* content = root->find("content");
    if (!content || content->type() != JsonValue::Type::array)
        return std::nullopt;
    std::optional<QString> found;
    for (const JsonValue& block : content->array()) {
        if (block.type() != JsonValue::Type::object)
            return std::nullopt;
        const JsonValue* text = block.find("text");
        if (!text || text->isNull())
            continue;
        if (text->type() != JsonValue::Type::string)
            return std::nullopt;
        // The loop runs on after a text is found, so that a malformed later block still rejects
        // the reply.
        if (!found)
            found = text->string();
    }
    return found;
}

// Maps the HTTP status first and reads the body only for 2xx. A status without a case of its own,
// such as 500, ends as unreadable.
TranslationResult CloudTranslator::resultOf(CloudProvider provider, int status, const QByteArray& body)
{
    if (status >= 200 && status <= 299) {
        const std::optional<QString> text =
            provider == CloudProvider::openAI ? readOpenAIReply(body) : readAnthropicReply(body);
        if (text) {
            QString cleaned = cleanTranslation(*text);
            // Text that cleaning reduces to nothing counts as a failure, so an empty translation
            // is never returned as a success.
            if (!cleaned.isEmpty())
                return cleaned;
        }
        return TranslationFailure::unreadable();
    }
    if (status == 401 || status == 403)
        return TranslationFailure::keyRejected();
    if (status == 429)
        return TranslationFailure::quotaExceeded();
    return TranslationFailure::unreadable();
}

SermonTranslating::Cancel CloudTranslator::translate(const QString& text, const TranslationLanguage& language,
                                                     std::function<void(TranslationResult)> done)
{
    // Without a key no request is made; the failure still reaches the caller through `done`, not
    // through the return value.
    if (m_key.isEmpty())
        return OnlineTranslation::later(std::move(done), TranslationFailure::missingKey());
    // The inner call gives the provider's own address, the outer one applies the replacement
    // origin if there is one.
    const QUrl url = OnlineTranslation::endpoint(endpoint(m_provider), m_origin);
    if (!url.isValid())
        return OnlineTranslation::later(std::move(done), TranslationFailure::unreadable());
    QNetworkRequest request(url);
    if (m_provider == CloudProvider::openAI) {
        request.setRawHeader("Authorization", "Bearer " + m_key.toUtf8());
    } else {
        request.setRawHeader("x-api-key", m_key.toUtf8());
        request.setRawHeader("anthropic-version", "2023-06-01");
    }
    // The callback captures this copy and not `this`, so handling the answer does not depend on
    // the translator still existing.
    const CloudProvider provider = m_provider;
    return OnlineTranslation::post(
        m_network, request, requestBody(m_provider, text, language), m_requestTimeoutMs,
        [provider, done = std::move(done)](const std::optional<OnlineTranslation::Answer>& answer) {
            // No answer at all means the service was not reached; an answer with an error status
            // goes to resultOf() instead.
            if (!answer)
                done(TranslationFailure::unreachable());
            else
                done(resultOf(provider, answer->status, answer->body));
        });
}

} // namespace vesperon

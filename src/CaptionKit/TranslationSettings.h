#pragma once

#include <Platform/Core/EnumTable.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// The vocabulary of live translation: which engine translates, which chat
// model the online engine asks, what the caption output shows, and the six
// target languages. The on-device engine of other systems has no Linux
// counterpart: its stored word "appleTranslation" is still read, as `deepL`,
// and nothing offers it. Plain values; any thread.
enum class TranslationEngine { deepL, cloud };

namespace TranslationEngines {
inline constexpr auto table = makeEnumTable<TranslationEngine>({
    {TranslationEngine::deepL, "deepL", "DeepL"},
    {TranslationEngine::cloud, "cloud", "클라우드 API"},
});
// The engines the picker offers, in its order.
QList<TranslationEngine> all();
// What a stored word loads as: `deepL` for "appleTranslation", for an
// unknown word and for none.
TranslationEngine fromStored(const QString& raw);
QString label(TranslationEngine engine);
} // namespace TranslationEngines

enum class CloudProvider { openAI, anthropic };

namespace CloudProviders {
inline constexpr auto table = makeEnumTable<CloudProvider>({
    {CloudProvider::openAI, "openAI", "OpenAI"},
    {CloudProvider::anthropic, "anthropic", "Anthropic"},
});
QList<CloudProvider> all();
QString label(CloudProvider provider);
} // namespace CloudProviders

enum class CaptionDisplay { korean, both, translationOnly };

namespace CaptionDisplays {
inline constexpr auto table = makeEnumTable<CaptionDisplay>({
    {CaptionDisplay::korean, "korean", "한국어만"},
    {CaptionDisplay::both, "both", "한국어 + 번역"},
    {CaptionDisplay::translationOnly, "translationOnly", "번역만"},
});
QList<CaptionDisplay> all();
QString label(CaptionDisplay display);
} // namespace CaptionDisplays

// A target language: its identifier and the Korean name the operator reads.
// Equal only when both are.
struct TranslationLanguage {
    QString code;
    QString label;

    const QString& id() const { return code; }
    bool operator==(const TranslationLanguage&) const = default;

    // The six languages offered, in the picker's order.
    static const QList<TranslationLanguage>& all();
    // The language of `all` with this code (exact); English for any other.
    static TranslationLanguage named(const QString& code);
    static TranslationLanguage english();

    // The name the chat models are told: "English" for a code outside the table.
    QString englishName() const;
    // DeepL's target code: the code in upper case for a code outside the table.
    QString deepLTargetCode() const;

    // {"code": …, "label": …}, both required.
    QByteArray toJson() const;
    static std::optional<TranslationLanguage> fromJson(const QByteArray& json);
};

// The account under which the key of an engine and provider is kept: "deepl"
// for DeepL whatever the provider, the provider's word for the cloud engine.
QString translationKeyAccount(TranslationEngine engine, CloudProvider provider);

} // namespace vesperon

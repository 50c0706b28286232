/*
 * Turns the translation choices into picker entries, labels and request codes, and reads stored
 * ones back. The engine, provider and display functions read the header's tables, while the
 * languages come from one row table here: the public list carries code and label, and the English
 * name and DeepL code are looked up by code when asked for. An unknown code or engine word falls
 * back to a default; only the JSON reader reports failure, with an empty optional.
 */
#include "TranslationSettings.h"

#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>

namespace vesperon {

namespace TranslationEngines {
QList<TranslationEngine> all()
{
    return table.values();
}
TranslationEngine fromStored(const QString& raw)
{
    return table.fromWord(raw).value_or(TranslationEngine::deepL);
}
QString label(TranslationEngine engine)
{
    return table.label(engine);
}
} // namespace TranslationEngines

namespace CloudProviders {
QList<CloudProvider> all()
{
    return table.values();
}
QString label(CloudProvider provider)
{
    return table.label(provider);
}
} // namespace CloudProviders

namespace CaptionDisplays {
QList<CaptionDisplay> all()
{
    return table.values();
}
QString label(CaptionDisplay display)
{
    return table.label(display);
}
} // namespace CaptionDisplays

namespace {

struct LanguageRow {
    const char16_t* code;
    const char16_t* label;
    const char16_t* englishName;
    const char16_t* deepLCode;
};

// The order is the picker's, and english() takes the first row, so English must stay on top.
constexpr LanguageRow languageRows[] = {
    {u"en", u"영어", u"English", u"EN-US"},
    {u"ja", u"일본어", u"Japanese", u"JA"},
    {u"zh-Hans", u"중국어(간체)", u"Simplified Chinese", u"ZH"},
    {u"vi", u"베트남어", u"Vietnamese", u"VI"},
    {u"ru", u"러시아어", u"Russian", u"RU"},
    {u"es", u"스페인어", u"Spanish", u"ES"},
};

// Case counts: "zh-Hans" finds its row, "zh-hans" gives null. The pointer leads into the constant
// table, so nobody frees it.
const LanguageRow* rowOf(const QString& code)
{
    for (const LanguageRow& row : languageRows)
        if (code == QStringView(row.code))
            return &row;
    return nullptr;
}

} // namespace

const QList<TranslationLanguage>& TranslationLanguage::all()
{
    // Built once, on the first call, so later calls return a reference to the same list.
    static const QList<TranslationLanguage> languages = [] {
        QList<TranslationLanguage> list;
        for (const LanguageRow& row : languageRows)
            list.append({QString::fromUtf16(row.code), QString::fromUtf16(row.label)});
        return list;
    }();
    return languages;
}

TranslationLanguage TranslationLanguage::named(const QString& code)
{
    for (const TranslationLanguage& language : all())
        if (language.code == code)
            return language;
    return english();
}

TranslationLanguage TranslationLanguage::english()
{
    return all().first();
}

QString TranslationLanguage::englishName() const
{
    const LanguageRow* row = rowOf(code);
    return QString::fromUtf16(row ? row->englishName : u"English");
}

QString TranslationLanguage::deepLTargetCode() const
{
    const LanguageRow* row = rowOf(code);
    // "zh-Hans" has a row and gives "ZH"; "fr" has none and gives "FR".
    return row ? QString::fromUtf16(row->deepLCode) : code.toUpper();
}

QByteArray TranslationLanguage::toJson() const
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("code");
    writer.value(code);
    writer.key("label");
    writer.value(label);
    writer.endObject();
    return writer.take();
}

std::optional<TranslationLanguage> TranslationLanguage::fromJson(const QByteArray& json)
{
    const std::optional<JsonValue> root = JsonValue::parseObject(json);
    if (!root)
        return std::nullopt;
    const JsonValue* code = root->find("code");
    const JsonValue* label = root->find("label");
    if (!code || !label || code->type() != JsonValue::Type::string || label->type() != JsonValue::Type::string)
        return std::nullopt;
    // The code is not checked against the table, so a pair with an unlisted code loads as it is.
    return TranslationLanguage{code->string(), label->string()};
}

QString translationKeyAccount(TranslationEngine engine, CloudProvider provider)
{
    // The cloud engine's word comes from the provider table, so changing it there also changes the
    // account name.
    return engine == TranslationEngine::deepL ? QStringLiteral("deepl") : CloudProviders::table.word(provider);
}

} // namespace vesperon

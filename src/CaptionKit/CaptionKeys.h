/*
 * Binds each stored caption setting to its text key, its type and its default. The enum settings
 * also carry two converters, both drawing on the enum's own table, so a choice is stored as a word
 * and not as a number. The key strings and the words are what ties new code to settings already
 * stored, so changing either one cuts off what was saved under it.
 */
#pragma once

#include "TranslationSettings.h"

#include <Platform/Settings/SettingKey.h>
#include <RenderKit/Captions/CaptionPriority.h>

#include <QString>

// The sermon captions' user defaults.
namespace vesperon::CaptionKeys {

// The microphone's identifier; empty or missing: the system's default input.
inline const SettingKey<QString> inputDevice("sermonCaptionInput", QString());
inline const SettingKey<CaptionPriority>
    priority("sermonCaptionPriority", CaptionPriority::slide,
             SettingWords<CaptionPriority>{[](CaptionPriority value) { return CaptionPriorities::table.word(value); },
                                           [](QStringView word) { return CaptionPriorities::table.fromWord(word); }});
inline const SettingKey<bool> savesTranscript("sermonCaptionSaves", false);
// Translation off, DeepL and OpenAI are also the starting values of TranslationChoice; keep the
// two sets of defaults in step.
inline const SettingKey<bool> translates("sermonTranslates", false);
// An unknown word, and the retired "appleTranslation", read as DeepL.
inline const SettingKey<TranslationEngine> translationEngine(
    "sermonTranslationEngine", TranslationEngine::deepL,
    SettingWords<TranslationEngine>{[](TranslationEngine value) { return TranslationEngines::table.word(value); },
                                    [](QStringView word) { return TranslationEngines::table.fromWord(word); }});
// Stored under its own key, apart from the engine, so switching to DeepL and back does not lose
// the provider.
inline const SettingKey<CloudProvider>
    cloudProvider("sermonTranslationProvider", CloudProvider::openAI,
                  SettingWords<CloudProvider>{[](CloudProvider value) { return CloudProviders::table.word(value); },
                                              [](QStringView word) { return CloudProviders::table.fromWord(word); }});
// The target language's code; TranslationLanguage::named() takes an unknown one as English.
inline const SettingKey<QString> translationLanguage("sermonTranslationLanguage", QString());
inline const SettingKey<CaptionDisplay> captionDisplay(
    "sermonTranslationDisplay", CaptionDisplay::both,
    SettingWords<CaptionDisplay>{[](CaptionDisplay value) { return CaptionDisplays::table.word(value); },
                                 [](QStringView word) { return CaptionDisplays::table.fromWord(word); }});

} // namespace vesperon::CaptionKeys

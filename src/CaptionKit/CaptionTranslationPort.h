#pragma once

#include <CaptionKit/TranslationSettings.h>

#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

class TranslationKeyStoring;

// The operator's translation choices as the caption controller holds them.
struct TranslationChoice {
    bool translates = false;
    TranslationEngine engine = TranslationEngine::deepL;
    CloudProvider provider = CloudProvider::openAI;
    TranslationLanguage language = TranslationLanguage::english();
};

// The caption controller's way to the translation of its finished lines: the
// translator of the operator's choice behind an ordered queue. The controller
// says when to set it up again and what to translate; the port answers on the
// main thread, in line order, through the two callbacks the controller sets.
// Main thread.
class CaptionTranslationPort {
public:
    virtual ~CaptionTranslationPort() = default;

    // Drops every line still waiting (their translations never arrive) and
    // sets up the translator for `choice`, the next line carrying
    // `firstIndex`; with translation off there is none. Returns the status the
    // panel shows: none when a translator is ready or translation is off,
    // else the reason there is none ("API 키를 넣어 주세요").
    virtual std::optional<QString> reconfigure(const TranslationChoice& choice, int firstIndex) = 0;
    virtual void enqueue(const QString& text, int index) = 0;
    // Where the operator's API keys are kept; the translators are made with them.
    virtual TranslationKeyStoring& keys() = 0;

    std::function<void(int index, const QString& text)> onTranslation;
    std::function<void(const QString& message)> onFailure;
};

} // namespace vesperon

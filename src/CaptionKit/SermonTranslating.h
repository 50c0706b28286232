#pragma once

#include <CaptionKit/TranslationFailure.h>
#include <CaptionKit/TranslationSettings.h>

#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace vesperon {

// What a translation attempt ends with: the cleaned, non-empty translation,
// or the failure.
using TranslationResult = std::variant<QString, TranslationFailure>;

// The contract of a translator: one Korean sentence into one language. Called
// on the GUI thread, for several sentences at once if need be; `done` is
// called once, later, through the event loop on the GUI thread, never inside
// translate() itself. The returned function cancels the attempt: after it,
// `done` is never called and the work (a network request) is stopped.
class SermonTranslating {
public:
    using Cancel = std::function<void()>;

    virtual ~SermonTranslating() = default;
    virtual Cancel translate(const QString& text, const TranslationLanguage& language,
                             std::function<void(TranslationResult)> done) = 0;
};

} // namespace vesperon

#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>
#include <string_view>

namespace vesperon::Base64 {

// Strict base64, as ProPresenter documents keep their RTF: white space
// anywhere is ignored (beyond ASCII, what Unicode counts as white space, such
// as a no-break space in pasted text); otherwise only the alphabet, whole
// groups of four and at most two padding characters, those at the very end.
// The bytes go into `into`, whose allocation is reused across calls; false
// (its content unspecified) for anything else. `text` is UTF-8.
bool decodeStrict(std::string_view text, QByteArray& into);
// The same for text already in a string.
std::optional<QByteArray> decodeStrict(QStringView text);

} // namespace vesperon::Base64

#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vesperon {

// Text in the Korean Windows code page (CP949, a superset of EUC-KR), which
// older Korean text files still use. Qt 6.4's own decoders do not offer it, so
// glibc's iconv converts it. Pure; any thread.
namespace LegacyEncoding {

// The text of the bytes; none when they are not valid CP949 (a byte sequence
// the code page does not define, or one cut off at the end) or iconv has no
// converter for it.
std::optional<QString> decodeCP949(QByteArrayView bytes);

} // namespace LegacyEncoding
} // namespace vesperon

#include "LegacyEncoding.h"

#include <QByteArray>

#include <iconv.h>

#include <cerrno>

namespace vesperon::LegacyEncoding {

std::optional<QString> decodeCP949(QByteArrayView bytes)
{
    iconv_t converter = iconv_open("UTF-8", "CP949");
    if (converter == iconv_t(-1))
        return std::nullopt;
    // Every CP949 character is one or two bytes and at most three in UTF-8.
    QByteArray utf8(bytes.size() * 3 / 2 + 4, Qt::Uninitialized);
    // iconv's interface takes non-const input; it never writes through it.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char* out = utf8.data();
    size_t outLeft = size_t(utf8.size());
    std::optional<QString> text;
    if (iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1) && inLeft == 0) {
        utf8.truncate(utf8.size() - qsizetype(outLeft));
        text = QString::fromUtf8(utf8);
    }
    iconv_close(converter);
    return text;
}

} // namespace vesperon::LegacyEncoding

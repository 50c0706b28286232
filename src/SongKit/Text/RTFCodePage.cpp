/*
 * Decodes runs of 8-bit text by code page number. Code pages 1252 and 0, and those for which no
 * converter can be made, go through the Windows-1252 table; the others use a decoder that is made
 * on first use and then kept in the object. Because decoders are shared between calls, each decode
 * starts from a reset state.
 */
#include "RTFCodePage.h"

#include <cstdint>
#include <cstring>

namespace vesperon {

namespace {

// Windows-1252 differs from ISO Latin-1 only in 0x80…0x9F; its five holes
// keep the byte's value, as the system converters do.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one UTF-16 unit for each byte, so `out` must have room for bytes.size() units.
void decodeWindows1252(QByteArrayView bytes, char16_t* out)
{
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // test and the index.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char byte = in[i];
        // Byte 0x93 takes entry 0x13, U+201C; 0xE9 lies outside the table and keeps its value.
        out[i] = (byte >= 0x80 && byte < 0xA0) ? windows1252High[byte - 0x80] : char16_t(byte);
    }
}

// Whether a byte of 0x80…0x9F, where Windows-1252 differs from Latin-1,
// stands in the bytes; eight bytes at a time, as most text has no high byte.
bool hasWindows1252High(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, as p need not be aligned for a 64-bit
        // load.
        std::memcpy(&word, p, sizeof word);
        // The mask keeps the top bit of each byte, so byte order does not matter. A hit may still
        // be 0xA0 or above, hence the closer look at the eight bytes.
        if ((word & 0x8080808080808080u) == 0)
            continue;
        for (int i = 0; i < 8; ++i)
            if (static_cast<unsigned char>(p[i]) >= 0x80 && static_cast<unsigned char>(p[i]) < 0xA0)
                return true;
    }
    // The last bytes, fewer than eight.
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80 && static_cast<unsigned char>(*p) < 0xA0)
            return true;
    return false;
}

QString decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    decodeWindows1252(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

// Null for a number not listed here, which makes the callers fall back to Windows-1252.
const char* converterName(int codePage)
{
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "ibm-850";
    case 874:
        return "windows-874";
    case 932:
        return "windows-31j";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

} // namespace

int RTFCodePage::forCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
    case 130:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0; // ANSI, default and symbol: the document's code page
    }
}

// The map keeps ownership of the decoder returned. A null result is stored too, so a code page
// without a converter is tried only once.
QStringDecoder* RTFCodePage::decoder(int codePage)
{
    auto it = m_decoders.find(codePage);
    if (it != m_decoders.end())
        return it->second.get();
    std::unique_ptr<QStringDecoder> made;
    if (const char* name = converterName(codePage)) {
        made = std::make_unique<QStringDecoder>(name);
        if (!made->isValid())
            made.reset();
    }
    // Taken before the move, which leaves `made` null.
    QStringDecoder* result = made.get();
    m_decoders.emplace(codePage, std::move(made));
    return result;
}

QString RTFCodePage::decode(QByteArrayView bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    if (codePage != 1252 && codePage != 0) {
        if (QStringDecoder* converter = decoder(codePage)) {
            // An incomplete multi-byte character at the end of one run would otherwise spill into
            // the next. It also means that a character split over two calls is not joined: both
            // its bytes must come in the same run.
            converter->resetState();
            QString text = converter->decode(bytes);
            converter->resetState();
            return text;
        }
    }
    return decodeWindows1252(bytes);
}

void RTFCodePage::decodeAppending(QByteArrayView bytes, int codePage, QString& text)
{
    if (bytes.isEmpty())
        return;
    if (codePage != 1252 && codePage != 0) {
        // Asked first so that an unavailable converter falls through to the in-place path below;
        // decode() then finds the same decoder in the map.
        if (decoder(codePage)) {
            text += decode(bytes, codePage);
            return;
        }
    }
    // Mostly ASCII: taken as Latin-1 by Qt's vector code, and only where a
    // byte of 0x80…0x9F stands is the table needed.
    const qsizetype start = text.size();
    text.append(QLatin1StringView(bytes.data(), bytes.size()));
    // Rewrites just the units appended above, from `start` on. data() is called after the append,
    // which may have moved the buffer.
    if (hasWindows1252High(bytes))
        decodeWindows1252(bytes, reinterpret_cast<char16_t*>(text.data()) + start);
}

} // namespace vesperon

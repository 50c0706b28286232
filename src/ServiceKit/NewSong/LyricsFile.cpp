#include "LyricsFile.h"

#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Storage/LegacyEncoding.h>
#include <Platform/Storage/PathName.h>
#include <SongKit/Text/RTFCodec.h>

#include <QStringConverter>
#include <QStringDecoder>

namespace vesperon::LyricsFile {
namespace {

bool isText(const QString& text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == 0x7F)
            return false;
        if (code < 0x20 && code != u'\t' && code != u'\n' && code != u'\r' && code != 0x0B && code != 0x0C)
            return false;
    }
    return true;
}

// Qt's UTF-16 and UTF-32 decoders pass a lone surrogate through, turn a value
// above U+10FFFF into one and drop a partial unit at the end without an error;
// saved later, such a half of a pair comes out as "?". Only a file whose units
// are all whole and whose surrogates all pair is text in these encodings.
bool isWellFormed(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    switch (encoding) {
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE: {
        if (size % 2 != 0)
            return false;
        const bool little = encoding == QStringConverter::Utf16LE;
        bool awaitingLow = false;
        for (qsizetype i = 0; i < size; i += 2) {
            const char16_t unit = little ? char16_t(data[i] | data[i + 1] << 8) : char16_t(data[i] << 8 | data[i + 1]);
            if (QChar::isLowSurrogate(unit)) {
                if (!awaitingLow)
                    return false;
                awaitingLow = false;
            } else if (awaitingLow) {
                return false;
            } else {
                awaitingLow = QChar::isHighSurrogate(unit);
            }
        }
        return !awaitingLow;
    }
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE: {
        if (size % 4 != 0)
            return false;
        const bool little = encoding == QStringConverter::Utf32LE;
        for (qsizetype i = 0; i < size; i += 4) {
            const char32_t value = little ? char32_t(data[i]) | char32_t(data[i + 1]) << 8 |
                                                char32_t(data[i + 2]) << 16 | char32_t(data[i + 3]) << 24
                                          : char32_t(data[i]) << 24 | char32_t(data[i + 1]) << 16 |
                                                char32_t(data[i + 2]) << 8 | char32_t(data[i + 3]);
            if (value > 0x10FFFF || QChar::isSurrogate(value))
                return false;
        }
        return true;
    }
    default:
        return true;
    }
}

std::optional<QString> decodeStrictly(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
    if (!isWellFormed(bytes, encoding))
        return std::nullopt;
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decodePlain(const QByteArray& bytes)
{
    // Only a byte-order mark names UTF-16 or UTF-32: guessing them from the
    // bytes would read many CP949 files as Chinese.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked && *marked != QStringConverter::Utf8 && *marked != QStringConverter::Latin1)
        return decodeStrictly(bytes, *marked);
    if (std::optional<QString> text = decodeStrictly(bytes, QStringConverter::Utf8))
        return text;
    if (std::optional<QString> text = LegacyEncoding::decodeCP949(bytes))
        return text;
    return QString::fromLatin1(bytes);
}

} // namespace

std::optional<QString> decode(const QByteArray& bytes, bool isRTF)
{
    if (bytes.size() > maximumBytes)
        return std::nullopt;
    std::optional<QString> text;
    if (isRTF) {
        try {
            text = RTFCodec::read(bytes).string();
        } catch (const RTFCodec::Error&) {
            // Not RTF after all: read as the plain text it may be.
        }
    }
    if (!text)
        text = decodePlain(bytes);
    // Whatever the reader, half of a surrogate pair has no character to stand
    // for: the file is refused rather than saved with a "?" in its place.
    if (!text || !isText(*text) || !QStringView(*text).isValidUtf16())
        return std::nullopt;
    return text;
}

std::optional<QString> read(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = FileIO::readAll(path, maximumBytes);
    } catch (const Error&) {
        return std::nullopt;
    }
    return decode(bytes, PathName::extension(path).toLower() == QLatin1String("rtf"));
}

} // namespace vesperon::LyricsFile

#include "LyricsFile.h"

#include <Platform/Error.h>
#include <Platform/FileIO.h>
#include <Platform/LegacyEncoding.h>
#include <Platform/PathName.h>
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

std::optional<QString> decodeStrictly(const QByteArray& bytes, QStringConverter::Encoding encoding)
{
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
    if (!text || !isText(*text))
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

#include "AudioTagReader.h"

#include <QFile>

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tstring.h>

namespace vesperon::AudioTagReader {
namespace {

std::optional<QString> textOf(const TagLib::String& value)
{
    const QString text = QString::fromStdString(value.to8Bit(true)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<Tags> read(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Only the tags are wanted; reading the audio properties would scan the stream.
    const TagLib::FileRef file(encoded.constData(), false);
    if (file.isNull() || !file.tag())
        return std::nullopt;
    const TagLib::Tag* tag = file.tag();
    return Tags{textOf(tag->title()), textOf(tag->artist())};
}

} // namespace vesperon::AudioTagReader

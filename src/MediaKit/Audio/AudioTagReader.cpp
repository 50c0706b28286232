#include "AudioTagReader.h"

#include <QFile>

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>
#include <taglib/tstring.h>

namespace vesperon::AudioTagReader {
namespace {

// The first value of a property that is not blank.
std::optional<QString> textOf(const TagLib::PropertyMap& properties, const char* key)
{
    const auto values = properties.find(key);
    if (values == properties.end())
        return std::nullopt;
    for (const TagLib::String& value : values->second) {
        const QString text = QString::fromStdString(value.to8Bit(true)).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

} // namespace

std::optional<Tags> read(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Only the tags are wanted; reading the audio properties would scan the stream.
    const TagLib::FileRef file(encoded.constData(), false);
    if (file.isNull())
        return std::nullopt;
    // The property map rather than FileRef::tag(): it also sees the tags a
    // format keeps beside its main one, such as the INFO list of a WAV file.
    const TagLib::PropertyMap properties = file.file()->properties();
    return Tags{textOf(properties, "TITLE"), textOf(properties, "ARTIST")};
}

} // namespace vesperon::AudioTagReader

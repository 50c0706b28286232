/*
 * Turns the attributes and the position child of a picture or video element into typed values,
 * with a default or none where they cannot be read. url() decides what the source means;
 * fileName(), exists() and mediaCue() start from it, so a change there reaches all three. Nothing
 * is kept between calls, and setFrame() writes through its element handle into the document's
 * tree.
 */
#include "MediaElement.h"

#include "Pro6Values.h"

#include <QDir>
#include <QFileInfo>

namespace vesperon {

QString MediaElement::uuid() const
{
    return m_xml.attribute("UUID").value_or(QString());
}

RVRect3D MediaElement::frame() const
{
    const XMLElement position = m_xml.childForKey("position");
    if (!position)
        return {};
    const QByteArray text = position.stringValueUtf8();
    return Pro6Values::rect(std::string_view(text.constData(), size_t(text.size()))).value_or(RVRect3D{});
}

void MediaElement::setFrame(const RVRect3D& frame)
{
    XMLElement position = m_xml.childForKey("position");
    if (position)
        position.setStringValue(Pro6Values::rectString(frame));
}

std::optional<QUrl> MediaElement::url() const
{
    const std::optional<QString> source = m_xml.attribute("source");
    // An empty source names no file: it would otherwise stand for the current folder.
    if (!source || source->isEmpty())
        return std::nullopt;
    const QUrl parsed(*source, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.scheme().isEmpty())
        return parsed;
    // Not a URL with a scheme, so a path: "Media/a.jpg" is taken from the current folder, while an
    // absolute path keeps its place.
    return QUrl::fromLocalFile(QDir::current().absoluteFilePath(*source));
}

std::optional<QString> MediaElement::fileName() const
{
    const std::optional<QUrl> location = url();
    if (!location)
        return std::nullopt;
    // Percent escapes are resolved: "My%20Song.jpg" gives "My Song.jpg".
    const QString decoded = location->fileName(QUrl::FullyDecoded);
    return decoded.isEmpty() ? location->fileName(QUrl::FullyEncoded) : decoded;
}

bool MediaElement::exists() const
{
    const std::optional<QUrl> location = url();
    // A source with a scheme such as http is no local file and so counts as absent.
    return location && location->isLocalFile() && QFileInfo::exists(location->toLocalFile());
}

PlaybackBehavior MediaElement::playbackBehavior() const
{
    const std::optional<qint64> raw = m_xml.intAttribute("playbackBehavior");
    // A missing number and one outside 0 to 2 both end as stop.
    return raw ? PlaybackBehaviors::fromRawValue(*raw).value_or(PlaybackBehavior::stop) : PlaybackBehavior::stop;
}

ScaleBehavior MediaElement::scaleBehavior() const
{
    const std::optional<qint64> raw = m_xml.intAttribute("scaleBehavior");
    return raw ? ScaleBehaviors::fromRawValue(*raw).value_or(ScaleBehavior::fit) : ScaleBehavior::fit;
}

std::optional<QSizeF> MediaElement::naturalSize() const
{
    const char* raw = m_xml.rawAttribute("naturalSize");
    // A string_view must not be made from a null pointer, so a missing attribute is answered
    // first.
    return raw ? Pro6Values::sizePair(std::string_view(raw)) : std::nullopt;
}

std::optional<MediaCue> MediaElement::mediaCue() const
{
    const std::optional<QUrl> location = url();
    if (!location)
        return std::nullopt;
    const MediaCue::Kind kind = m_kind == MediaKind::image ? MediaCue::Kind::image : MediaCue::Kind::video;
    // stop and stopAtEnd both hold the last frame; only loop repeats.
    const MediaCue::EndBehavior end = playbackBehavior() == PlaybackBehavior::loop
                                          ? MediaCue::EndBehavior::loop
                                          : MediaCue::EndBehavior::holdLastFrame;
    // A background fills the screen whether the document stretches or fills it.
    const std::optional<qint64> scale = m_xml.intAttribute("scaleBehavior");
    const MediaCue::Fit fit = scale && (*scale == 1 || *scale == 3) ? MediaCue::Fit::fill : MediaCue::Fit::fit;
    return MediaCue(*location, kind, true, 1.0, end, fit);
}

} // namespace vesperon

#pragma once

#include <SongKit/Values/MediaCue.h>
#include <SongKit/ProPresenter/PlaybackBehavior.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/ProPresenter/ScaleBehavior.h>
#include <SongKit/ProPresenter/XMLElement.h>

#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon {

enum class MediaKind { video, image };

// A live view of a ProPresenter 6 picture or video element (RVImageElement,
// RVVideoElement): every property reads the element on each access. Wrappers
// of the same element are interchangeable; held by value. One thread at a time,
// with the document it belongs to.
class MediaElement {
public:
    MediaElement(XMLElement xml, MediaKind kind) : m_xml(std::move(xml)), m_kind(kind) {}

    const XMLElement& xml() const { return m_xml; }
    MediaKind kind() const { return m_kind; }
    bool operator==(const MediaElement& other) const { return m_xml == other.m_xml && m_kind == other.m_kind; }

    QString uuid() const;
    // All fields 0 when the position child is missing or unreadable.
    RVRect3D frame() const;
    // Replaces the position's text; nothing when there is no position child.
    void setFrame(const RVRect3D& frame);
    // The source as a URL when it has a scheme, else as a file path; none when
    // the source is missing or empty.
    std::optional<QUrl> url() const;
    std::optional<QString> fileName() const;
    // A file URL whose file or folder exists. Touches the file system.
    bool exists() const;
    PlaybackBehavior playbackBehavior() const;
    ScaleBehavior scaleBehavior() const;
    std::optional<QSizeF> naturalSize() const;
    // The cue for this element as a slide background; none without a URL.
    std::optional<MediaCue> mediaCue() const;

private:
    XMLElement m_xml;
    MediaKind m_kind;
};

} // namespace vesperon

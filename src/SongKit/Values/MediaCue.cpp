/*
 * Builds media cues and sorts URLs into video, image or audio by extension alone, without opening
 * the file. background() and standalone() leave the kind open, so the constructor asks kindOf(),
 * which looks the extension up in the sets defined here, as isSupported() does. Hashing and
 * display labels go through the enum tables in the header.
 */
#include "MediaCue.h"

#include <Platform/Storage/PathName.h>

#include <QFileInfo>
#include <QHashFunctions>

namespace vesperon {

// kindOf() is given the member url, not the moved-from parameter. Members are initialised in
// declaration order, so url must stay declared before kind.
MediaCue::MediaCue(QUrl url_, std::optional<Kind> kind_, bool isMuted_, double volume_, EndBehavior endBehavior_,
                   Fit fit_)
    : url(std::move(url_))
    , kind(kind_ ? *kind_ : kindOf(url))
    , isMuted(isMuted_)
    , volume(volume_)
    , endBehavior(endBehavior_)
    , fit(fit_)
{
}

bool MediaCue::exists() const
{
    if (!url.isLocalFile())
        return false;
    return QFileInfo::exists(url.toLocalFile());
}

const QSet<QString>& MediaCue::videoExtensions()
{
    // Entries must be lower case and without a dot, because they are matched exactly against the
    // result of extension().
    static const QSet<QString> set{QStringLiteral("mp4"),  QStringLiteral("mov"), QStringLiteral("m4v"),
                                   QStringLiteral("avi"),  QStringLiteral("mkv"), QStringLiteral("mpg"),
                                   QStringLiteral("mpeg"), QStringLiteral("webm")};
    return set;
}

const QSet<QString>& MediaCue::imageExtensions()
{
    static const QSet<QString> set{QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("heic"), QStringLiteral("gif"), QStringLiteral("tiff"),
                                   QStringLiteral("tif"),  QStringLiteral("bmp"), QStringLiteral("webp")};
    return set;
}

const QSet<QString>& MediaCue::audioExtensions()
{
    static const QSet<QString> set{QStringLiteral("mp3"),  QStringLiteral("m4a"),  QStringLiteral("wav"),
                                   QStringLiteral("aac"),  QStringLiteral("aiff"), QStringLiteral("aif"),
                                   QStringLiteral("flac"), QStringLiteral("caf")};
    return set;
}

QString MediaCue::extension(const QUrl& url)
{
    return PathName::lowerExtension(url);
}

MediaCue::Kind MediaCue::kindOf(const QUrl& url)
{
    const QString ext = extension(url);
    if (audioExtensions().contains(ext))
        return Kind::audio;
    if (imageExtensions().contains(ext))
        return Kind::image;
    // Whatever is in neither set counts as video, a missing extension included: "clip.xyz" gives
    // video here, while isSupported() returns false for it.
    return Kind::video;
}

bool MediaCue::isSupported(const QUrl& url)
{
    const QString ext = extension(url);
    return videoExtensions().contains(ext) || imageExtensions().contains(ext) || audioExtensions().contains(ext);
}

MediaCue MediaCue::background(const QUrl& url)
{
    // With no kind passed, the extension decides, so a "jpg" background becomes an image cue.
    return MediaCue(url, std::nullopt, true, 1.0, EndBehavior::loop, Fit::fit);
}

MediaCue MediaCue::standalone(const QUrl& url)
{
    return MediaCue(url, std::nullopt, false, 1.0, EndBehavior::holdLastFrame, Fit::fit);
}

size_t qHash(const MediaCue& cue, size_t seed) noexcept
{
    // Volumes 0.0 and -0.0 compare equal, so they must hash alike; adding 0.0 turns -0.0 into
    // +0.0.
    return qHashMulti(seed, cue.url, MediaCueKinds::table.word(cue.kind), cue.isMuted, cue.volume + 0.0,
                      EndBehaviors::table.word(cue.endBehavior), Fits::table.word(cue.fit));
}

namespace MediaCueKinds {

} // namespace MediaCueKinds

namespace EndBehaviors {

const QList<MediaCue::EndBehavior>& allCases()
{
    static const QList<MediaCue::EndBehavior> cases = table.values();
    return cases;
}

QString label(MediaCue::EndBehavior behavior)
{
    return table.label(behavior);
}

} // namespace EndBehaviors

namespace Fits {

const QList<MediaCue::Fit>& allCases()
{
    static const QList<MediaCue::Fit> cases = table.values();
    return cases;
}

QString label(MediaCue::Fit fit)
{
    return table.label(fit);
}

} // namespace Fits

} // namespace vesperon

#pragma once

#include <Platform/Core/EnumTable.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon {

// One media file (video, still image or audio) with the playback settings an
// output needs to show or play it. Backgrounds, foreground media and the
// transport all travel as cues.
struct MediaCue {
    enum class Kind { video, image, audio };
    enum class EndBehavior { loop, holdLastFrame, black };
    enum class Fit { fill, fit, stretch, actualSize };

    QUrl url;
    Kind kind = Kind::video;
    bool isMuted = false;
    double volume = 1.0;
    EndBehavior endBehavior = EndBehavior::loop;
    Fit fit = Fit::fit;

    // kind absent: taken from the URL's extension.
    MediaCue(QUrl url, std::optional<Kind> kind, bool isMuted, double volume, EndBehavior endBehavior, Fit fit);
    MediaCue() = default;

    bool operator==(const MediaCue&) const = default;

    bool isStill() const { return kind == Kind::image; }
    // A file URL whose file exists; any other URL is false without touching the disk.
    bool exists() const;

    static const QSet<QString>& videoExtensions();
    static const QSet<QString>& imageExtensions();
    static const QSet<QString>& audioExtensions();

    // The lower-cased path extension of a URL, empty when it has none.
    static QString extension(const QUrl& url);
    static Kind kindOf(const QUrl& url);
    static bool isSupported(const QUrl& url);
    // Muted, looping, fitted: the cue for background media.
    static MediaCue background(const QUrl& url);
    // With sound, holding its last frame, fitted: the cue for foreground media.
    static MediaCue standalone(const QUrl& url);
};

size_t qHash(const MediaCue& cue, size_t seed = 0) noexcept;

namespace MediaCueKinds {
inline constexpr auto table = makeEnumTable<MediaCue::Kind>({
    {MediaCue::Kind::video, "video"},
    {MediaCue::Kind::image, "image"},
    {MediaCue::Kind::audio, "audio"},
});
} // namespace MediaCueKinds

namespace EndBehaviors {
inline constexpr auto table = makeEnumTable<MediaCue::EndBehavior>({
    {MediaCue::EndBehavior::loop, "loop", "반복"},
    {MediaCue::EndBehavior::holdLastFrame, "holdLastFrame", "마지막 프레임 유지"},
    {MediaCue::EndBehavior::black, "black", "블랙"},
});
const QList<MediaCue::EndBehavior>& allCases();
QString label(MediaCue::EndBehavior behavior);
} // namespace EndBehaviors

namespace Fits {
inline constexpr auto table = makeEnumTable<MediaCue::Fit>({
    {MediaCue::Fit::fill, "fill", "화면 채우기"},
    {MediaCue::Fit::fit, "fit", "전체 보이기"},
    {MediaCue::Fit::stretch, "stretch", "비율 무시하고 늘이기"},
    {MediaCue::Fit::actualSize, "actualSize", "원본 크기"},
});
const QList<MediaCue::Fit>& allCases();
QString label(MediaCue::Fit fit);
} // namespace Fits

} // namespace vesperon

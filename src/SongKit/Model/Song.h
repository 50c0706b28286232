#pragma once

#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/SongArrangement.h>
#include <SongKit/Model/SongTypes.h>

#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon {

struct GroupPreset;
struct SlideResolution;

// One song in memory: groups of slides, credits and arrangements. Shared
// object; no locks: whoever changes a song keeps other threads from reading it.
// Edits that are refused answer false or null and change nothing.
class Song {
public:
    static constexpr int currentVersion = 1;

    // One slide of a song as an arrangement plays it.
    struct GroupSlide {
        SlideGroupPtr group;
        SlidePtr slide;
        bool operator==(const GroupSlide&) const = default;
    };

    Song(QString uuid, QString title, std::optional<QString> category, std::optional<QString> notes,
         QSizeF authoredSize, CCLIInfo ccli, QList<SlideGroupPtr> groups, QList<SongArrangement> arrangements,
         std::optional<QUrl> fileURL);

    // All slides in group order; arrangements play no part.
    QList<SlidePtr> slides() const;
    // storedTitle, else the file name without its last extension, else "Untitled".
    QString title() const;
    // The non-empty combined texts of all slides, one line feed between them.
    QString allText() const;

    // Groups, found by identity.
    std::optional<qsizetype> indexOf(const SlideGroupPtr& group) const;
    SlideGroupPtr groupContaining(const SlidePtr& slide) const;
    SlideGroupPtr addGroup(const QString& name, const RVColor& color, std::optional<qsizetype> at = std::nullopt);
    SlideGroupPtr addGroup(const GroupPreset& preset, std::optional<qsizetype> at = std::nullopt);
    bool canStartGroup(const SlidePtr& slide) const;
    SlideGroupPtr startGroup(const SlidePtr& slide, const QString& name, const RVColor& color);
    SlideGroupPtr startGroup(const SlidePtr& slide, const GroupPreset& preset);
    SlideGroupPtr beginGroup(const SlidePtr& slide, const GroupPreset& preset);
    bool removeGroup(const SlideGroupPtr& group);
    // A gap k lies just before the group at index k; gaps are clamped to 0…groups.count.
    bool canMove(const SlideGroupPtr& group, qsizetype toGap) const;
    bool move(const SlideGroupPtr& group, qsizetype toGap);
    bool moveGroup(qsizetype from, qsizetype to);

    // Slides.
    bool move(const SlidePtr& slide, const SlideGroupPtr& to, std::optional<qsizetype> at = std::nullopt);
    bool moveBefore(const SlidePtr& slide, const SlidePtr& before);
    bool deleteSlide(const SlidePtr& slide);

    // Arrangements that are not empty and differ from the song order.
    QList<SongArrangement> meaningfulArrangements() const;
    QList<GroupSlide> slides(const SongArrangement& arrangement) const;

    // Moves the layout to another slide size: the height ratio scales every
    // text box and its text sizes, the scaled layout is centred across the new
    // width, and boxes that spanned the old width span the new one. Shapes,
    // pictures, shadows and outlines stay. False, with nothing changed, for a
    // song without a positive finite size, for a target without area, and for
    // a target the song already has.
    bool resize(const SlideResolution& resolution);

    // Saves the song as the program's own file, atomically: to url when given,
    // else to where it was read from. A song read from another format goes to a
    // native file of the same name beside that file, which is never touched;
    // when such a native file exists already it is not overwritten either: the
    // song goes to the first free name "Name 2.vesperon", "Name 3.vesperon", …
    // fileURL becomes the file written. Throws FileSystemError (noSuchFile
    // without any target) or SongCodec::EncodingError.
    void write(const std::optional<QUrl>& url = std::nullopt);
    // The file write() would write now, without writing it: for a writer that
    // encodes on one thread and writes on another. Throws FileSystemError as
    // write() does for no target or one that is no local file.
    QUrl writeURL(const std::optional<QUrl>& url = std::nullopt) const;
    // The native file's bytes; sets formatVersion to 1. Throws SongCodec::EncodingError.
    QByteArray encoded();

    qint64 formatVersion = currentVersion;
    QString uuid;
    QString storedTitle;
    std::optional<QString> category;
    std::optional<QString> notes;
    QSizeF authoredSize;
    CCLIInfo ccli;
    QList<SlideGroupPtr> groups;
    QList<SongArrangement> arrangements;
    std::optional<QUrl> fileURL;
};

} // namespace vesperon

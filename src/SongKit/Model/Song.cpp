/*
 * Edits one song as an ordered list of groups, each with an ordered list of slides, and picks the
 * file it is saved to. Slide edits find the slide's group with groupContaining, refuse when there
 * is none, and change that group's list in place. Arrangements are read against the uuids of the
 * current group order. Saving resolves a target and leaves encoding and writing to SongCodec,
 * which sets fileURL; writeURL makes the same choice without writing, so the two have to change
 * together.
 */
#include "Song.h"

#include "GroupPreset.h"
#include "Slide.h"
#include "SlideGroup.h"
#include <SongKit/Values/SlideResize.h>
#include "SongCodec.h"
#include "TextElement.h"

#include <Platform/Log/Assert.h>
#include <Platform/Core/Error.h>
#include <Platform/Storage/PathName.h>
#include <Platform/Core/Uuid.h>

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace vesperon {

Song::Song(QString uuid_, QString title, std::optional<QString> category_, std::optional<QString> notes_,
           QSizeF authoredSize_, CCLIInfo ccli_, QList<SlideGroupPtr> groups_, QList<SongArrangement> arrangements_,
           std::optional<QUrl> fileURL_)
    : uuid(std::move(uuid_))
    , storedTitle(std::move(title))
    , category(std::move(category_))
    , notes(std::move(notes_))
    , authoredSize(authoredSize_)
    , ccli(std::move(ccli_))
    , groups(std::move(groups_))
    , arrangements(std::move(arrangements_))
    , fileURL(std::move(fileURL_))
{
}

QList<SlidePtr> Song::slides() const
{
    QList<SlidePtr> all;
    for (const SlideGroupPtr& group : groups)
        all += group->slides;
    return all;
}

QString Song::title() const
{
    if (!storedTitle.isEmpty())
        return storedTitle;
    if (!fileURL)
        return QStringLiteral("Untitled");
    return PathName::stem(fileURL->fileName());
}

QString Song::allText() const
{
    QStringList texts;
    for (const SlidePtr& slide : slides()) {
        QString text = slide->combinedText();
        if (!text.isEmpty())
            texts << std::move(text);
    }
    return texts.join(QLatin1Char('\n'));
}

std::optional<qsizetype> Song::indexOf(const SlideGroupPtr& group) const
{
    if (!group)
        return std::nullopt;
    const qsizetype index = groups.indexOf(group);
    return index < 0 ? std::nullopt : std::optional<qsizetype>(index);
}

SlideGroupPtr Song::groupContaining(const SlidePtr& slide) const
{
    if (!slide)
        return nullptr;
    for (const SlideGroupPtr& group : groups)
        if (group->slides.contains(slide))
            return group;
    return nullptr;
}

SlideGroupPtr Song::addGroup(const QString& name, const RVColor& color, std::optional<qsizetype> at)
{
    auto group = std::make_shared<SlideGroup>(newUuidString(), name, color, QList<SlidePtr>{});
    // Without at, or with one past the end, the group is appended: with 3 groups, 9 becomes 3.
    // Only the upper end is clamped, so at must not be negative.
    groups.insert(std::min(at.value_or(groups.size()), groups.size()), group);
    return group;
}

SlideGroupPtr Song::addGroup(const GroupPreset& preset, std::optional<qsizetype> at)
{
    return addGroup(preset.name, preset.color, at);
}

// A split needs a slide in front of it: at the first slide of a group it would leave that group
// empty.
bool Song::canStartGroup(const SlidePtr& slide) const
{
    const SlideGroupPtr group = groupContaining(slide);
    return group && group->slides.indexOf(slide) > 0;
}

SlideGroupPtr Song::startGroup(const SlidePtr& slide, const QString& name, const RVColor& color)
{
    const SlideGroupPtr group = groupContaining(slide);
    if (!group)
        return nullptr;
    const qsizetype groupIndex = *indexOf(group);
    const qsizetype slideIndex = group->slides.indexOf(slide);
    if (slideIndex == 0)
        return nullptr;
    // With slides A B C D and slide C, slideIndex is 2: the tail C D goes to a new group right
    // behind this one, which keeps A B. The copy is needed because the removal drops those slides
    // from their group.
    const QList<SlidePtr> tail = group->slides.mid(slideIndex);
    SlideGroupPtr started = addGroup(name, color, groupIndex + 1);
    group->slides.remove(slideIndex, tail.size());
    started->slides += tail;
    return started;
}

SlideGroupPtr Song::startGroup(const SlidePtr& slide, const GroupPreset& preset)
{
    return startGroup(slide, preset.name, preset.color);
}

SlideGroupPtr Song::beginGroup(const SlidePtr& slide, const GroupPreset& preset)
{
    if (canStartGroup(slide))
        return startGroup(slide, preset);
    // The slide already begins its group: that group takes the kind instead of splitting.
    const SlideGroupPtr group = groupContaining(slide);
    if (group)
        group->apply(preset);
    return group;
}

bool Song::removeGroup(const SlideGroupPtr& group)
{
    if (groups.size() < 2)
        return false;
    const std::optional<qsizetype> index = indexOf(group);
    if (!index)
        return false;
    // The first group has no group before it, so its slides go to the end of the next one.
    const SlideGroupPtr& receiver = groups.at(*index >= 1 ? *index - 1 : 1);
    receiver->slides += group->slides;
    // The caller may still hold the removed group; emptied, it does not share slides with the
    // receiver.
    group->slides.clear();
    // Comes last because receiver refers to an entry of groups, and group may too.
    groups.removeAt(*index);
    return true;
}

bool Song::canMove(const SlideGroupPtr& group, qsizetype toGap) const
{
    if (groups.size() < 2)
        return false;
    const std::optional<qsizetype> index = indexOf(group);
    if (!index)
        return false;
    const qsizetype gap = std::clamp(toGap, qsizetype(0), groups.size());
    // The gaps on either side of a group are where it already stands: for index 1 these are 1 and
    // 2.
    return gap != *index && gap != *index + 1;
}

bool Song::move(const SlideGroupPtr& group, qsizetype toGap)
{
    if (!canMove(group, toGap))
        return false;
    const qsizetype index = *indexOf(group);
    const qsizetype gap = std::clamp(toGap, qsizetype(0), groups.size());
    // QList::move wants the final index. Taking the group out shifts later ones down by one, so
    // from index 1 gap 3 means index 2, while from index 3 gap 1 stays 1.
    groups.move(index, index < gap ? gap - 1 : gap);
    return true;
}

// Here to is the final index, not a gap, and a value out of range is refused rather than clamped.
bool Song::moveGroup(qsizetype from, qsizetype to)
{
    if (from < 0 || from >= groups.size() || to < 0 || to >= groups.size() || from == to)
        return false;
    groups.move(from, to);
    return true;
}

bool Song::move(const SlidePtr& slide, const SlideGroupPtr& to, std::optional<qsizetype> at)
{
    if (!VESPERON_ASSERT(to))
        return false;
    const SlideGroupPtr from = groupContaining(slide);
    if (!from)
        return false;
    from->slides.removeAt(from->slides.indexOf(slide));
    // The slide is out already, so at counts without it when both groups are the same: in A B C,
    // moving A to 2 gives B C A.
    to->slides.insert(std::min(at.value_or(to->slides.size()), to->slides.size()), slide);
    return true;
}

bool Song::moveBefore(const SlidePtr& slide, const SlidePtr& before)
{
    if (slide == before)
        return false;
    const SlideGroupPtr from = groupContaining(slide);
    if (!from)
        return false;
    const qsizetype oldIndex = from->slides.indexOf(slide);
    // Taken out before the target is looked up, so that the index is right within one group too:
    // in A B C, A before C finds C at 1 and gives B A C.
    from->slides.removeAt(oldIndex);
    if (const SlideGroupPtr target = groupContaining(before)) {
        target->slides.insert(target->slides.indexOf(before), slide);
        return true;
    }
    // before is null or in no group: the slide returns to its old place, so a refusal changes
    // nothing.
    from->slides.insert(oldIndex, slide);
    return false;
}

bool Song::deleteSlide(const SlidePtr& slide)
{
    const SlideGroupPtr group = groupContaining(slide);
    if (!group)
        return false;
    group->slides.removeAt(group->slides.indexOf(slide));
    return true;
}

namespace {

QStringList groupOrderOf(const QList<SlideGroupPtr>& groups)
{
    QStringList order;
    order.reserve(groups.size());
    for (const SlideGroupPtr& group : groups)
        order << group->uuid;
    return order;
}

} // namespace

QList<SongArrangement> Song::meaningfulArrangements() const
{
    return SongArrangement::meaningful(arrangements, groupOrderOf(groups));
}

QList<Song::GroupSlide> Song::slides(const SongArrangement& arrangement) const
{
    QList<GroupSlide> result;
    for (const qsizetype index : arrangement.groupIndices(groupOrderOf(groups))) {
        // An index that comes up more than once adds the group's slides each time.
        const SlideGroupPtr& group = groups.at(index);
        for (const SlidePtr& slide : group->slides)
            result << GroupSlide{group, slide};
    }
    return result;
}

namespace {

// Compared in lower case, so "Hymn.VESPERON" counts as native and is saved under its own name.
bool isNativeName(const QString& fileName)
{
    return PathName::extension(fileName).toLower() == SongCodec::fileExtension();
}

// Where a song read from another format is saved: the native name beside its
// document, or the first free numbered name when a native file is already
// there (it may hold another song, or edits saved earlier).
QUrl freeNativeTarget(const QUrl& foreign)
{
    const QFileInfo document(foreign.toLocalFile());
    const QString folder = document.absolutePath() + QLatin1Char('/');
    const QString name = PathName::stem(document.fileName()) + QLatin1Char('.') + SongCodec::fileExtension();
    QString path = folder + name;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + PathName::numbered(name, n);
    return QUrl::fromLocalFile(path);
}

} // namespace

bool Song::resize(const SlideResolution& resolution)
{
    const std::optional<SlideResize> resize = SlideResize::between(authoredSize, resolution);
    if (!resize)
        return false;
    for (const SlidePtr& slide : slides()) {
        for (const TextElementPtr& element : slide->textElements()) {
            element->frame = resize->frame(element->frame);
            element->scaleFontSizes(resize->scale);
        }
    }
    // The frames now fit the new size, and authoredSize has to follow: left at the old one, the
    // same call would scale everything a second time.
    authoredSize = resize->newSize;
    return true;
}

void Song::write(const std::optional<QUrl>& url)
{
    const std::optional<QUrl> requested = url ? url : fileURL;
    if (!requested)
        throw FileSystemError::noSuchFile();
    // SongCodec::write would only swap the extension and replace a file of that name, so a foreign
    // target gets its free name here. With "Hymn.vesperon" taken, a song from "Hymn.pro6" is saved
    // as "Hymn 2.vesperon"; fileURL then names that file, and later saves without a url rewrite
    // it.
    if (requested->isLocalFile() && !isNativeName(QFileInfo(requested->toLocalFile()).fileName()))
        SongCodec::write(*this, freeNativeTarget(*requested));
    else
        SongCodec::write(*this, requested);
}

// fileURL stays as it was. Unless the caller sets it after writing, the next call for a foreign
// file finds this name taken and answers the next number.
QUrl Song::writeURL(const std::optional<QUrl>& url) const
{
    const std::optional<QUrl> requested = url ? url : fileURL;
    if (!requested)
        throw FileSystemError::noSuchFile();
    if (!requested->isLocalFile())
        throw FileSystemError(FileSystemError::Kind::writeFailed, requested->toString(),
                              QStringLiteral("파일 URL이 아닙니다"));
    if (!isNativeName(QFileInfo(requested->toLocalFile()).fileName()))
        return freeNativeTarget(*requested);
    return *requested;
}

QByteArray Song::encoded()
{
    return SongCodec::encode(*this);
}

} // namespace vesperon

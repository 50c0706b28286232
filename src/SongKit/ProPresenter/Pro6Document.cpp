/*
 * Loads a presentation from bytes or a file into one XML tree and carries out reads and edits on
 * that tree. readFile() and parseDocument() turn reading failures into Pro6Document::Error with
 * the file's URL, so a constructed document has a root of the right name. groups() and slides()
 * build a new list of views at each call, and a list taken before an edit keeps its old order;
 * positions are therefore looked up again after a removal. Edits stay in memory until write()
 * stores the tree.
 */
#include "Pro6Document.h"

#include <SongKit/Model/GroupPreset.h>
#include "Pro6Values.h"
#include <SongKit/Values/SlideResize.h>

#include <Platform/Storage/FileIO.h>
#include <Platform/Storage/PathName.h>
#include <Platform/Core/Uuid.h>

#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace vesperon {

namespace {

constexpr const char* rootName = "RVPresentationDocument";

QUrl memoryURL()
{
    // Made as a file URL so that description() gets a name from fileName() for data without a
    // file.
    return QUrl::fromLocalFile(QStringLiteral("<memory>"));
}

XMLDocument parseDocument(QByteArray data, const QUrl& named)
{
    try {
        XMLDocument document = XMLDocument::parse(std::move(data));
        // This error is no ParseError, so it leaves the try block as it is.
        if (!document.root().hasName(rootName))
            throw Pro6Document::Error::notAPresentation(named);
        return document;
    } catch (const XMLDocument::ParseError& error) {
        throw Pro6Document::Error::unreadable(named, error.description());
    }
}

// Reads the whole file into a buffer that parseDocument() then takes over. A vesperon::Error on
// the way comes out as the unreadable case with the URL.
QByteArray readFile(const QUrl& url)
{
    if (!url.isLocalFile())
        throw Pro6Document::Error::unreadable(url, QStringLiteral("not a file on this computer"));
    const QString path = url.toLocalFile();
    try {
        // Refuse what no song can be before reading it all into memory.
        const QFileInfo info(path);
        // Only a regular file is measured here; other paths go on to readAll().
        if (info.isFile() && info.size() > XMLDocument::maximumBytes) {
            throw Pro6Document::Error::unreadable(
                url, QStringLiteral("the document is larger than %1 bytes").arg(XMLDocument::maximumBytes));
        }
        QByteArray bytes = XMLDocument::spareBuffer();
        FileIO::readAll(path, bytes);
        return bytes;
    } catch (const Pro6Document::Error&) {
        // Pro6Document::Error derives from vesperon::Error, so without this handler the next one
        // would wrap the size error again and its text would hold the file name twice.
        throw;
    } catch (const vesperon::Error& error) {
        throw Pro6Document::Error::unreadable(url, error.description());
    }
}

} // namespace

Pro6Document::Error::Error(Case errorCase, QUrl url, QString underlying)
    : m_case(errorCase), m_url(std::move(url)), m_underlying(std::move(underlying))
{
}

Pro6Document::Error Pro6Document::Error::unreadable(QUrl url, QString underlying)
{
    return Error(Case::unreadable, std::move(url), std::move(underlying));
}

Pro6Document::Error Pro6Document::Error::notAPresentation(QUrl url)
{
    return Error(Case::notAPresentation, std::move(url), {});
}

QString Pro6Document::Error::description() const
{
    switch (m_case) {
    case Case::unreadable:
        return m_url.fileName() + QStringLiteral(": could not be read — ") + m_underlying;
    case Case::notAPresentation:
        return m_url.fileName() + QStringLiteral(": root element is not RVPresentationDocument");
    }
    return {};
}

// The members are set in the order the header declares them: the tree, then its root, then the
// URL. That is why fileURL may be moved at the end, after value_or() has copied it for
// parseDocument().
Pro6Document::Pro6Document(const QByteArray& data, std::optional<QUrl> fileURL)
    : m_xml(parseDocument(data, fileURL.value_or(memoryURL()))), m_root(m_xml.root()), m_fileURL(std::move(fileURL))
{
}

// The bytes read go to the parser as they are, and are parsed in place.
Pro6Document::Pro6Document(const QUrl& contentsOf)
    : m_xml(parseDocument(readFile(contentsOf), contentsOf)), m_root(m_xml.root()), m_fileURL(contentsOf)
{
}

// The wrappers are new at each call but stand for the same elements, so edits through them reach
// the tree.
QList<Pro6Group> Pro6Document::groups() const
{
    QList<Pro6Group> groups;
    for (XMLElement& element : m_root.arrayChildren("groups", "RVSlideGrouping"))
        groups.append(Pro6Group(std::move(element)));
    return groups;
}

QList<Pro6Slide> Pro6Document::slides() const
{
    QList<Pro6Slide> slides;
    for (const Pro6Group& group : groups())
        slides += group.slides();
    return slides;
}

QSizeF Pro6Document::authoredSize() const
{
    return QSizeF(m_root.doubleAttribute("width").value_or(1920), m_root.doubleAttribute("height").value_or(1080));
}

void Pro6Document::setAuthoredSize(const QSizeF& size)
{
    m_root.setAttribute("width", Pro6Values::fixedNone(size.width()));
    m_root.setAttribute("height", Pro6Values::fixedNone(size.height()));
}

bool Pro6Document::resize(const SlideResolution& resolution)
{
    // Comes before the first edit, so a refusal leaves the tree untouched.
    const std::optional<SlideResize> resize = SlideResize::between(authoredSize(), resolution);
    if (!resize)
        return false;
    // For 1280 by 720 the text is "{1280, 720}".
    const QString naturalSize = QLatin1Char('{') + QString::number(resolution.width) + QStringLiteral(", ") +
                                QString::number(resolution.height) + QLatin1Char('}');
    for (const Pro6Slide& slide : slides()) {
        // A copy of the view, not of the element behind it, so the setters change the document.
        for (Pro6TextElement element : slide.textElements()) {
            element.setFrame(resize->frame(element.frame()));
            element.scaleFontSizes(resize->scale);
        }
        if (const std::optional<MediaElement> background = slide.backgroundMedia()) {
            XMLElement media = background->xml();
            media.setAttribute("naturalSize", naturalSize);
        }
    }
    setAuthoredSize(resize->newSize);
    return true;
}

QString Pro6Document::title() const
{
    // An empty CCLISongTitle counts as none, so the file name takes over; after write() to another
    // URL that is the new file's name.
    if (std::optional<QString> songTitle = ccli().songTitle())
        return *songTitle;
    if (m_fileURL) {
        return PathName::stem(m_fileURL->fileName());
    }
    return QStringLiteral("Untitled");
}

std::optional<QString> Pro6Document::category() const
{
    return m_root.attribute("category");
}

void Pro6Document::setCategory(const std::optional<QString>& category)
{
    m_root.setAttribute("category", category);
}

std::optional<QString> Pro6Document::notes() const
{
    return m_root.attribute("notes");
}

void Pro6Document::setNotes(const std::optional<QString>& notes)
{
    m_root.setAttribute("notes", notes);
}

std::optional<QString> Pro6Document::uuid() const
{
    return m_root.attribute("uuid");
}

QString Pro6Document::allText() const
{
    QStringList texts;
    for (const Pro6Slide& slide : slides()) {
        QString text = slide.combinedText();
        // A slide without text would otherwise leave an empty line in the result.
        if (!text.isEmpty())
            texts << std::move(text);
    }
    return texts.join(QLatin1Char('\n'));
}

QByteArray Pro6Document::xmlData() const
{
    return m_xml.data();
}

void Pro6Document::write(const std::optional<QUrl>& url)
{
    const std::optional<QUrl> target = url ? url : m_fileURL;
    if (!target)
        throw FileSystemError::noSuchFile();
    FileIO::writeAtomically(target->toLocalFile(), xmlData());
    // Set after the write has returned, so a failed save leaves the old location in place.
    m_fileURL = target;
}

// Arrangements ---------------------------------------------------------------

QList<SongArrangement> Pro6Document::arrangements() const
{
    QList<SongArrangement> arrangements;
    for (const XMLElement& element : m_root.arrayChildren("arrangements", "RVSongArrangement")) {
        SongArrangement arrangement;
        arrangement.name = element.attribute("name").value_or(QString());
        arrangement.uuid = element.attribute("uuid").value_or(QString());
        // An arrangement without this array is kept, with no group ids.
        if (const XMLElement ids = element.arrayElement("groupIDs")) {
            for (const QString& text : ids.childNodeStrings()) {
                const QString id = text.trimmed();
                // Nodes that hold only white space, such as line breaks between entries, give no
                // id.
                if (!id.isEmpty())
                    arrangement.groupIDs.append(id);
            }
        }
        arrangements.append(std::move(arrangement));
    }
    return arrangements;
}

QList<SongArrangement> Pro6Document::meaningfulArrangements() const
{
    QStringList order;
    // The group uuids in file order are what the arrangements are compared with.
    for (const Pro6Group& group : groups())
        order.append(group.uuid());
    return SongArrangement::meaningful(arrangements(), order);
}

// Turns the arrangement's ids into positions in the group list and appends the slides of each
// group in turn. A position that comes twice brings its slides twice: with two slides in the first
// group and one in the second, positions 0, 1, 0 give five entries.
QList<Pro6Document::GroupSlide> Pro6Document::slides(const SongArrangement& arrangement) const
{
    const QList<Pro6Group> all = groups();
    QStringList order;
    order.reserve(all.size());
    for (const Pro6Group& group : all)
        order.append(group.uuid());
    QList<GroupSlide> played;
    for (const qsizetype index : arrangement.groupIndices(order)) {
        const Pro6Group& group = all.at(index);
        for (const Pro6Slide& slide : group.slides())
            played.append(GroupSlide{group, slide});
    }
    return played;
}

// Group and slide edits -------------------------------------------------------

std::optional<qsizetype> Pro6Document::indexOf(const Pro6Group& group) const
{
    if (!m_root.arrayElement("groups"))
        return std::nullopt;
    const qsizetype index = groups().indexOf(group);
    // QList::indexOf() answers -1 for a group that is not in the list.
    return index < 0 ? std::nullopt : std::optional<qsizetype>(index);
}

// Builds the group while it is still detached, then puts it into the tree in one step. The
// position counts groups: with three groups, 1 makes the new one the second, while 3 or more, or
// no position, makes it the last.
std::optional<Pro6Group> Pro6Document::addGroup(const QString& name, const RVColor& color, std::optional<qsizetype> at)
{
    XMLElement array = m_root.arrayElement("groups");
    if (!array)
        return std::nullopt;
    XMLElement element = array.createElement("RVSlideGrouping");
    element.setAttribute("color", Pro6Values::colorString(color));
    element.setAttribute("name", name);
    element.setAttribute("uuid", newUuidString());
    // Slide edits look for an array of this name inside the group, so a new group has one from the
    // start, though empty.
    XMLElement slides = element.createElement("array");
    slides.setAttribute("rvXMLIvarName", QStringLiteral("slides"));
    element.appendChild(slides);
    const QList<Pro6Group> current = groups();
    // A negative position counts as the first.
    if (at && *at < current.size())
        element = array.insertChild(element, array.childIndex(current[std::max<qsizetype>(*at, 0)].xml()));
    else
        element = array.appendChild(element);
    return Pro6Group(element);
}

std::optional<Pro6Group> Pro6Document::addGroup(const GroupPreset& preset, std::optional<qsizetype> at)
{
    return addGroup(preset.name, preset.color, at);
}

// Hands the slides to the group before, or to the second group when the first one goes, and then
// removes the element. A group that is not in the document is refused, as is the last one left.
bool Pro6Document::removeGroup(const Pro6Group& group)
{
    XMLElement array = m_root.arrayElement("groups");
    if (!array)
        return false;
    const QList<Pro6Group> current = groups();
    const qsizetype index = current.indexOf(group);
    if (index < 0 || current.size() < 2)
        return false;
    const Pro6Group& neighbour = index > 0 ? current[index - 1] : current[1];
    XMLElement neighbourSlides = neighbour.xml().arrayElement("slides");
    if (neighbourSlides) {
        // The list is built once, before the first slide moves, so taking slides out of the group
        // does not shorten the loop.
        for (const Pro6Slide& slide : group.slides()) {
            deleteSlide(slide);
            neighbourSlides.appendChild(slide.xml());
        }
    }
    return array.removeChild(group.xml());
}

// The position "to" is where the group stands afterwards. Moving 0 to 2 in A, B, C, D takes A out,
// which leaves B, C, D; A then goes in before D, and the result is B, C, A, D.
bool Pro6Document::moveGroup(qsizetype from, qsizetype to)
{
    XMLElement array = m_root.arrayElement("groups");
    if (!array)
        return false;
    const QList<Pro6Group> current = groups();
    if (from < 0 || to < 0 || from >= current.size() || to >= current.size() || from == to)
        return false;
    const XMLElement moving = current[from].xml();
    if (!array.removeChild(moving))
        return false;
    // Read again, because the removal has shifted the groups that stood after the moved one.
    const QList<Pro6Group> remaining = groups();
    // Only a move to the last place finds no group to go in front of.
    if (to >= remaining.size())
        array.appendChild(moving);
    else
        array.insertChild(moving, array.childIndex(remaining[to].xml()));
    return true;
}

// Looks through the groups for the slides array that holds this slide and stops at the first. A
// slide found in no group gives false.
bool Pro6Document::deleteSlide(const Pro6Slide& slide)
{
    for (const Pro6Group& group : groups()) {
        XMLElement array = group.xml().arrayElement("slides");
        if (array && array.childIndex(slide.xml()))
            return array.removeChild(slide.xml());
    }
    return false;
}

// The slide is already detached when insert() runs, so within one group the position counts the
// slides without it. A slide that is not in the document is refused before anything changes.
bool Pro6Document::move(const Pro6Slide& slide, const Pro6Group& to, std::optional<qsizetype> at)
{
    if (!deleteSlide(slide))
        return false;
    to.insert(slide, at);
    return true;
}

bool Pro6Document::move(const Pro6Slide& slide, const Pro6Slide& before)
{
    // Once detached, the slide could not be found again as its own target.
    if (slide == before)
        return false;
    // The target group is found first, so an unknown target is refused while the slide is still in
    // its place.
    std::optional<Pro6Group> target;
    for (const Pro6Group& group : groups()) {
        if (group.slides().contains(before)) {
            target = group;
            break;
        }
    }
    if (!target || !deleteSlide(slide))
        return false;
    // Looked up after the removal, which may have shifted it: moving A before C in A, B, C leaves
    // B, C, so C is at 1 and the result is B, A, C.
    const qsizetype position = target->slides().indexOf(before);
    target->insert(slide, position < 0 ? std::nullopt : std::optional<qsizetype>(position));
    return true;
}

} // namespace vesperon

#include "Pro7Importer.h"

#include <SongKit/ProPresenter/Pro7Messages.h>
#include <SongKit/ProPresenter/Pro7TextReader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

#include <Platform/Storage/FileIO.h>
#include <Platform/Core/Uuid.h>

#include <QHashFunctions>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <vector>

namespace vesperon::Pro7Importer {

using namespace Pro7Messages;

namespace {

// A document larger than this is not read: ProPresenter keeps media outside
// its documents, so a larger file would only cost memory.
constexpr qint64 kMaximumFileBytes = 64 * 1024 * 1024;

using Field = ProtoView::Field;
constexpr int wireVarint = ProtoView::wireVarint;
constexpr int wireLengthDelimited = ProtoView::wireLengthDelimited;
// A cue of the document while the song is built.
struct DocumentCue {
    CueParts parts;
    // The identifier's text and its key (identifierKey); empty when the cue
    // has no usable identifier.
    QByteArrayView id;
    QByteArrayView key;
    // The place of the last cue with the same identifier: where two cues
    // share one, a listing of it reads the last of them.
    qsizetype owner = 0;
    // The slide read from it the first time a group listed it.
    SlidePtr read;
    bool listed = false;
};

// The cues' identifier keys to their places: open addressing over a table
// sized for the document, with Qt's seeded hash, so a document of many
// cues cannot make its look-ups collide, and one of a few dozen allocates
// nothing.
class CueTable {
public:
    explicit CueTable(qsizetype count)
    {
        const auto size = std::bit_ceil(size_t(std::max<qsizetype>(16, 2 * count)));
        m_entries.resize(qsizetype(size));
        m_mask = size - 1;
    }

    // The place recorded for the key; null when there is none. Keys have at least one byte.
    qsizetype* find(QByteArrayView key)
    {
        Entry& entry = entryOf(key);
        return entry.key.isNull() ? nullptr : &entry.place;
    }
    // The place recorded for the key, made -1 where there was none.
    qsizetype& place(QByteArrayView key)
    {
        Entry& entry = entryOf(key);
        if (entry.key.isNull()) {
            entry.key = key;
            entry.place = -1;
        }
        return entry.place;
    }

private:
    struct Entry {
        QByteArrayView key;
        qsizetype place = -1;
    };

    // The key's entry, or the empty one where it would go. The table is at
    // least twice the keys, so an empty entry always ends the probe.
    Entry& entryOf(QByteArrayView key)
    {
        size_t i = qHash(key, m_seed) & m_mask;
        while (!m_entries[qsizetype(i)].key.isNull() && m_entries[qsizetype(i)].key != key)
            i = (i + 1) & m_mask;
        return m_entries[qsizetype(i)];
    }

    QVarLengthArray<Entry, 64> m_entries;
    size_t m_mask = 0;
    size_t m_seed = QHashSeed::globalSeed();
};

} // namespace

QString Error::description() const
{
    switch (m_case) {
    case Case::empty:
        return m_url.fileName() + QStringLiteral(": 빈 파일입니다");
    case Case::notAPresentation:
        return m_url.fileName() + QStringLiteral(": ProPresenter 7 곡 파일이 아닙니다");
    case Case::tooRepetitive:
        return m_url.fileName() + QStringLiteral(": 같은 슬라이드가 너무 많이 반복되어 가져올 수 없습니다");
    }
    return {};
}

const QStringList& fileExtensions()
{
    static const QStringList extensions{QStringLiteral("pro")};
    return extensions;
}

SongPtr song(const QUrl& url)
{
    const QByteArray bytes = FileIO::readAll(url.toLocalFile(), kMaximumFileBytes);
    if (bytes.isEmpty())
        throw Error(Error::Case::empty, url);
    const auto presentation = ProtoView::parse(bytes);
    if (!presentation)
        throw Error(Error::Case::notAPresentation, url);
    SongPtr result = parse(*presentation, url);
    if (!result)
        throw Error(Error::Case::notAPresentation, url);
    return result;
}

qsizetype workBudget(qsizetype fileBytes)
{
    return 10'000 + fileBytes;
}

SongPtr parse(const ProtoMessage& presentation, const QUrl& fileURL)
{
    return parse(presentation.view(), fileURL);
}

SongPtr parse(const ProtoView& presentation, const QUrl& fileURL)
{
    std::optional<QByteArrayView> applicationInfo, uuid, name, category, notes, credits;
    QVarLengthArray<QByteArrayView, 64> cueMessages;
    QVarLengthArray<QByteArrayView, 16> cueGroupMessages;
    QVarLengthArray<QByteArrayView, 4> arrangementMessages;
    for (const Field& field : presentation) {
        if (field.wireType != wireLengthDelimited)
            continue;
        switch (field.number) {
        case Presentation::applicationInfo:
            applicationInfo = field.payload;
            break;
        case Presentation::uuid:
            uuid = field.payload;
            break;
        case Presentation::name:
            name = field.payload;
            break;
        case Presentation::category:
            category = field.payload;
            break;
        case Presentation::notes:
            notes = field.payload;
            break;
        case Presentation::arrangements:
            arrangementMessages.append(field.payload);
            break;
        case Presentation::cueGroups:
            cueGroupMessages.append(field.payload);
            break;
        case Presentation::cues:
            cueMessages.append(field.payload);
            break;
        case Presentation::ccli:
            credits = field.payload;
            break;
        }
    }
    // Field 1 tells a presentation from other data; its content is not read.
    if (!applicationInfo || !ProtoView::parse(*applicationInfo))
        return nullptr;

    // Cues are known by their place in the document; groups find them by identifier.
    QVarLengthArray<DocumentCue, 64> cues;
    // Each key to the place of the last cue with it.
    CueTable cueIndex(cueMessages.size());
    std::vector<QByteArray> madeKeys;
    for (const QByteArrayView message : cueMessages) {
        std::optional<CueParts> parts = readCue(message);
        if (!parts)
            continue;
        DocumentCue cue{std::move(*parts), {}, {}, cues.size(), nullptr, false};
        if (const auto id = cue.parts.uuid ? identifierText(*cue.parts.uuid) : std::nullopt) {
            cue.id = *id;
            QByteArray made;
            cue.key = identifierKey(*id, made);
            // The key's bytes move with the array that holds them.
            if (!made.isNull())
                madeKeys.push_back(std::move(made));
            qsizetype& last = cueIndex.place(cue.key);
            if (last >= 0)
                cues[last].owner = cue.owner;
            last = cue.owner;
        }
        cues.append(std::move(cue));
    }
    // Later cues own earlier ones: resolved from the back, each owner is final.
    for (qsizetype i = cues.size() - 1; i >= 0; --i)
        cues[i].owner = cues[cues[i].owner].owner;
    // Groups list cues mostly in the document's order: the cue after the one
    // found last is tried before the table.
    qsizetype next = 0;
    const auto findCue = [&](QByteArrayView key) -> std::optional<qsizetype> {
        if (next < cues.size() && cues[next].key == key)
            return next;
        if (const qsizetype* found = cueIndex.find(key))
            return *found;
        return std::nullopt;
    };

    // A cue that several groups list, or one group lists many times, becomes
    // one slide object per listing. It is read once and copied after that, so
    // that a document repeating one large cue costs copies, not rereads. The
    // copies still cost their elements: a few bytes of listing can repeat a
    // slide of many elements, so the import stops at a budget set by the
    // file's size rather than grow with the square of it.
    const qsizetype budget = workBudget(presentation.size());
    qsizetype work = 0;
    const auto spend = [&](const SlidePtr& made) {
        work += 1 + made->elements.size();
        if (work > budget)
            throw Error(Error::Case::tooRepetitive, fileURL);
        return made;
    };
    Pro7TextReader reader;
    const auto slideOf = [&reader](DocumentCue& cue) { return makeSlide(cue.parts, textOf(cue.id), reader); };

    QList<SlideGroupPtr> groups;
    groups.reserve(cueGroupMessages.size() + 1);
    for (const QByteArrayView message : cueGroupMessages) {
        QVarLengthArray<QByteArrayView, 16> listing;
        std::optional<QByteArrayView> group;
        if (!ProtoView::read(message, [&](const Field& field) {
                if (field.wireType != wireLengthDelimited)
                    return;
                if (field.number == CueGroup::cueIdentifiers)
                    listing.append(field.payload);
                else if (field.number == CueGroup::group)
                    group = field.payload;
            }))
            continue;
        QList<SlidePtr> slides;
        slides.reserve(listing.size());
        for (const QByteArrayView identifier : listing) {
            const std::optional<QByteArrayView> id = identifierText(identifier);
            if (!id)
                continue;
            QByteArray made;
            const std::optional<qsizetype> found = findCue(identifierKey(*id, made));
            if (!found)
                continue;
            next = *found + 1;
            DocumentCue& cue = cues[cues[*found].owner];
            cue.listed = true;
            if (cue.read) {
                slides.append(spend(copyOf(*cue.read)));
            } else {
                cue.read = slideOf(cue);
                slides.append(spend(cue.read));
            }
        }
        std::optional<QString> groupID;
        QString groupName;
        RVColor groupColor = RVColor::clear;
        std::optional<QByteArrayView> groupUuid, nameBytes, colour;
        if (group && ProtoView::read(*group, [&](const Field& field) {
                if (field.wireType != wireLengthDelimited)
                    return;
                switch (field.number) {
                case Group::uuid:
                    groupUuid = field.payload;
                    break;
                case Group::name:
                    nameBytes = field.payload;
                    break;
                case Group::color:
                    colour = field.payload;
                    break;
                }
            })) {
            groupID = usableIdentifier(groupUuid);
            if (nameBytes)
                groupName = textOf(*nameBytes);
            if (const auto read = colour ? colorOf(*colour) : std::nullopt)
                groupColor = *read;
        }
        groups.append(std::make_shared<SlideGroup>(groupID ? std::move(*groupID) : newUuidString(),
                                                   std::move(groupName), groupColor, std::move(slides)));
    }

    // A cue counts as listed when its identifier is: where two cues share
    // one, the listing reads the last of them and neither is left over.
    QList<SlidePtr> ungrouped;
    for (DocumentCue& cue : cues) {
        if (!cue.id.isEmpty() && !cues[cue.owner].listed)
            ungrouped.append(spend(slideOf(cue)));
    }
    if (!ungrouped.isEmpty())
        groups.append(std::make_shared<SlideGroup>(newUuidString(), QString(), RVColor::clear, std::move(ungrouped)));

    QList<SongArrangement> arrangements;
    if (!arrangementMessages.isEmpty()) {
        QSet<QString> groupIDs;
        for (const SlideGroupPtr& group : groups)
            groupIDs.insert(group->uuid);
        for (const QByteArrayView message : arrangementMessages) {
            if (const std::optional<ProtoView> view = ProtoView::parse(message)) {
                if (std::optional<SongArrangement> kept = arrangement(*view, groupIDs))
                    arrangements.append(std::move(*kept));
            }
        }
    }

    CCLIInfo ccliInfo;
    if (const std::optional<ProtoView> message = credits ? ProtoView::parse(*credits) : std::nullopt)
        ccliInfo = ccli(*message);

    QSizeF size = defaultSlideSize();
    for (const DocumentCue& cue : cues) {
        if (const auto authored = cue.parts.presentation ? authoredSize(*cue.parts.presentation) : std::nullopt) {
            size = *authored;
            break;
        }
    }

    auto result = std::make_shared<Song>(identifierOrFresh(uuid), name ? textOf(*name) : QString(),
                                         nonEmptyString(category), nonEmptyString(notes), size, std::move(ccliInfo),
                                         std::move(groups), std::move(arrangements), fileURL);
    result->formatVersion = 1;
    return result;
}

std::optional<ProtoMessage> presentationSlide(const ProtoMessage& cue)
{
    for (const ProtoMessage& action : cue.messages(Cue::actions)) {
        const auto slideAction = action.message(Action::slide);
        if (!slideAction)
            continue;
        if (auto slide = slideAction->message(SlideAction::presentation))
            return slide;
    }
    return std::nullopt;
}

std::optional<ProtoView> presentationSlide(const ProtoView& cue)
{
    for (const Field& field : cue) {
        if (field.number != Cue::actions || field.wireType != wireLengthDelimited)
            continue;
        if (auto slide = actionPresentationSlide(field.payload))
            return slide;
    }
    return std::nullopt;
}

SlidePtr slide(const ProtoMessage& cue, const QString& uuid)
{
    return slide(cue.view(), uuid);
}

SlidePtr slide(const ProtoView& cue, const QString& uuid)
{
    Pro7TextReader reader;
    return makeSlide(readCue(cue.bytes()).value_or(CueParts()), uuid, reader);
}

TextElementPtr textElement(const ProtoMessage& slideElement)
{
    return textElement(slideElement.view());
}

TextElementPtr textElement(const ProtoView& slideElement)
{
    Pro7TextReader reader;
    return readTextElement(slideElement.bytes(), reader);
}

RVRect3D rect(const ProtoMessage& rectangle)
{
    return rect(rectangle.view());
}

RVRect3D rect(const ProtoView& rectangle)
{
    return rectOf(rectangle.bytes()).value_or(RVRect3D());
}

std::optional<RVShadow> shadow(const ProtoMessage& message)
{
    return shadow(message.view());
}

std::optional<RVShadow> shadow(const ProtoView& message)
{
    return shadowOf(message.bytes());
}

RVColor color(const ProtoMessage& message)
{
    return color(message.view());
}

RVColor color(const ProtoView& message)
{
    ColorChannels channels;
    for (const Field& field : message)
        channels.take(field);
    return channels.color();
}

QSizeF slideSize(const QList<ProtoMessage>& cues)
{
    QList<ProtoView> views;
    views.reserve(cues.size());
    for (const ProtoMessage& cue : cues)
        views.append(cue.view());
    return slideSize(std::span<const ProtoView>(views.constData(), size_t(views.size())));
}

QSizeF slideSize(std::span<const ProtoView> cues)
{
    for (const ProtoView& cue : cues) {
        const std::optional<ProtoView> presentation = presentationSlide(cue);
        if (const auto authored = presentation ? authoredSize(partsOf(*presentation)) : std::nullopt)
            return *authored;
    }
    return defaultSlideSize();
}

CCLIInfo ccli(const ProtoMessage& message)
{
    return ccli(message.view());
}

CCLIInfo ccli(const ProtoView& message)
{
    std::optional<QByteArrayView> author, artistCredits, songTitle, publisher;
    std::optional<quint64> copyrightYear, songNumber, display;
    for (const Field& field : message) {
        if (field.wireType == wireLengthDelimited) {
            switch (field.number) {
            case CCLI::author:
                author = field.payload;
                break;
            case CCLI::artistCredits:
                artistCredits = field.payload;
                break;
            case CCLI::songTitle:
                songTitle = field.payload;
                break;
            case CCLI::publisher:
                publisher = field.payload;
                break;
            }
        } else if (field.wireType == wireVarint) {
            switch (field.number) {
            case CCLI::copyrightYear:
                copyrightYear = field.varint;
                break;
            case CCLI::songNumber:
                songNumber = field.varint;
                break;
            case CCLI::display:
                display = field.varint;
                break;
            }
        }
    }
    CCLIInfo info;
    info.songTitle = nonEmptyString(songTitle);
    info.author = nonEmptyString(author);
    info.artistCredits = nonEmptyString(artistCredits);
    info.publisher = nonEmptyString(publisher);
    if (copyrightYear)
        info.copyrightYear = QString::number(*copyrightYear);
    if (songNumber)
        info.songNumber = QString::number(*songNumber);
    info.shouldDisplay = display.value_or(0) != 0;
    return info;
}

std::optional<SongArrangement> arrangement(const ProtoMessage& message, const QSet<QString>& groupIDs)
{
    return arrangement(message.view(), groupIDs);
}

std::optional<SongArrangement> arrangement(const ProtoView& message, const QSet<QString>& groupIDs)
{
    QStringList kept;
    std::optional<QByteArrayView> uuid, name;
    for (const Field& field : message) {
        if (field.wireType != wireLengthDelimited)
            continue;
        switch (field.number) {
        case Arrangement::uuid:
            uuid = field.payload;
            break;
        case Arrangement::name:
            name = field.payload;
            break;
        case Arrangement::groupIdentifiers:
            if (std::optional<QString> id = usableIdentifier(field.payload); id && groupIDs.contains(*id))
                kept.append(std::move(*id));
            break;
        }
    }
    if (kept.isEmpty())
        return std::nullopt;
    return SongArrangement{name ? textOf(*name) : QString(), identifierOrFresh(uuid), kept};
}

QByteArray repairRTF(const QByteArray& rtf)
{
    QByteArray repaired;
    const QByteArrayView result = Pro7TextReader::repaired(rtf, repaired);
    return result.data() == rtf.constData() ? rtf : repaired;
}

} // namespace vesperon::Pro7Importer

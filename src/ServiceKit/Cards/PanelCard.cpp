#include "PanelCard.h"

#include "CardKeys.h"

#include <algorithm>
#include <utility>

namespace vesperon::PanelCards {
namespace {

struct Row {
    PanelCard card;
    const char* id;
    const char* title;
    const char* symbol;
};

const Row rows[] = {
    {PanelCard::music, "music", "음악", "music.note"},
    {PanelCard::clock, "clock", "시계", "clock"},
    {PanelCard::status, "status", "상태", "waveform.path.ecg"},
    {PanelCard::message, "message", "공지", "megaphone"},
    {PanelCard::captions, "captions", "설교 자막", "captions.bubble"},
};

const Row& row(PanelCard card)
{
    return rows[int(card)];
}

QStringList pieces(const QString& stored)
{
    return stored.split(u',', Qt::SkipEmptyParts);
}

} // namespace

const QList<PanelCard>& allCases()
{
    static const QList<PanelCard> cases{PanelCard::music, PanelCard::clock, PanelCard::status, PanelCard::message,
                                        PanelCard::captions};
    return cases;
}

QString id(PanelCard card)
{
    return QString::fromLatin1(row(card).id);
}

std::optional<PanelCard> fromId(const QString& id)
{
    for (const Row& entry : rows)
        if (id == QLatin1String(entry.id))
            return entry.card;
    return std::nullopt;
}

QString title(PanelCard card)
{
    return QString::fromUtf8(row(card).title);
}

QString symbol(PanelCard card)
{
    return QString::fromLatin1(row(card).symbol);
}

QString expandedKey(PanelCard card)
{
    return CardKeys::expanded(card).name();
}

bool defaultExpanded(PanelCard card)
{
    return CardKeys::expanded(card).defaultValue();
}

QList<PanelCard> order(const QString& stored)
{
    QList<PanelCard> result;
    for (const QString& piece : pieces(stored))
        if (const std::optional<PanelCard> card = fromId(piece); card && !result.contains(*card))
            result.append(*card);
    for (PanelCard card : allCases())
        if (!result.contains(card))
            result.append(card);
    return result;
}

QStringList ids(const QList<PanelCard>& cards)
{
    QStringList result;
    for (PanelCard card : cards)
        result.append(id(card));
    return result;
}

bool isVisible(PanelCard card, const QSet<QString>& pinned, const PanelActivity& activity)
{
    if (pinned.contains(id(card)))
        return true;
    switch (card) {
    case PanelCard::music:
        return true;
    case PanelCard::clock:
        return activity.clockShown || activity.preServiceRunning;
    case PanelCard::status:
        return activity.statusAlert;
    case PanelCard::message:
        return activity.messageShown;
    case PanelCard::captions:
        return activity.captionsRunning;
    }
    return false;
}

QSet<QString> pinnedSet(const QString& stored)
{
    const QStringList list = pieces(stored);
    return QSet<QString>(list.begin(), list.end());
}

QString pinnedText(const QString& stored, PanelCard card, bool on)
{
    QSet<QString> pinned = pinnedSet(stored);
    if (on)
        pinned.insert(id(card));
    else
        pinned.remove(id(card));
    QStringList sorted(pinned.begin(), pinned.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(u',');
}

QString storedOrder()
{
    return Settings::get(CardKeys::order);
}

void storeOrder(const QStringList& ids, QObject* context, Settings::NotStored notStored)
{
    Settings::setDeferred(CardKeys::order, ids.join(u','), context, std::move(notStored));
}

QString storedPinned()
{
    return Settings::get(CardKeys::pinned);
}

void setPinned(PanelCard card, bool on, QObject* context, Settings::NotStored notStored)
{
    Settings::setDeferred(CardKeys::pinned, pinnedText(storedPinned(), card, on), context, std::move(notStored));
}

bool isPinned(PanelCard card)
{
    return pinnedSet(storedPinned()).contains(id(card));
}

bool isExpanded(PanelCard card)
{
    return Settings::get(CardKeys::expanded(card));
}

void setExpanded(PanelCard card, bool expanded, QObject* context, Settings::NotStored notStored)
{
    Settings::setDeferred(CardKeys::expanded(card), expanded, context, std::move(notStored));
}

} // namespace vesperon::PanelCards

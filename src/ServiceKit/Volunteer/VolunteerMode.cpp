/*
 * Keeps the mode flag, the prompt flag and the PIN's digest, and decides how the mode may be left.
 * requestExit() either turns the mode off or raises the prompt; exitWithPIN() and exitForOwner()
 * then end in setOn(false), which drops the prompt too. setOn() and setIsAskingPIN() raise the
 * generation before they emit changed(), so a slot that reads it gets the new number. openEntry()
 * stands apart: it uses no member and hands a playlist entry to the live controller.
 */
#include "VolunteerMode.h"

#include <ServiceKit/Library/LibraryIndex.h>
#include <ServiceKit/Library/LibraryStore.h>
#include "PinDigest.h"
#include <ServiceKit/ServiceKitLog.h>
#include "VolunteerKeys.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <Platform/Settings/Settings.h>

#include <QTextBoundaryFinder>
#include <QUrl>

namespace vesperon {

namespace {

bool isTrimmed(QChar c)
{
    // Separator_Space leaves out line and paragraph separators. QString::trimmed() would strip
    // line breaks as well, and a PIN pasted with one would then be accepted.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedOfSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text.at(start)))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Paths compared as text: composed and decomposed Hangul are the same file name.
bool samePath(const QString& a, const QString& b)
{
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
} // namespace

VolunteerMode::VolunteerMode(QObject* parent) : QObject(parent)
{
    m_isOn = Settings::get(VolunteerKeys::isOn);
    const std::optional<QString> stored = Settings::find(VolunteerKeys::pin);
    if (!stored)
        return;
    const QString text = *stored;
    // Tested first, and by prefix only: a damaged digest is kept too, so hasPIN() stays true and
    // requestExit() still asks.
    if (PinDigest::looksLikeDigest(text)) {
        m_pinDigest = text;
    } else if (isValidPIN(text)) {
        // Kept in clear by an older version: from now on only its digest is stored.
        m_pinDigest = PinDigest::make(text);
        // The digest in memory guards this run even when the write fails.
        if (!Settings::set(VolunteerKeys::pin, *m_pinDigest))
            qCWarning(lcServiceKit) << "volunteer PIN kept in clear: its digest was not stored";
    }
}

bool VolunteerMode::isPIN(const QString& entered) const
{
    return m_pinDigest && PinDigest::matches(*m_pinDigest, entered);
}

bool VolunteerMode::isValidPIN(const QString& text)
{
    // Walks the boundaries between user-perceived characters: "1234" gives 1, 2, 3, 4 and a count
    // of 4, "12345" counts to 5 and is refused. An empty text has no further boundary, so the
    // count stays 0.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        // A digit with a combining mark is one character, and not a digit.
        if (end - start != 1 || text.at(start) < u'0' || text.at(start) > u'9')
            return false;
        ++count;
        start = end;
    }
    return count == 4;
}

void VolunteerMode::setIsAskingPIN(bool asking)
{
    if (m_isAskingPIN == asking)
        return;
    m_isAskingPIN = asking;
    nextGeneration();
    emit changed();
}

bool VolunteerMode::setPIN(const QString& text)
{
    const QString trimmed = trimmedOfSpaces(text);
    if (trimmed.isEmpty()) {
        // Removed even when no digest is held, so that stored text the constructor ignored goes as
        // well.
        if (!Settings::remove(VolunteerKeys::pin))
            qCWarning(lcServiceKit) << "volunteer PIN not removed from the settings";
        if (m_pinDigest) {
            m_pinDigest.reset();
            emit changed();
        }
        return true;
    }
    if (!isValidPIN(trimmed))
        return false;
    // The same PIN again keeps its stored digest and salt and emits nothing.
    if (isPIN(trimmed))
        return true;
    m_pinDigest = PinDigest::make(trimmed);
    if (!Settings::set(VolunteerKeys::pin, *m_pinDigest))
        qCWarning(lcServiceKit) << "volunteer PIN not stored in the settings";
    emit changed();
    return true;
}

void VolunteerMode::setOn(bool on)
{
    // Worked out before the members are overwritten. Turning off counts as a change when only the
    // prompt was up, because the prompt closes with it.
    const bool differs = m_isOn != on || (!on && m_isAskingPIN);
    m_isOn = on;
    if (!on)
        m_isAskingPIN = false;
    if (!Settings::set(VolunteerKeys::isOn, on))
        qCWarning(lcServiceKit) << "volunteer mode" << on << "not stored";
    if (differs) {
        nextGeneration();
        emit changed();
    }
}

void VolunteerMode::requestExit()
{
    if (!m_isOn)
        return;
    if (m_pinDigest)
        setIsAskingPIN(true);
    else
        setOn(false);
}

bool VolunteerMode::exitWithPIN(const QString& entered)
{
    if (!m_isOn)
        return true;
    if (m_pinDigest && !PinDigest::matches(*m_pinDigest, entered))
        return false;
    setOn(false);
    return true;
}

bool VolunteerMode::exitForOwner(quint64 generation)
{
    // Example: a check starts at generation 3, the prompt is cancelled (4) and raised again (5).
    // The late success still carries 3 and is refused, although a prompt is showing.
    if (generation != m_promptGeneration || !m_isOn || !m_isAskingPIN)
        return false;
    setOn(false);
    return true;
}

void VolunteerMode::openEntry(const PlaylistStore::Item& item, LiveController& live, const LibraryStore* library)
{
    const QUrl url = QUrl::fromLocalFile(item.path);
    if (item.kind == PlaylistStore::Item::Kind::media) {
        const std::optional<MediaItem> media = MediaItem::make(url);
        if (!media)
            return;
        // Audio replaces the player's whole queue with this single item and leaves the background
        // alone; other media takes the branch below.
        if (media->kind == MediaCue::Kind::audio) {
            AudioEngine* player = live.musicPlayer();
            if (!player)
                return;
            player->setQueue({*media}, 0);
            player->play(true);
            return;
        }
        live.setBackground(*media);
        return;
    }
    // Stays null without a library or without a match, and the file is then indexed directly. The
    // first match wins.
    LibraryItemPtr found;
    if (library) {
        for (const LibraryItemPtr& candidate : library->items()) {
            if (candidate && samePath(candidate->info.url.toLocalFile(), item.path)) {
                found = candidate;
                break;
            }
        }
    }
    if (!found) {
        const std::optional<LibraryItemInfo> info = LibraryIndex::indexFile(url);
        if (!info)
            return;
        found = std::make_shared<LibraryItem>(*info);
    }
    live.setShowsRunningOrder(true);
    live.open(found);
}

} // namespace vesperon

#include "moc_VolunteerMode.cpp"

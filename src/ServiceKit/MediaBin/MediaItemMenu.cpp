/*
 * Builds the context menu of a media item as a list of plain entries, and can render such a list
 * as short text lines. The item's kind picks the first block: playback for audio, background,
 * shelf and solo output entries for the rest. Playlist entries follow if they apply, and the
 * reveal entry closes each menu. An entry carries its action plus the shelf or playlist it aims
 * at, so it can be carried out without its label.
 */
#include "MediaItemMenu.h"

#include <QStringList>

namespace vesperon::MediaItemMenu {

namespace {

using Entry = MediaItemMenuEntry;

// Kind stays at its default, which is action, and the entry starts enabled; callers add a target
// or disable it afterwards.
Entry action(const QString& label, Entry::Action action)
{
    Entry entry;
    entry.label = label;
    entry.action = action;
    return entry;
}

Entry separator()
{
    Entry entry;
    entry.kind = Entry::Kind::separator;
    return entry;
}

} // namespace

// The order of the appends is the order of the menu. Only the move entries depend on the shelf and
// the store; the other actions are always enabled.
QList<MediaItemMenuEntry> entries(const MediaItem& item, std::optional<MediaShelf> shelf, bool isInStore,
                                  const QList<MediaPlaylists::Playlist>& playlists, bool playlistSelected)
{
    QList<Entry> menu;
    if (item.kind == MediaCue::Kind::audio) {
        menu.append(action(QStringLiteral("지금 재생"), Entry::Action::playNow));
        menu.append(action(QStringLiteral("대기열에 추가"), Entry::Action::enqueue));
    } else {
        menu.append(action(QStringLiteral("배경으로 지정"), Entry::Action::setBackground));
        Entry move;
        move.kind = Entry::Kind::submenu;
        move.label = QStringLiteral("옮기기");
        for (const MediaShelf target : MediaShelves::allCases()) {
            // A shelf that does not take this kind is left out altogether, while one that takes it
            // but is no use now is shown disabled.
            if (!MediaShelves::accepts(target, item.kind))
                continue;
            Entry entry = action(MediaShelves::label(target), Entry::Action::moveToShelf);
            entry.shelf = target;
            // The shelf the file already lies on is disabled. With no shelf given the comparison
            // holds for each target, so only isInStore decides.
            entry.enabled = isInStore && shelf != target;
            move.children.append(entry);
        }
        menu.append(move);
        menu.append(separator());
        Entry heading;
        heading.kind = Entry::Kind::heading;
        heading.label = QStringLiteral("단독 송출");
        // A heading is just a caption, so it is disabled and keeps the action none.
        heading.enabled = false;
        menu.append(heading);
        menu.append(action(QStringLiteral("끝나면 마지막 프레임 유지"), Entry::Action::showHoldingLastFrame));
        menu.append(action(QStringLiteral("끝나면 블랙"), Entry::Action::showThenBlack));
        menu.append(action(QStringLiteral("반복 재생"), Entry::Action::showLooping));
    }
    // Without playlists the submenu is omitted instead of opening empty.
    if (!playlists.isEmpty()) {
        Entry add;
        add.kind = Entry::Kind::submenu;
        add.label = QStringLiteral("재생목록에 추가");
        for (const MediaPlaylists::Playlist& playlist : playlists) {
            Entry entry = action(playlist.name, Entry::Action::addToPlaylist);
            // The id, not the name, identifies the target, so two playlists with the same name
            // stay distinct.
            entry.playlist = playlist.id;
            add.children.append(entry);
        }
        menu.append(add);
    }
    if (playlistSelected)
        menu.append(action(QStringLiteral("이 목록에서 제거"), Entry::Action::removeFromPlaylist));
    menu.append(separator());
    menu.append(action(QStringLiteral("파일 관리자에서 보기"), Entry::Action::reveal));
    return menu;
}

QStringList outline(const QList<MediaItemMenuEntry>& entries)
{
    QStringList lines;
    for (const Entry& entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::separator:
            lines.append(QStringLiteral("---"));
            break;
        case Entry::Kind::heading:
            lines.append(QLatin1Char('#') + entry.label);
            break;
        case Entry::Kind::action:
            // Only actions show their disabled state; a heading has its own mark and gets no '-'
            // although it is disabled.
            lines.append((entry.enabled ? QString() : QStringLiteral("-")) + entry.label);
            break;
        case Entry::Kind::submenu: {
            // The children go through the same function, so a submenu inside a submenu nests its
            // brackets: "A[x,B[y,-z]]".
            QStringList children = outline(entry.children);
            lines.append(entry.label + QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']'));
            break;
        }
        }
    }
    return lines;
}

} // namespace vesperon::MediaItemMenu

/*
 * Feeds the service check from plain sets and strings instead of real folders, song files and
 * installed fonts. A test fills the fields of the three probes, which answer by looking them up,
 * and builds the playlist from short text entries. Songs go a step further: their descriptions are
 * parsed into real slide objects at each load. The findings of the finished check are then
 * flattened to strings, so that whole lists can be compared at once.
 */
#pragma once

// Stand-ins for the disk, the media storage and the fonts that the pre-service
// check reads, described in a line each so that checks can be tabled.

#include <Platform/Core/Error.h>
#include <ServiceKit/Control/ServiceCheck.h>
#include <Support/SongFixtures.h>

#include <QHash>
#include <QSet>
#include <QStringList>

namespace vesperon::test {

class FakeMediaStorage : public MediaStorageProbe {
public:
    bool rootMissing = false;
    QString rootPath = QStringLiteral("/media/usb/Vesperon 미디어");
    QList<QUrl> folders;
    // Plain local paths, not URLs: isMissing() converts the folder it is asked about before
    // looking it up.
    QSet<QString> missingFolders;

    bool mediaRootIsMissing() const override { return rootMissing; }
    QString mediaRootPath() const override { return rootPath; }
    QList<QUrl> linkedFolders() const override { return folders; }
    bool isMissing(const QUrl& folder) const override { return missingFolders.contains(folder.toLocalFile()); }
};

class UnreadableSong : public Error {
public:
    QString description() const override { return QStringLiteral("읽을 수 없습니다"); }
};

// Songs described as "path|slide|slide…", each slide a comma-separated list
// of "bg:/path", "pic:/path" and "font:Name" (a text box in that font);
// "bgurl:" and "picurl:" take the URL as written, a path without a scheme too.
class FakePlaylistFiles : public PlaylistFiles {
public:
    // Independent of songs, and addSongs() does not fill it: a path loads only when it is in both.
    // One that exists without a description throws UnreadableSong, just as an absent one does.
    QSet<QString> existing;
    QHash<QString, QStringList> songs;
    // Counts attempts, those that throw included; mutable because loadSong() is const.
    mutable int loads = 0;

    void addSongs(const QStringList& descriptions)
    {
        for (const QString& description : descriptions) {
            // song|bg:/a.mp4|font:Foo yields two slides, a path alone a song with none, and a path
            // with a closing bar one empty slide. Describing a path again replaces its earlier
            // slides.
            QStringList parts = description.split(QLatin1Char('|'));
            const QString path = parts.takeFirst();
            songs.insert(path, parts);
        }
    }

    bool exists(const QString& path) const override { return existing.contains(path); }

    SongPtr loadSong(const QUrl& url) const override
    {
        ++loads;
        const QString path = url.toLocalFile();
        if (!existing.contains(path) || !songs.contains(path))
            throw UnreadableSong();
        QList<SlidePtr> slides;
        int number = 0;
        for (const QString& slideText : songs.value(path)) {
            std::optional<MediaCue> background;
            QList<SlideElement> elements;
            QList<QUrl> pictures;
            for (const QString& token : slideText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // Takes everything after the first colon, so a URL written with its scheme keeps
                // its own colon.
                const QString value = token.section(QLatin1Char(':'), 1);
                const bool asWritten =
                    token.startsWith(QLatin1String("bgurl:")) || token.startsWith(QLatin1String("picurl:"));
                // A bare path given to QUrl() has no scheme and is not a local file to Qt, whereas
                // fromLocalFile() adds the file scheme.
                const QUrl url = asWritten ? QUrl(value) : QUrl::fromLocalFile(value);
                // A later background token on the same slide replaces the earlier one, while fonts
                // and pictures add up.
                if (token.startsWith(QLatin1String("bg:")) || token.startsWith(QLatin1String("bgurl:")))
                    background = MediaCue(url, MediaCue::Kind::video, false, 1, MediaCue::EndBehavior::loop,
                                          MediaCue::Fit::fill);
                else if (token.startsWith(QLatin1String("font:")))
                    elements.append(SlideElement(textBox({StyledRun{QStringLiteral("가사"), textStyle(value)}})));
                else if (token.startsWith(QLatin1String("pic:")) || token.startsWith(QLatin1String("picurl:")))
                    pictures << url;
            }
            SlidePtr slide = slideWith(elements, RVColor::black, background, QStringLiteral("S%1").arg(++number));
            // Pictures wait until here because the slide is made only after its tokens have been
            // read.
            for (const QUrl& picture : std::as_const(pictures))
                slide->addImageElement(picture, RVRect3D{});
            slides << slide;
        }
        return songWith({groupWith(slides)});
    }
};

class FakeFonts : public FontProbe {
public:
    QSet<QString> installed;
    // Handed out as filled in; the test must write the names in lower case itself.
    QSet<QString> families;

    bool isInstalled(const QString& name) const override { return installed.contains(name); }
    const QSet<QString>& lowercasedFamilies() const override { return families; }
    QString drawnFamily(const QString&) const override { return drawn; }

    QString drawn = QStringLiteral("Stand In Sans");
};

// "song|제목|/path" or "media|제목|/path".
inline PlaylistStore::Playlist playlistOf(const QString& name, const QStringList& entries)
{
    PlaylistStore::Playlist playlist{QUuid::createUuid(), name, {}, std::nullopt};
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        // Item wants the path before the title, the reverse of the text. A missing part becomes an
        // empty string, and a kind other than media counts as a song.
        playlist.items.append({QUuid::createUuid(),
                               parts.value(0) == QLatin1String("media") ? PlaylistStore::Item::Kind::media
                                                                        : PlaylistStore::Item::Kind::song,
                               parts.value(2),
                               parts.value(1),
                               {}});
    }
    return playlist;
}

// Each finding as "W|title|detail" (W warning, F failure), for comparing lists.
inline QStringList describe(const ServiceCheck& check)
{
    QStringList lines;
    for (const ServiceCheck::Finding& finding : check.findings) {
        // Severities other than failure and warning are marked O.
        const QString mark = finding.severity == ServiceCheck::Severity::failure   ? QStringLiteral("F")
                             : finding.severity == ServiceCheck::Severity::warning ? QStringLiteral("W")
                                                                                   : QStringLiteral("O");
        lines << mark + QLatin1Char('|') + finding.title + QLatin1Char('|') + finding.detail;
    }
    return lines;
}

} // namespace vesperon::test

#pragma once

#include <LiveKit/Playlists/BrowseSection.h>

#include <SongKit/Model/SongTypes.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vesperon {

class LiveController;

// The running order: the slides of all songs of the selected playlist laid
// out as one grid, song after song and group after group, with the open
// song's position in it and the open song's part kept current while it is
// edited (it shows the open song from memory, unsaved edits included).
//
// Songs are parsed on a worker thread and cached by path and modification
// date; a request whose songs, titles and file dates are unchanged builds
// nothing; a parse overtaken by a newer request, a clear or a list of fewer
// than two songs is dropped; a song that cannot be read is left out.
// Lives on the main thread; the worker gets copies and touches no field.
class RunningOrder : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QString title;
        QUrl url;
        bool operator==(const Entry&) const = default;
    };
    struct Parsed {
        double modified = 0; // seconds since 1970
        SongPtr song;
    };
    using Cache = QHash<QString, Parsed>;

    explicit RunningOrder(LiveController& live);

    void loadRunningOrder(const QList<Entry>& songs);
    void clearRunningOrder();
    // browseSongIndex from the open item and the last list handed in.
    void syncRunningOrderPosition();
    void syncRunningOrderPosition(const QList<Entry>& songs);
    void buildRunningOrder(const QList<Entry>& songs, const QStringList& keys);
    void refreshRunningOrderSong();
    SongPtr runningOrderSong(const QUrl& url);
    static QStringList runningOrderKeys(const QList<Entry>& songs);
    static QString standardizedPath(const QUrl& url);

    const QList<BrowseSection>& browseSections() const { return m_browseSections; }
    std::optional<int> browseSongIndex() const { return m_browseSongIndex; }
    bool showsRunningOrder() const { return m_showsRunningOrder; }
    void setShowsRunningOrder(bool shows);
    const QList<Entry>& browseSongList() const { return m_browseSongList; }
    const QStringList& browseKey() const { return m_browseKey; }
    quint64 browseLoad() const { return m_browseLoad; }
    int browseBuildsForTesting() const { return m_browseBuildsForTesting; }
    // Whether a background parse is running whose result would still be used.
    bool isLoading() const { return m_loadingToken == m_browseLoad && m_loading; }

signals:
    // browseSections, browseSongIndex or showsRunningOrder.
    void changed();

private:
    void setBrowseSections(const QList<BrowseSection>& sections);
    void setBrowseSongIndex(std::optional<int> index);
    QString openPath() const;

    LiveController& m_live;
    QList<BrowseSection> m_browseSections;
    std::optional<int> m_browseSongIndex;
    bool m_showsRunningOrder = false;
    QList<Entry> m_browseSongList;
    QStringList m_browseKey;
    Cache m_parsedSongs;
    quint64 m_browseLoad = 0;
    quint64 m_loadingToken = 0;
    bool m_loading = false;
    int m_browseBuildsForTesting = 0;
};

} // namespace vesperon

// What the Liturgo service sends back: the feed of upcoming services with its
// dates, a refused request's body, and the playlist entries made from a feed.
#include "FuzzSupport.h"

#include <ServiceKit/Playlists/Liturgo.h>
#include <ServiceKit/Playlists/LiturgoImport.h>

#include <QDir>
#include <QFileInfo>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

// The same bytes go to three readers in turn: the date parser, the error reader and the feed
// reader. Only a feed that reads goes further, with each of its services turned into playlist
// entries.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);

    if (const std::optional<QDateTime> date = Liturgo::parseDate(QString::fromUtf8(input))) {
        fuzz::check(date->isValid() && date->timeSpec() == Qt::UTC, "a date that is no point in time");
        // The Z is literal text in this format, which is right only because the check above has
        // established that the date is in UTC. A text that no longer parses gives an empty
        // optional, which differs from the date and so fails too.
        const QString again = date->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
        fuzz::check(Liturgo::parseDate(again) == date, "a date that reads back different");
    }

    (void)Liturgo::readServerError(input);

    if (const std::optional<Liturgo::Feed> feed = Liturgo::readFeed(input)) {
        const QString folder = QStringLiteral("/songs");
        const QList<LibraryItemInfo> library{
            LibraryItemInfo(QStringLiteral("/songs/은혜.vesperon"),
                            QUrl::fromLocalFile(QStringLiteral("/songs/은혜.vesperon")), QStringLiteral("은혜"))};
        for (const Liturgo::Service& service : feed->services) {
            fuzz::check(service.startsAt.isValid(), "a service without a start");
            const LiturgoImport::Result result = LiturgoImport::make(service, library, folder, QTimeZone::utc());
            for (const PlaylistStore::Item& item : result.items) {
                const QFileInfo file(item.path);
                // The second condition wants the path already normalised: "/songs/x/../a" cleans
                // to "/songs/a", a different string, and is refused although it ends up in the
                // folder.
                fuzz::check(file.absolutePath() == folder && QDir::cleanPath(item.path) == item.path,
                            "an entry outside the songs folder");
                fuzz::check(!file.fileName().startsWith(u'.'), "an entry that is a hidden file");
            }
            // Equality is allowed, since a service may have no title that the library knows.
            fuzz::check(result.missing.size() <= result.items.size(), "more missing titles than entries");
        }
    }
    return 0;
}

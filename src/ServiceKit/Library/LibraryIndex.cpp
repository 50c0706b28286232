#include "LibraryIndex.h"

#include <ServiceKit/ServiceKitLog.h>

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Storage/PathName.h>
#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Json/JsonCursor.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Storage/StoreFile.h>
#include <Platform/Processes/ProcessPools.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Text/HangulSearch.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureSynchronizer>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesperon {
namespace LibraryIndex {

namespace {

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

std::optional<QString> composed(const std::optional<QString>& text)
{
    return text ? std::optional<QString>(composed(*text)) : std::nullopt;
}

// A record that does not hold what the index needs; the index is discarded.
struct BadRecord {
    QString problem;
};

// One object of the index read straight into its record. A key given twice
// counts by its last value, as in any other JSON reader; a required key that
// is missing, null or of the wrong type, a count out of range and a url that
// is no URL make the record bad.
LibraryItemInfo readRecord(JsonCursor& cursor)
{
    enum Field : unsigned {
        id = 1u << 0,
        url = 1u << 1,
        title = 1u << 2,
        slideCount = 1u << 3,
        searchText = 1u << 4,
        imageSlideCount = 1u << 5,
        hasPresentImages = 1u << 6,
        normalizedSearch = 1u << 7,
        searchInitials = 1u << 8,
        modified = 1u << 9,
        size = 1u << 10,
        documentTitle = 1u << 11, // optional
        category = 1u << 12,      // optional
    };
    constexpr unsigned required = (1u << 11) - 1;
    unsigned present = 0;
    unsigned wrong = 0;
    LibraryItemInfo info;
    QString urlText;
    qint64 slides = 0;
    qint64 images = 0;

    const auto text = [&](QString& into, Field field) {
        if (cursor.peek() == JsonValue::Type::string) {
            into = cursor.string();
            present |= field;
            wrong &= ~field;
        } else {
            cursor.skip();
            wrong |= field;
        }
    };
    const auto optionalText = [&](std::optional<QString>& into, Field field) {
        switch (cursor.peek()) {
        case JsonValue::Type::string:
            into = cursor.string();
            wrong &= ~field;
            return;
        case JsonValue::Type::null:
            cursor.null();
            into.reset();
            wrong &= ~field;
            return;
        default:
            cursor.skip();
            wrong |= field;
        }
    };
    const auto whole = [&](qint64& into, Field field) {
        if (cursor.peek() == JsonValue::Type::number) {
            const JsonValue::Number number = cursor.number();
            present |= field;
            wrong &= ~field;
            if (number.integer) {
                into = *number.integer;
                return;
            }
            const double d = number.value;
            // 2^63 itself is out of range; every double below it converts exactly.
            if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
                into = qint64(d);
                return;
            }
        } else {
            cursor.skip();
        }
        wrong |= field;
    };

    cursor.beginObject();
    std::string_view key;
    while (cursor.nextKey(key)) {
        if (key == "id") {
            text(info.id, id);
        } else if (key == "url") {
            text(urlText, url);
        } else if (key == "title") {
            text(info.title, title);
        } else if (key == "documentTitle") {
            optionalText(info.documentTitle, documentTitle);
        } else if (key == "category") {
            optionalText(info.category, category);
        } else if (key == "slideCount") {
            whole(slides, slideCount);
        } else if (key == "searchText") {
            text(info.searchText, searchText);
        } else if (key == "imageSlideCount") {
            whole(images, imageSlideCount);
        } else if (key == "hasPresentImages") {
            if (cursor.peek() == JsonValue::Type::boolean) {
                info.hasPresentImages = cursor.boolean();
                present |= hasPresentImages;
                wrong &= ~hasPresentImages;
            } else {
                cursor.skip();
                wrong |= hasPresentImages;
            }
        } else if (key == "normalizedSearch") {
            text(info.normalizedSearch, normalizedSearch);
        } else if (key == "searchInitials") {
            text(info.searchInitials, searchInitials);
        } else if (key == "modified") {
            if (cursor.peek() == JsonValue::Type::number) {
                info.modified = cursor.number().value;
                present |= modified;
                wrong &= ~modified;
            } else {
                cursor.skip();
                wrong |= modified;
            }
        } else if (key == "size") {
            whole(info.size, size);
        } else {
            cursor.skip();
        }
    }
    if (wrong != 0)
        throw BadRecord{QStringLiteral("값의 형식이 맞지 않습니다")};
    if ((present & required) != required)
        throw BadRecord{QStringLiteral("필수 키가 없습니다")};
    if (slides < 0 || slides > std::numeric_limits<int>::max() || images < 0 ||
        images > std::numeric_limits<int>::max())
        throw BadRecord{QStringLiteral("개수가 범위를 벗어났습니다")};
    info.slideCount = int(slides);
    info.imageSlideCount = int(images);
    info.url = QUrl(urlText, QUrl::StrictMode);
    if (!info.url.isValid() || info.url.isEmpty())
        throw BadRecord{QStringLiteral("올바른 URL이 아닙니다")};
    return info;
}

} // namespace

std::optional<LibraryItemInfo> indexFile(const QUrl& url)
{
    const QString path = url.toLocalFile();
    const std::optional<LibraryItemInfo::Stamp> stamp = LibraryItemInfo::stamp(path);
    SongPtr song;
    try {
        song = SongLoader::load(url);
    } catch (const Error&) {
        // Left out of the library and tried again at the next scan.
        return std::nullopt;
    }
    if (!song)
        return std::nullopt;

    LibraryItemInfo info;
    info.id = path;
    info.url = url;
    info.title = composed(QFileInfo(path).completeBaseName().isEmpty() ? QFileInfo(path).fileName()
                                                                       : path.section(u'/', -1).section(u'.', 0, -2));
    const QString songTitle = composed(song->title());
    if (songTitle != info.title)
        info.documentTitle = songTitle;
    info.category = composed(song->category);
    const QList<SlidePtr> slides = song->slides();
    info.slideCount = int(slides.size());
    const QString allText = song->allText();
    info.searchText = allText + u'\n' + songTitle;
    const HangulSearch::Prepared keys = HangulSearch::prepared(info.title + u'\n' + songTitle + u'\n' +
                                                               info.category.value_or(QString()) + u'\n' + allText);
    info.normalizedSearch = composed(keys.normalized);
    info.searchInitials = composed(keys.initials);
    for (const SlidePtr& slide : slides) {
        for (const PicturePtr& picture : slide->pictures()) {
            ++info.imageSlideCount;
            if (!info.hasPresentImages && picture->exists())
                info.hasPresentImages = true;
        }
    }
    if (stamp) {
        info.modified = stamp->modified;
        info.size = stamp->size;
    }
    return info;
}

QString indexPath()
{
    return QDir(VesperonStore::support().toLocalFile()).filePath(QStringLiteral("library-index-v2.json"));
}

QByteArray encode(const QList<LibraryItemInfo>& infos)
{
    JsonWriter writer;
    writer.setSlash(JsonWriter::Slash::escaped);
    writer.beginArray();
    for (const LibraryItemInfo& info : infos) {
        writer.beginObject();
        // Readers go by name; the writer keeps keys in ascending order.
        if (info.category) {
            writer.key("category");
            writer.value(*info.category);
        }
        if (info.documentTitle) {
            writer.key("documentTitle");
            writer.value(*info.documentTitle);
        }
        writer.key("hasPresentImages");
        writer.value(info.hasPresentImages);
        writer.key("id");
        writer.value(info.id);
        writer.key("imageSlideCount");
        writer.value(info.imageSlideCount);
        writer.key("modified");
        writer.value(info.modified);
        writer.key("normalizedSearch");
        writer.value(info.normalizedSearch);
        writer.key("searchInitials");
        writer.value(info.searchInitials);
        writer.key("searchText");
        writer.value(info.searchText);
        writer.key("size");
        writer.value(info.size);
        writer.key("slideCount");
        writer.value(info.slideCount);
        writer.key("title");
        writer.value(info.title);
        writer.key("url");
        writer.value(QString::fromUtf8(info.url.toEncoded()));
        writer.endObject();
    }
    writer.endArray();
    return writer.take();
}

namespace {

// What one piece of the index read: its records in order, or why it failed.
struct Piece {
    QList<LibraryItemInfo> infos;
    QString problem;
};

// Reads the records of bytes [from, to) of the index. The first piece opens
// the array, the last closes it; when there are several, each holds one
// record at least, so that the pieces, joined at their commas, are one
// well-formed array.
Piece readPiece(QByteArrayView bytes, qsizetype from, qsizetype to, bool first, bool last)
{
    Piece piece;
    try {
        JsonCursor cursor(bytes.sliced(from, to - from));
        if (first)
            cursor.beginArray();
        else
            cursor.continueArray();
        const auto record = [&] {
            if (cursor.peek() != JsonValue::Type::object)
                throw BadRecord{QStringLiteral("레코드가 객체가 아닙니다")};
            piece.infos.append(readRecord(cursor));
        };
        if (last) {
            while (cursor.nextItem())
                record();
            cursor.finish();
        } else {
            while (!cursor.atEnd()) {
                if (!cursor.nextItem())
                    cursor.fail(QStringLiteral("배열이 끝난 뒤에 다른 내용이 있습니다"));
                record();
            }
        }
        // "[" and ",{…}]" must not pass as two pieces of "[,{…}]".
        if (!(first && last) && piece.infos.isEmpty())
            cursor.fail(QStringLiteral("',' 앞뒤에 값이 있어야 합니다"));
    } catch (const JsonValue::SyntaxError& error) {
        piece.problem = error.problem + QStringLiteral(" (바이트 위치 %1)").arg(from + error.offset);
    } catch (const BadRecord& bad) {
        piece.problem = bad.problem + QStringLiteral(" (바이트 %1부터의 레코드 %2)").arg(from).arg(piece.infos.size());
    }
    return piece;
}

} // namespace

std::optional<QList<LibraryItemInfo>> decode(const QByteArray& bytes, int pieceCount)
{
    // Read as it is parsed, with no tree of values in between: an index of
    // ten thousand songs holds three copies of every song's lyrics. A large
    // index is read in pieces side by side, split between its records.
    constexpr qsizetype bytesPerPiece = 4 * 1024 * 1024;
    const int parts = pieceCount > 0 ? pieceCount : int(std::clamp<qsizetype>(bytes.size() / bytesPerPiece, 1, 4));
    const std::vector<qsizetype> commas = JsonCursor::splitTopLevelArray(bytes, parts);
    std::vector<qsizetype> starts{0};
    std::vector<qsizetype> ends;
    for (const qsizetype comma : commas) {
        ends.push_back(comma);
        starts.push_back(comma + 1);
    }
    ends.push_back(bytes.size());
    const std::size_t count = starts.size();
    const auto read = [&bytes, &starts, &ends, count](std::size_t i) {
        return readPiece(bytes, starts[i], ends[i], i == 0, i + 1 == count);
    };
    // Waiting on a piece that no thread has taken yet runs it here, so this
    // may itself run on the background pool.
    std::vector<QFuture<Piece>> others;
    for (std::size_t i = 1; i < count; ++i)
        others.push_back(QtConcurrent::run(&ProcessPools::background(), read, i));
    std::vector<Piece> pieces;
    pieces.push_back(read(0));
    for (QFuture<Piece>& other : others)
        pieces.push_back(other.result());

    QList<LibraryItemInfo> infos;
    qsizetype total = 0;
    for (const Piece& piece : pieces) {
        if (!piece.problem.isEmpty()) {
            qCInfo(lcServiceKit) << "library index discarded:" << piece.problem;
            return std::nullopt;
        }
        total += piece.infos.size();
    }
    if (count == 1)
        return std::move(pieces.front().infos);
    infos.reserve(total);
    for (Piece& piece : pieces)
        for (LibraryItemInfo& info : piece.infos)
            infos.append(std::move(info));
    return infos;
}

QHash<QString, LibraryItemInfo> load(const QString& path)
{
    QHash<QString, LibraryItemInfo> byPath;
    std::optional<QList<LibraryItemInfo>> infos;
    try {
        // Mapped rather than copied: tens of megabytes are read once, and
        // copying them into fresh memory costs more than reading them. The
        // file is only ever replaced by a rename, never rewritten in place,
        // so the mapped bytes stay as they were while they are read.
        QFile file(path);
        const qint64 size = file.open(QIODevice::ReadOnly) ? file.size() : -1;
        if (size > maximumIndexBytes) {
            qCInfo(lcServiceKit) << "library index not read: larger than" << maximumIndexBytes << "bytes";
            return byPath;
        }
        const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
        if (mapped)
            infos = decode(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)));
        else
            infos = decode(FileIO::readAll(path, maximumIndexBytes));
    } catch (const Error& error) {
        // Missing, unreadable or too large: every song is read again.
        qCInfo(lcServiceKit) << "library index not read:" << error.description();
        return byPath;
    }
    if (!infos)
        return byPath;
    byPath.reserve(infos->size());
    for (LibraryItemInfo& info : *infos) {
        const QString key = info.url.path();
        if (!byPath.contains(key))
            byPath.insert(key, std::move(info));
    }
    return byPath;
}

bool save(const QString& path, const QList<LibraryItemInfo>& infos)
{
    try {
        FileIO::writeAtomically(path, encode(infos));
    } catch (const Error& error) {
        // The next scan writes it again.
        qCInfo(lcServiceKit) << "library index not written:" << error.description();
        return false;
    }
    return true;
}

namespace {

// The paths of the song files of the folder, in listing order.
QStringList songFilePaths(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    // Directories too: a folder named like a song passes here and fails to load.
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    QStringList songs;
    songs.reserve(names.size());
    for (const QString& name : names) {
        if (name.startsWith(u'.'))
            continue;
        const QString extension = name.section(u'.', -1).toLower();
        if (name.contains(u'.') && SongLoader::songExtensions().contains(extension))
            songs.append(name);
    }
    PathName::sortLikeFileManager(songs);
    for (QString& name : songs)
        name = dir.filePath(name);
    return songs;
}

} // namespace

QList<QUrl> listSongFiles(const QString& folder)
{
    const QStringList paths = songFilePaths(folder);
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

QList<LibraryItemInfo> scan(const QString& folder, const QHash<QString, LibraryItemInfo>& index, QThreadPool& pool,
                            const Indexer& indexer)
{
    // Paths, not URLs: an unchanged file costs one stat() and a lookup, and a
    // URL is made only for a file that is read again.
    const QStringList files = songFilePaths(folder);
    std::vector<std::optional<LibraryItemInfo>> results(std::size_t(files.size()));
    // Chunks, not one task per file: an unchanged file costs one stat(), far
    // less than a task's scheduling.
    const qsizetype chunk = std::max<qsizetype>(1, files.size() / (qsizetype(pool.maxThreadCount()) * 8));
    QFutureSynchronizer<void> reads;
    for (qsizetype start = 0; start < files.size(); start += chunk) {
        const qsizetype end = std::min(files.size(), start + chunk);
        reads.addFuture(QtConcurrent::run(&pool, [&files, &results, &index, &indexer, start, end] {
            for (qsizetype i = start; i < end; ++i) {
                const QString& path = files.at(i);
                const auto known = index.constFind(path);
                if (known != index.constEnd() && known->isCurrent(path))
                    results[std::size_t(i)] = *known;
                else
                    results[std::size_t(i)] = indexer(QUrl::fromLocalFile(path));
            }
        }));
    }
    reads.waitForFinished();
    QList<LibraryItemInfo> infos;
    infos.reserve(files.size());
    for (std::optional<LibraryItemInfo>& result : results)
        if (result)
            infos.append(std::move(*result));
    return infos;
}

} // namespace LibraryIndex
} // namespace vesperon

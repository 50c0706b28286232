#include "LibraryIndex.h"

#include "ServiceKitLog.h"

#include <MediaKit/VesperonStore.h>
#include <Platform/PathName.h>
#include <Platform/Error.h>
#include <Platform/FileIO.h>
#include <Platform/JsonReader.h>
#include <Platform/JsonValue.h>
#include <Platform/JsonWriter.h>
#include <Platform/StoreFile.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Text/HangulSearch.h>

#include <QDir>
#include <QFileInfo>
#include <QFutureSynchronizer>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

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

LibraryItemInfo decodeRecord(const JsonReader& record)
{
    LibraryItemInfo info;
    info.id = record.string("id");
    const QString url = record.string("url");
    info.url = QUrl(url, QUrl::StrictMode);
    if (!info.url.isValid() || info.url.isEmpty())
        JsonReader::fail(record.pathOf("url"), QStringLiteral("올바른 URL이 아닙니다"));
    info.title = record.string("title");
    info.documentTitle = record.optionalString("documentTitle");
    info.category = record.optionalString("category");
    const qint64 slides = record.integer("slideCount");
    const qint64 images = record.integer("imageSlideCount");
    if (slides < 0 || slides > std::numeric_limits<int>::max() || images < 0 ||
        images > std::numeric_limits<int>::max())
        JsonReader::fail(record.path(), QStringLiteral("개수가 범위를 벗어났습니다"));
    info.slideCount = int(slides);
    info.imageSlideCount = int(images);
    info.searchText = record.string("searchText");
    info.hasPresentImages = record.boolean("hasPresentImages");
    info.normalizedSearch = record.string("normalizedSearch");
    info.searchInitials = record.string("searchInitials");
    info.modified = record.number("modified");
    info.size = record.integer("size");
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

std::optional<QList<LibraryItemInfo>> decode(const QByteArray& bytes)
{
    try {
        const JsonValue document = JsonValue::parse(bytes);
        if (document.type() != JsonValue::Type::array)
            return std::nullopt;
        QList<LibraryItemInfo> infos;
        infos.reserve(qsizetype(document.array().size()));
        qsizetype index = 0;
        for (const JsonValue& value : document.array()) {
            const JsonReader record(value, QStringLiteral("[%1]").arg(index++));
            infos.append(decodeRecord(record));
        }
        return infos;
    } catch (const JsonValue::SyntaxError& error) {
        qCInfo(lcServiceKit) << "library index discarded:" << error.problem << "at" << error.offset;
    } catch (const JsonReader::Failure& failure) {
        qCInfo(lcServiceKit) << "library index discarded:" << failure.description();
    }
    return std::nullopt;
}

QHash<QString, LibraryItemInfo> load(const QString& path)
{
    QHash<QString, LibraryItemInfo> byPath;
    std::optional<QList<LibraryItemInfo>> infos;
    try {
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

QList<QUrl> listSongFiles(const QString& folder)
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
    QList<QUrl> urls;
    urls.reserve(songs.size());
    for (const QString& name : std::as_const(songs))
        urls.append(QUrl::fromLocalFile(dir.filePath(name)));
    return urls;
}

QList<LibraryItemInfo> scan(const QString& folder, const QHash<QString, LibraryItemInfo>& index, QThreadPool& pool,
                            const Indexer& indexer)
{
    const QList<QUrl> files = listSongFiles(folder);
    std::vector<std::optional<LibraryItemInfo>> results(std::size_t(files.size()));
    // Chunks, not one task per file: an unchanged file costs one stat(), far
    // less than a task's scheduling.
    const qsizetype chunk = std::max<qsizetype>(1, files.size() / (qsizetype(pool.maxThreadCount()) * 8));
    QFutureSynchronizer<void> reads;
    for (qsizetype start = 0; start < files.size(); start += chunk) {
        const qsizetype end = std::min(files.size(), start + chunk);
        reads.addFuture(QtConcurrent::run(&pool, [&files, &results, &index, &indexer, start, end] {
            for (qsizetype i = start; i < end; ++i) {
                const QUrl& url = files.at(i);
                const QString path = url.path();
                const auto known = index.constFind(path);
                if (known != index.constEnd() && known->isCurrent(url.toLocalFile()))
                    results[std::size_t(i)] = *known;
                else
                    results[std::size_t(i)] = indexer(url);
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

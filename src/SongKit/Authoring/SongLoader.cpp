/*
 * Picks the reader for a song file from its extension and works out where a song is saved. The
 * extension lists come from the codec and the importers, and songExtensions and load both ask
 * them, so the two agree on what can be opened.
 */
#include "SongLoader.h"

#include <SongKit/ProPresenter/Pro6Importer.h>
#include <SongKit/ProPresenter/Pro7Importer.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>

#include <Platform/Storage/PathName.h>

namespace vesperon::SongLoader {

namespace {

} // namespace

QString Error::description() const
{
    switch (m_case) {
    case Case::unsupported:
        return m_url.fileName() + QStringLiteral(": 열 수 있는 형식이 아닙니다");
    }
    return {};
}

const QStringList& songExtensions()
{
    static const QStringList extensions =
        QStringList{SongCodec::fileExtension()} + Pro6Importer::fileExtensions() + Pro7Importer::fileExtensions();
    return extensions;
}

bool isSongFile(const QUrl& url)
{
    return songExtensions().contains(PathName::lowerExtension(url));
}

SongPtr load(const QUrl& url)
{
    // Lower-cased once here, so the comparisons below can be exact: "A.PRO6" opens like "a.pro6".
    const QString ext = PathName::lowerExtension(url);
    if (ext == SongCodec::fileExtension())
        return SongCodec::read(url);
    if (Pro6Importer::fileExtensions().contains(ext))
        return Pro6Importer::song(url);
    if (Pro7Importer::fileExtensions().contains(ext))
        return Pro7Importer::song(url);
    throw Error(Error::Case::unsupported, url);
}

// A native file keeps its own URL, whatever the case of its extension. For a foreign document only
// the extension changes, so "a.pro6" is saved as "a.vesperon".
std::optional<QUrl> saveURL(const Song& song)
{
    if (!song.fileURL)
        return std::nullopt;
    if (PathName::lowerExtension(*song.fileURL) == SongCodec::fileExtension())
        return song.fileURL;
    return PathName::replacingExtension(*song.fileURL, SongCodec::fileExtension());
}

} // namespace vesperon::SongLoader

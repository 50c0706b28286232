/*
 * Picks the reader for a song file by its extension and works out where a loaded song is to be
 * saved. lowerExtension() feeds each of these decisions, so letter case in file names does not
 * matter. isSongFile() looks at the name alone, so load() can still throw for a file it accepts.
 */
#include "SongLoader.h"

#include "Pro6Importer.h"
#include "Song.h"
#include "SongCodec.h"

namespace vesperon::SongLoader {

namespace {

QString lowerExtension(const QUrl& url)
{
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Gives the part after the last dot, without the dot: "Hymn.PRO" gives "pro". The extensions
    // compared with it must therefore be lower case and have no dot.
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

const QStringList& pro7Extensions()
{
    static const QStringList extensions{QStringLiteral("pro")};
    return extensions;
}

} // namespace

QString Error::description() const
{
    switch (m_case) {
    case Case::unsupported:
        return m_url.fileName() + QStringLiteral(": 열 수 있는 형식이 아닙니다");
    case Case::readerMissing:
        return m_url.fileName() + QStringLiteral(": 이 버전에서는 아직 이 형식의 곡을 열 수 없습니다");
    }
    return {};
}

const QStringList& songExtensions()
{
    static const QStringList extensions =
        QStringList{SongCodec::fileExtension()} + Pro6Importer::fileExtensions() + pro7Extensions();
    return extensions;
}

bool isSongFile(const QUrl& url)
{
    return songExtensions().contains(lowerExtension(url));
}

SongPtr load(const QUrl& url)
{
    const QString ext = lowerExtension(url);
    if (ext == SongCodec::fileExtension())
        return SongCodec::read(url);
    if (Pro6Importer::fileExtensions().contains(ext))
        return Pro6Importer::song(url);
    // TODO(#5): the ProPresenter 7 reader takes over this branch.
    if (pro7Extensions().contains(ext))
        throw Error(Error::Case::readerMissing, url);
    throw Error(Error::Case::unsupported, url);
}

std::optional<QUrl> saveURL(const Song& song)
{
    if (!song.fileURL)
        return std::nullopt;
    const QUrl& url = *song.fileURL;
    // A song already in the native format is saved in place; others get a sibling file with the
    // native extension, so the imported file is not overwritten.
    if (lowerExtension(url) == SongCodec::fileExtension())
        return url;
    QString path = url.path();
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts from the last dot of the name, not of the path, so a dot in a folder name is left
    // alone: "Hymn.v2.pro" loses 11 - 7 = 4 characters.
    if (dot >= 0)
        path.chop(name.size() - dot);
    QUrl result = url;
    result.setPath(path + QLatin1Char('.') + SongCodec::fileExtension());
    return result;
}

} // namespace vesperon::SongLoader

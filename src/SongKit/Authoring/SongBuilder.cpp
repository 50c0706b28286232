/*
 * Builds songs by way of a ProPresenter 6 document that exists only in memory and is passed
 * straight to the importer. Plain lyrics are first split into groups and then take the groups
 * overload, so both kinds of input get the same layout. Page images use a document builder of
 * their own.
 */
#include "SongBuilder.h"

#include <SongKit/ProPresenter/Pro6Importer.h>

namespace vesperon::SongBuilder {

SongPtr makeSong(const QString& title, const std::optional<QString>& category,
                 const QList<LyricSplitter::Group>& groups, const QSizeF& size, const Pro6DocumentBuilder::Style& style,
                 const Pro6DocumentBuilder::Layout& layout)
{
    // The result of makeDocument is dereferenced without a check, so it must not be null.
    return Pro6Importer::song(*Pro6DocumentBuilder::makeDocument(title, category, groups, size, style, layout));
}

SongPtr makeSong(const QString& title, const std::optional<QString>& category, const QString& lyrics,
                 const LyricSplitter& splitter, const QSizeF& size, const Pro6DocumentBuilder::Style& style,
                 const Pro6DocumentBuilder::Layout& layout)
{
    return makeSong(title, category, splitter.split(lyrics), size, style, layout);
}

SongPtr makeImageSong(const QString& title, const std::optional<QString>& category, const QList<QUrl>& imageURLs,
                      const QStringList& notes, const QSizeF& size)
{
    return Pro6Importer::song(*Pro6DocumentBuilder::makeImageDocument(title, category, imageURLs, notes, size));
}

} // namespace vesperon::SongBuilder

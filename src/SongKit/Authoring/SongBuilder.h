#pragma once

#include <SongKit/Text/LyricSplitter.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Model/SongTypes.h>

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vesperon {

// New songs from lyrics, groups of lines or page images: the in-memory
// ProPresenter 6 document that Pro6DocumentBuilder writes, read by the
// ProPresenter 6 importer, so a built song carries exactly what an imported
// one would. The songs have fresh identifiers and no file until saved. Never
// fails; any thread.
namespace SongBuilder {

SongPtr makeSong(const QString& title, const std::optional<QString>& category,
                 const QList<LyricSplitter::Group>& groups, const QSizeF& size, const Pro6DocumentBuilder::Style& style,
                 const Pro6DocumentBuilder::Layout& layout);
SongPtr makeSong(const QString& title, const std::optional<QString>& category, const QString& lyrics,
                 const LyricSplitter& splitter, const QSizeF& size, const Pro6DocumentBuilder::Style& style,
                 const Pro6DocumentBuilder::Layout& layout);
SongPtr makeImageSong(const QString& title, const std::optional<QString>& category, const QList<QUrl>& imageURLs,
                      const QStringList& notes, const QSizeF& size);

} // namespace SongBuilder
} // namespace vesperon

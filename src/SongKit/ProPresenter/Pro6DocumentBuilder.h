#pragma once

#include <SongKit/Text/LyricSplitter.h>
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Model/TextTemplate.h>
#include <SongKit/Values/VerticalAlignment.h>

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vesperon {

// Writes the in-memory ProPresenter 6 documents through which new songs enter
// the song model: typed lyrics and Bible passages (one group per section, one
// slide per run of lines, one styled text box per slide) and slide decks (one
// picture per slide). The result is loaded back from the XML it wrote, so the
// importer reads it exactly as it would read a file. Never writes a file.
// Stateless; any thread.
namespace Pro6DocumentBuilder {

// Where the text box sits: the insets are fractions of the slide's width
// (left and right) and height (top and bottom) left empty.
struct Layout {
    double horizontalInset = 0;
    double verticalInset = 0;
    VerticalAlignment verticalAlignment = VerticalAlignment::middle;

    bool operator==(const Layout&) const = default;
};

// How the text looks. A font this machine lacks keeps its name in the RTF
// (drawing picks a stand-in), so the song names the font that was chosen.
struct Style {
    QString fontName;
    double fontSize = 0;
    RVColor color;
    TextTemplate::Alignment alignment = TextTemplate::Alignment::center;
    bool drawsShadow = false;

    bool operator==(const Style&) const = default;
};

// category none gives "찬양". Sizes are truncated to whole numbers for the
// document's own width and height; a size that is not a finite number within
// range is taken as 1920 by 1080.
Pro6DocumentPtr makeDocument(const QString& title, const std::optional<QString>& category,
                             const QList<LyricSplitter::Group>& groups, const QSizeF& size, const Style& style,
                             const Layout& layout);
Pro6DocumentPtr makeDocument(const QString& title, const std::optional<QString>& category, const QString& lyrics,
                             const LyricSplitter& splitter, const QSizeF& size, const Style& style,
                             const Layout& layout);
// One unnamed group, one slide per image over the whole slide; notes by position.
Pro6DocumentPtr makeImageDocument(const QString& title, const std::optional<QString>& category,
                                  const QList<QUrl>& imageURLs, const QStringList& notes, const QSizeF& size);

} // namespace Pro6DocumentBuilder
} // namespace vesperon

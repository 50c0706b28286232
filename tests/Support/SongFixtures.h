#pragma once

// Songs, slides and styled text built in a line for tests, with plain
// defaults: a box with no shadow or outline, centred in the middle, fully
// opaque; a slide enabled, with no background media; a song of 1920 × 1080.
// Header only, so that only the tests that use song types link the song library.

#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/TextAttributes.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Text/TextStyle.h>
#include <SongKit/Model/TextTemplate.h>

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vesperon::test {

// Text attributes that name a font and its size, and nothing else.
inline TextAttributes inFont(const QString& name, double size = 40)
{
    TextAttributes attributes;
    attributes.font = AttributedFont{name, size, false, false};
    return attributes;
}

inline TextStyle textStyle(const QString& font, double pointSize = 40, RVColor color = RVColor{1, 1, 1, 1},
                           int alignment = TextAlignment::center, double lineHeightMultiple = 1, double lineSpacing = 0,
                           double tracking = 0)
{
    return TextStyle{font, pointSize, color, alignment, lineHeightMultiple, lineSpacing, tracking};
}

inline TextElementPtr textBox(QList<StyledRun> runs, const RVRect3D& frame = RVRect3D{},
                              const QString& uuid = QStringLiteral("T"),
                              VerticalAlignment alignment = VerticalAlignment::middle)
{
    return std::make_shared<TextElement>(uuid, frame, alignment, 1, false, false, std::nullopt, std::nullopt,
                                         std::move(runs));
}

inline SlidePtr slideWith(QList<SlideElement> elements, RVColor backgroundColor = RVColor::black,
                          std::optional<MediaCue> background = std::nullopt, const QString& uuid = QStringLiteral("S"))
{
    return std::make_shared<Slide>(uuid, QString(), QString(), QString(), true, backgroundColor, std::move(background),
                                   std::move(elements));
}

// A slide far beyond any a person makes, as a song file may still hold one:
// a text box of `text` over `shapes` rectangles, each in a place and colour
// of its own so that no two are alike.
inline SlidePtr crowdedSlide(int shapes, const QString& uuid = QStringLiteral("crowded"),
                             const QString& text = QStringLiteral("주 하나님 지으신 모든 세계"))
{
    QList<SlideElement> elements;
    elements.reserve(shapes + 1);
    for (int index = 0; index < shapes; ++index) {
        const double x = index % 1920;
        const double y = (index / 1920) % 1080;
        elements.append(SlideElement(
            std::make_shared<Shape>(uuid + QStringLiteral("-shape-%1").arg(index), RVRect3D{x, y, 0, 4, 4},
                                    RVColor{(index % 256) / 255.0, (index / 256 % 256) / 255.0, 0.5, 1}, 1.0)));
    }
    elements.append(SlideElement(textBox({StyledRun{text, textStyle(QStringLiteral("Noto Sans CJK KR"), 72)}},
                                         RVRect3D{120, 640, 0, 1680, 320}, uuid + QStringLiteral("-text"))));
    return slideWith(std::move(elements), RVColor{0.1, 0.2, 0.3, 1}, std::nullopt, uuid);
}

inline SlideGroupPtr groupWith(QList<SlidePtr> slides, const QString& name = QStringLiteral("1절"),
                               const QString& uuid = QStringLiteral("G"))
{
    return std::make_shared<SlideGroup>(uuid, name, RVColor::clear, std::move(slides));
}

inline SongPtr songWith(QList<SlideGroupPtr> groups, const QSizeF& authoredSize = QSizeF(1920, 1080),
                        const QString& storedTitle = QStringLiteral("곡"), std::optional<QUrl> fileURL = std::nullopt)
{
    return std::make_shared<Song>(QStringLiteral("U"), storedTitle, std::nullopt, std::nullopt, authoredSize,
                                  CCLIInfo{}, std::move(groups), QList<SongArrangement>{}, std::move(fileURL));
}

// A template named "상자" that sets only the standard text box.
inline TextTemplate standardBoxTemplate()
{
    TextTemplate boxed = TextTemplate::empty(QStringLiteral("상자"));
    boxed.box = TextTemplate::Box::defaultBox();
    return boxed;
}

// The fonts "installed", as far as a test is concerned: exactly these names,
// each a regular face, so that answers never depend on the machine's fonts.
inline FontAvailability::Lookup installedFonts(const QStringList& names)
{
    return [names](const QString& name) -> std::optional<InstalledFont> {
        if (!names.contains(name))
            return std::nullopt;
        return InstalledFont{name, QStringLiteral("Regular"), name, name, 400, false};
    };
}

} // namespace vesperon::test

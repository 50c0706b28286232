#pragma once

#include <SongKit/ProPresenter/ProtoView.h>
#include <SongKit/Model/SongTypes.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Values/RVShadow.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

namespace vesperon {

class Pro7TextReader;

// The messages of a ProPresenter 7 presentation below the document itself,
// as the importer reads them. Each message is read in one pass that checks its
// bytes and picks out the fields it needs; what a pass gathers counts only
// once the message has parsed whole (ProtoView::read). Where fields repeat,
// the last of a number and wire type wins, as ProtoView's look-ups answer.
// Payloads are kept as views into the document's bytes, which must outlive
// them. Stateless; any thread.
namespace Pro7Messages {

// Field numbers of the presentation document; everything not named is ignored.
namespace Presentation {
constexpr qint64 applicationInfo = 1, uuid = 2, name = 3, category = 6, notes = 7, arrangements = 11, cueGroups = 12,
                 cues = 13, ccli = 14;
}
namespace Identifier {
constexpr qint64 string = 1;
}
namespace CueGroup {
constexpr qint64 group = 1, cueIdentifiers = 2;
}
namespace Group {
constexpr qint64 uuid = 1, name = 2, color = 3;
}
namespace Cue {
constexpr qint64 uuid = 1, name = 2, actions = 10, isEnabled = 12;
}
namespace Action {
constexpr qint64 slide = 23;
}
namespace SlideAction {
constexpr qint64 presentation = 2;
}
namespace PresentationSlide {
constexpr qint64 baseSlide = 1, notes = 2;
}
namespace SlideNotes {
constexpr qint64 rtfData = 1;
}
namespace BaseSlide {
constexpr qint64 elements = 1, drawsBackgroundColor = 4, backgroundColor = 5, size = 6;
}
namespace SlideElement {
constexpr qint64 element = 1;
}
namespace GraphicElement {
constexpr qint64 uuid = 1, bounds = 3, opacity = 5, text = 13, hidden = 15;
}
namespace Rect {
constexpr qint64 origin = 1, size = 2;
}
namespace Point {
constexpr qint64 x = 1, y = 2;
}
namespace Size {
constexpr qint64 width = 1, height = 2;
}
namespace Text {
constexpr qint64 shadow = 4, rtfData = 5, verticalAlignment = 6, scaleBehavior = 7;
}
namespace Shadow {
constexpr qint64 angle = 2, offset = 3, radius = 4, color = 5, opacity = 6, enable = 7;
}
namespace Color {
constexpr qint64 red = 1, green = 2, blue = 3, alpha = 4;
}
namespace Arrangement {
constexpr qint64 uuid = 1, name = 2, groupIdentifiers = 3;
}
namespace CCLI {
constexpr qint64 author = 1, artistCredits = 2, songTitle = 3, publisher = 4, copyrightYear = 5, songNumber = 6,
                 display = 7;
}

// The size of a slide whose document gives none that is usable.
inline QSizeF defaultSlideSize()
{
    return QSizeF(1920, 1080);
}

// The payload of the last length-delimited field of that number; absent when
// there is none or the message does not parse.
std::optional<QByteArrayView> lastPayload(QByteArrayView bytes, qint64 number);

// UTF-8 as text; ASCII, which nearly every identifier and name is, takes the
// shorter way to the same string.
QString textOf(QByteArrayView utf8);
// None for an absent or empty payload.
std::optional<QString> nonEmptyString(std::optional<QByteArrayView> payload);

// The text bytes of an Identifier message; absent when it does not parse or its text is empty.
std::optional<QByteArrayView> identifierText(QByteArrayView identifier);
// The identifier of an Identifier message; absent when not usable.
std::optional<QString> usableIdentifier(std::optional<QByteArrayView> identifier);
// A fresh identifier only where the document gives none.
QString identifierOrFresh(std::optional<QByteArrayView> identifier);
// Identifiers match when their texts do, and bytes that are not UTF-8 can
// decode to the same text. ASCII, which real identifiers are, is its own key
// and is compared without making a string; other bytes are keyed by the UTF-8
// of their text, made in `made`.
QByteArrayView identifierKey(QByteArrayView text, QByteArray& made);

// The four channels of a Color message, the last of each number winning.
struct ColorChannels {
    float values[4] = {0, 0, 0, 0};

    void take(const ProtoView::Field& field);
    RVColor color() const { return RVColor{values[0], values[1], values[2], values[3]}; }
};

// Absent when the message does not parse.
std::optional<RVColor> colorOf(QByteArrayView bytes);
std::optional<RVRect3D> rectOf(QByteArrayView bytes);
// None when the shadow is off or its message does not parse.
std::optional<RVShadow> shadowOf(QByteArrayView bytes);

// The presentation slide of one action, when it carries one.
std::optional<ProtoView> actionPresentationSlide(QByteArrayView action);

// What a presentation slide gives its slide.
struct PresentationSlideParts {
    std::optional<QByteArrayView> baseSlide;
    // The notes message.
    std::optional<QByteArrayView> notes;
};
PresentationSlideParts partsOf(const ProtoView& presentationSlide);
// The slide's size as authored, when it is positive.
std::optional<QSizeF> authoredSize(const PresentationSlideParts& presentationSlide);

// What a cue gives its slide, read in one pass.
struct CueParts {
    // The Identifier message.
    std::optional<QByteArrayView> uuid;
    std::optional<QByteArrayView> name;
    std::optional<quint64> isEnabled;
    // The presentation slide of the first action that carries one.
    std::optional<PresentationSlideParts> presentation;
};
// Absent when the cue does not parse.
std::optional<CueParts> readCue(QByteArrayView bytes);

// Null for an element that is hidden or carries no readable text.
TextElementPtr readTextElement(QByteArrayView slideElement, Pro7TextReader& reader);
SlidePtr makeSlide(const CueParts& cue, QString uuid, Pro7TextReader& reader);
// A new slide object with new element objects and the same values.
SlidePtr copyOf(const Slide& slide);

} // namespace Pro7Messages
} // namespace vesperon

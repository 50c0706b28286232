#pragma once

#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Values/RVShadow.h>
#include <SongKit/Values/VerticalAlignment.h>

#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace vesperon {

// The one table of what new ProPresenter 6 elements are written with: the
// attributes of text boxes, pictures, videos and shapes, in the order they are
// written, and the position, shadow and stroke children every new element
// carries. Both writers of new elements take it from here: the document builder
// (new songs, as text) and slide editing (elements added to an open document,
// as a tree); where the two differ, the difference is a parameter here, so
// they cannot drift apart. Pure functions; any thread.
namespace Pro6ElementDefaults {

// Attributes as written: name and text, in order.
using Attributes = std::vector<std::pair<const char*, QString>>;

// Who writes the element. They differ only in how the stroke width is marked
// ("double" by the document builder, "float" by slide editing) and in slide
// editing keying its elements ("rvXMLIvarName" "element").
enum class Writer { documentBuilder, slideEditing };

// Where a picture or video element carries its "format" attribute: the
// builder writes none, a picture added by hand has it before "fromTemplate",
// a background after "imageOffset".
enum class FormatPlace { none, beforeFromTemplate, afterImageOffset };

// One child element of a new element: its name, attributes and text, or its
// own children.
struct Child {
    const char* name = nullptr;
    Attributes attributes;
    QString text;
    QList<Child> children;
};

// The attributes of a new lyric text box.
Attributes textElement(bool drawsShadow, VerticalAlignment verticalAlignment);

// The attributes of a new picture or video element (the ten further attributes
// of a background video are the caller's). `format` is written only at a place
// other than none; slide editing is the writer for any such place.
Attributes mediaElement(const QString& displayName, const QString& scaleBehavior, const QString& source,
                        FormatPlace formatPlace = FormatPlace::none, const QString& format = {});

// The attributes of a new shape filled with `fill` (shapes are added only by
// slide editing).
Attributes shapeElement(const RVColor& fill);

// The shadow text box children carry: radius 30, opaque black, 3 right and 3 down.
RVShadow textShadow();
// The shadow every other new element carries: none visible.
RVShadow plainShadow();

// The position, shadow and stroke children, in that order.
QList<Child> standardChildren(Writer writer, const RVRect3D& position, const RVShadow& shadow);

} // namespace Pro6ElementDefaults
} // namespace vesperon

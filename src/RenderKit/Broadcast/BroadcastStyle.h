#pragma once

#include <RenderKit/Captions/CaptionLayout.h>

#include <Platform/Core/EnumTable.h>

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QPainter;

namespace vesperon {

class JsonValue;

// How the caption-only picture looks: the key colour the receiving side keys
// out, and where and how large the words sit. The live controller keeps one
// for NDI, the output window controller one per broadcast display. Plain
// value; any thread.
struct BroadcastStyle {
    enum class Key { green, black, transparent };
    using Position = CaptionLayout::Position;
    using Size = CaptionLayout::Size;

    Key key = Key::green;
    Position position = Position::bottom;
    Size size = Size::medium;

    bool operator==(const BroadcastStyle&) const = default;

    // {"key":…,"position":…,"size":…} with the case names.
    QByteArray toJson() const;
    // Every key must be there with a case name; anything else fails the whole style.
    static std::optional<BroadcastStyle> fromJson(const JsonValue& value);
    static std::optional<BroadcastStyle> fromJson(const QByteArray& bytes);

    // The fill behind the words: pure sRGB green for green, black otherwise
    // (a view never shows a transparent background).
    static QColor keyColor(Key key);

    // The whole picture of a canvas: the key colour (nothing at all for
    // transparent, so the canvas keeps its alpha), then the words.
    static void draw(QPainter& painter, double width, double height, const QString& text, Position position, Size size,
                     Key key);
};

namespace BroadcastStyles {
inline constexpr auto keyTable = makeEnumTable<BroadcastStyle::Key>({
    {BroadcastStyle::Key::green, "green", "초록 (크로마키)"},
    {BroadcastStyle::Key::black, "black", "검정 (루마키)"},
    {BroadcastStyle::Key::transparent, "transparent", "투명 (NDI)"},
});
inline constexpr auto positionTable = makeEnumTable<BroadcastStyle::Position>({
    {BroadcastStyle::Position::bottom, "bottom", "하단"},
    {BroadcastStyle::Position::center, "center", "가운데"},
});
inline constexpr auto sizeTable = makeEnumTable<BroadcastStyle::Size>({
    {BroadcastStyle::Size::small, "small", "작게"},
    {BroadcastStyle::Size::medium, "medium", "보통"},
    {BroadcastStyle::Size::large, "large", "크게"},
});

const QList<BroadcastStyle::Key>& allKeys();
// The keys offered for a display or window: transparent only makes sense for NDI.
const QList<BroadcastStyle::Key>& keyedCases();
const QList<BroadcastStyle::Position>& allPositions();
const QList<BroadcastStyle::Size>& allSizes();

QString label(BroadcastStyle::Key key);
QString label(BroadcastStyle::Position position);
QString label(BroadcastStyle::Size size);
} // namespace BroadcastStyles

} // namespace vesperon

/*
 * Converts a broadcast style to and from JSON, supplies the case lists and the Korean labels, and
 * paints the caption picture. The toString overloads are the single source of the JSON words:
 * toJson writes them, and reading compares them with the raw word for each listed case. A case
 * left out of its list could therefore be written but not read back. Reading goes from bytes to
 * JsonValue to style and gives nothing on bad syntax or a bad member, while draw works from
 * separate parts rather than a style.
 */
#include "BroadcastStyle.h"

#include <Platform/JsonValue.h>
#include <Platform/JsonWriter.h>

#include <QPainter>

namespace vesperon {

namespace BroadcastStyles {

const QList<BroadcastStyle::Key>& allKeys()
{
    // This is also the set that keyFromString searches, so a new key has to be added here before
    // it can be read.
    static const QList<BroadcastStyle::Key> cases{BroadcastStyle::Key::green, BroadcastStyle::Key::black,
                                                  BroadcastStyle::Key::transparent};
    return cases;
}

const QList<BroadcastStyle::Key>& keyedCases()
{
    // Leaving transparent out here does not affect reading: keyFromString searches allKeys, so a
    // transparent key in JSON is still accepted.
    static const QList<BroadcastStyle::Key> cases{BroadcastStyle::Key::green, BroadcastStyle::Key::black};
    return cases;
}

const QList<BroadcastStyle::Position>& allPositions()
{
    static const QList<BroadcastStyle::Position> cases{BroadcastStyle::Position::bottom,
                                                       BroadcastStyle::Position::center};
    return cases;
}

const QList<BroadcastStyle::Size>& allSizes()
{
    static const QList<BroadcastStyle::Size> cases{BroadcastStyle::Size::small, BroadcastStyle::Size::medium,
                                                   BroadcastStyle::Size::large};
    return cases;
}

QString toString(BroadcastStyle::Key key)
{
    // These words are the JSON form, so renaming one makes styles written with the old word
    // unreadable.
    switch (key) {
    case BroadcastStyle::Key::green:
        return QStringLiteral("green");
    case BroadcastStyle::Key::black:
        return QStringLiteral("black");
    case BroadcastStyle::Key::transparent:
        return QStringLiteral("transparent");
    }
    // Reached only by a value outside the enum; having no default label lets a compiler warn when
    // a new key is not handled.
    return {};
}

QString toString(BroadcastStyle::Position position)
{
    // Everything but center is written as bottom, so a third position would need its own branch
    // here or it would read back as bottom.
    return position == BroadcastStyle::Position::center ? QStringLiteral("center") : QStringLiteral("bottom");
}

QString toString(BroadcastStyle::Size size)
{
    switch (size) {
    case BroadcastStyle::Size::small:
        return QStringLiteral("small");
    case BroadcastStyle::Size::medium:
        return QStringLiteral("medium");
    case BroadcastStyle::Size::large:
        return QStringLiteral("large");
    }
    return {};
}

// Linear search in which the type of Case selects the toString overload. The comparison is exact
// and case-sensitive: "green" finds a key, "Green" finds nothing.
template <typename Case>
static std::optional<Case> caseNamed(const QList<Case>& cases, const QString& raw)
{
    for (Case c : cases)
        if (toString(c) == raw)
            return c;
    return std::nullopt;
}

std::optional<BroadcastStyle::Key> keyFromString(const QString& raw)
{
    return caseNamed(allKeys(), raw);
}

std::optional<BroadcastStyle::Position> positionFromString(const QString& raw)
{
    return caseNamed(allPositions(), raw);
}

std::optional<BroadcastStyle::Size> sizeFromString(const QString& raw)
{
    return caseNamed(allSizes(), raw);
}

QString label(BroadcastStyle::Key key)
{
    // Display text only: reading a style compares the toString words, so a label can change
    // without affecting stored JSON.
    switch (key) {
    case BroadcastStyle::Key::green:
        return QStringLiteral("초록 (크로마키)");
    case BroadcastStyle::Key::black:
        return QStringLiteral("검정 (루마키)");
    case BroadcastStyle::Key::transparent:
        return QStringLiteral("투명 (NDI)");
    }
    return {};
}

QString label(BroadcastStyle::Position position)
{
    return position == BroadcastStyle::Position::center ? QStringLiteral("가운데") : QStringLiteral("하단");
}

QString label(BroadcastStyle::Size size)
{
    switch (size) {
    case BroadcastStyle::Size::small:
        return QStringLiteral("작게");
    case BroadcastStyle::Size::medium:
        return QStringLiteral("보통");
    case BroadcastStyle::Size::large:
        return QStringLiteral("크게");
    }
    return {};
}

} // namespace BroadcastStyles

QByteArray BroadcastStyle::toJson() const
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("key");
    writer.value(BroadcastStyles::toString(key));
    writer.key("position");
    writer.value(BroadcastStyles::toString(position));
    writer.key("size");
    writer.value(BroadcastStyles::toString(size));
    writer.endObject();
    return writer.take();
}

std::optional<BroadcastStyle> BroadcastStyle::fromJson(const JsonValue& value)
{
    // Members are looked up by name below, so an array, a number or a bare string is turned away
    // first.
    if (value.type() != JsonValue::Type::object)
        return std::nullopt;
    const auto text = [&](std::string_view name) -> std::optional<QString> {
        const JsonValue* member = value.find(name);
        if (!member || member->type() != JsonValue::Type::string)
            return std::nullopt;
        return member->string();
    };
    // A missing or non-string member becomes an empty string, which equals none of the toString
    // words, so the single test below covers absent, mistyped and unknown values alike.
    const auto raw = [&](std::string_view name) { return text(name).value_or(QString()); };
    const auto key = BroadcastStyles::keyFromString(raw("key"));
    const auto position = BroadcastStyles::positionFromString(raw("position"));
    const auto size = BroadcastStyles::sizeFromString(raw("size"));
    if (!key || !position || !size)
        return std::nullopt;
    // The braces fill the fields in declaration order, so reordering the struct means reordering
    // this line.
    return BroadcastStyle{*key, *position, *size};
}

std::optional<BroadcastStyle> BroadcastStyle::fromJson(const QByteArray& bytes)
{
    // The parser reports bad syntax by throwing; catching just that type gives callers the same
    // empty result as a bad member, while other exceptions pass through.
    try {
        return fromJson(JsonValue::parse(bytes));
    } catch (const JsonValue::SyntaxError&) {
        return std::nullopt;
    }
}

QColor BroadcastStyle::keyColor(Key key)
{
    // Transparent also answers black here, though draw does not ask for it because it skips the
    // fill for that key.
    return key == Key::green ? QColor::fromRgbF(0, 1, 0, 1) : QColor(Qt::black);
}

void BroadcastStyle::draw(QPainter& painter, double width, double height, const QString& text, Position position,
                          Size size, Key key)
{
    if (key != Key::transparent)
        painter.fillRect(QRectF(0, 0, width, height), keyColor(key));
    const auto layout = CaptionLayout::make(text, position, size, width, height);
    // The layout measures y from the bottom and the painter from the top, so the rectangle is
    // flipped first. Blank text has no layout and leaves just the fill.
    if (layout)
        layout->drawText(painter, layout->rectFromTop(height));
}

} // namespace vesperon

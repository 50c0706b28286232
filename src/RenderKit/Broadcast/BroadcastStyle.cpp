/*
 * Turns a broadcast style into JSON and back, lists and labels its cases, and paints the finished
 * caption picture. The words written by toJson and those accepted by fromJson come from the same
 * enum tables in the header, so both directions stay in step. Reading goes from bytes to JsonValue
 * to style, and bad syntax or a bad member yields nothing. Drawing needs no style object: the
 * caller passes the parts, and CaptionLayout sets the text.
 */
#include "BroadcastStyle.h"

#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>

#include <QPainter>

namespace vesperon {

namespace BroadcastStyles {

const QList<BroadcastStyle::Key>& allKeys()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ guards this initialization against concurrent first calls.
    static const QList<BroadcastStyle::Key> cases = keyTable.values();
    return cases;
}

const QList<BroadcastStyle::Key>& keyedCases()
{
    static const QList<BroadcastStyle::Key> cases{BroadcastStyle::Key::green, BroadcastStyle::Key::black};
    return cases;
}

const QList<BroadcastStyle::Position>& allPositions()
{
    static const QList<BroadcastStyle::Position> cases = positionTable.values();
    return cases;
}

const QList<BroadcastStyle::Size>& allSizes()
{
    static const QList<BroadcastStyle::Size> cases = sizeTable.values();
    return cases;
}

QString label(BroadcastStyle::Key key)
{
    return keyTable.label(key);
}

QString label(BroadcastStyle::Position position)
{
    return positionTable.label(position);
}

QString label(BroadcastStyle::Size size)
{
    return sizeTable.label(size);
}

} // namespace BroadcastStyles

QByteArray BroadcastStyle::toJson() const
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("key");
    writer.value(BroadcastStyles::keyTable.word(key));
    writer.key("position");
    writer.value(BroadcastStyles::positionTable.word(position));
    writer.key("size");
    writer.value(BroadcastStyles::sizeTable.word(size));
    writer.endObject();
    return writer.take();
}

std::optional<BroadcastStyle> BroadcastStyle::fromJson(const JsonValue& value)
{
    if (value.type() != JsonValue::Type::object)
        return std::nullopt;
    const auto text = [&](std::string_view name) -> std::optional<QString> {
        const JsonValue* member = value.find(name);
        if (!member || member->type() != JsonValue::Type::string)
            return std::nullopt;
        return member->string();
    };
    // A missing or non-string member is looked up as an empty word, so each of the three goes
    // through the same table check.
    const auto raw = [&](std::string_view name) { return text(name).value_or(QString()); };
    const auto key = BroadcastStyles::keyTable.fromWord(raw("key"));
    const auto position = BroadcastStyles::positionTable.fromWord(raw("position"));
    const auto size = BroadcastStyles::sizeTable.fromWord(raw("size"));
    // One failed lookup rejects the whole style instead of mixing read values with the defaults of
    // the struct.
    if (!key || !position || !size)
        return std::nullopt;
    return BroadcastStyle{*key, *position, *size};
}

std::optional<BroadcastStyle> BroadcastStyle::fromJson(const QByteArray& bytes)
{
    try {
        return fromJson(JsonValue::parse(bytes));
    } catch (const JsonValue::SyntaxError&) {
        return std::nullopt;
    }
}

QColor BroadcastStyle::keyColor(Key key)
{
    return key == Key::green ? QColor::fromRgbF(0, 1, 0, 1) : QColor(Qt::black);
}

void BroadcastStyle::draw(QPainter& painter, double width, double height, const QString& text, Position position,
                          Size size, Key key)
{
    // Transparent leaves the canvas pixels as they are, so a caller that wants clear alpha must
    // clear the canvas beforehand.
    if (key != Key::transparent)
        painter.fillRect(QRectF(0, 0, width, height), keyColor(key));
    // Blank text gives no layout, which leaves only the key colour on the canvas.
    const auto layout = CaptionLayout::make(text, position, size, width, height);
    if (layout)
        layout->drawText(painter, layout->rectFromTop(height));
}

} // namespace vesperon

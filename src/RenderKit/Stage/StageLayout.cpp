/*
 * Arranges stage widgets on a grid: builds the preset layouts, edits frames and converts layouts
 * to and from JSON. add() and tidy() share one placement search, placeAmong(), which takes the
 * list by reference because it may cut a widget already placed to make room for another. A widget
 * keeps its kind as a word, and one table turns words into kinds and supplies their labels. Frames
 * read from JSON are not fitted to the grid, so the frame code has to cope with sizes and
 * positions outside it.
 */
#include "StageLayout.h"

#include <Platform/Core/EnumTable.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Storage/StoredField.h>

#include <algorithm>
#include <limits>

namespace vesperon {

namespace {

// One row per kind: the value, the word stored in JSON and the Korean label. The words belong to
// the file format; with one changed, widgets stored under the old word would read as unsupported.
constexpr auto kKinds = makeEnumTable<StageLayout::Kind>({
    {StageLayout::Kind::currentLyric, "currentLyric", "현재"},
    {StageLayout::Kind::nextLyric, "nextLyric", "다음"},
    {StageLayout::Kind::clock, "clock", "시계"},
    {StageLayout::Kind::countdown, "countdown", "카운트다운"},
    {StageLayout::Kind::notes, "notes", "슬라이드 노트"},
    {StageLayout::Kind::message, "message", "공지"},
    {StageLayout::Kind::unsupported, "unsupported", "알 수 없음"},
});

constexpr qint64 kColumns = StageLayout::columns;
constexpr qint64 kRows = StageLayout::rows;

// Every computed frame lies inside the grid, so its numbers fit an int.
StageLayout::GridFrame frameOf(qint64 column, qint64 row, qint64 width, qint64 height)
{
    return {int(column), int(row), int(width), int(height)};
}

// Each call draws a new id, so two layouts built from the same preset share no widget ids.
StageLayout::Widget widget(StageLayout::Kind kind, int column, int row, int width, int height)
{
    return StageLayout::Widget(QUuid::createUuid(), kind, {column, row, width, height});
}

StageLayout layout(const QString& name, QList<StageLayout::Widget> widgets)
{
    return {QUuid::createUuid(), name, std::move(widgets)};
}

// Only the standard form, 8-4-4-4-12 hexadecimal digits; QUuid alone would
// also take braces and other spellings.
std::optional<QUuid> strictUuid(const QString& text)
{
    // With the length settled first, the loop sees exactly positions 0 to 35, and the dashes are
    // due at 8, 13, 18 and 23.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        // A dash position takes nothing but a dash and the other positions nothing but a hex
        // digit, so a misplaced dash is refused as well.
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QUuid readUuid(const JsonReader& in, std::string_view key)
{
    const QString text = in.string(key);
    const std::optional<QUuid> id = strictUuid(text);
    if (!id)
        JsonReader::fail(in.pathOf(key), QStringLiteral("UUID 형식이 아닙니다"));
    // fail() leaves by throwing, so an id is present here.
    return *id;
}

int readInt(const JsonReader& in, std::string_view key)
{
    const qint64 value = in.integer(key);
    // Checked in 64 bits before the cast, which would otherwise turn a larger number into a
    // different one. The grid is not checked here: a column of 40 is read as 40.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        JsonReader::fail(in.pathOf(key), QStringLiteral("정수 범위를 벗어났습니다"));
    return int(value);
}

QString uuidText(const QUuid& id)
{
    // The same 36-character form that strictUuid() demands when the layout is read back.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The frame's members, ascending by key as the writer wants them.
using FrameField = StoredField<StageLayout::GridFrame, int>;
// read() and write() both walk this table, so a member added here is at once written out and
// required on reading.
constexpr FrameField kFrameFields[] = {
    {"column", &StageLayout::GridFrame::column},
    {"height", &StageLayout::GridFrame::height},
    {"row", &StageLayout::GridFrame::row},
    {"width", &StageLayout::GridFrame::width},
};

// Half of a size for tidy's smaller candidates: rounded down, but 1 below 4.
qint64 half(qint64 n)
{
    // Never answers 0, so a candidate keeps at least one cell: 8 gives 4, 5 gives 2, and 3, 1 and
    // 0 give 1.
    return n < 4 ? 1 : n / 2;
}

// Where a widget wanting `wanted` goes among `placed`: where it is when that is free; else the first free spot of its
// own size, half its height, half its width, then both halves, row by row; else the largest placed widget (the earliest
// among equals) gives up its lower half, or its right half when one row high, and the widget takes that. Only when even
// that is impossible (every widget a single cell) is `wanted` answered as it was, overlapping.
StageLayout::GridFrame placeAmong(QList<StageLayout::Widget>& placed, const StageLayout::GridFrame& wanted)
{
    const auto isFree = [&placed](const StageLayout::GridFrame& frame) {
        return std::none_of(placed.begin(), placed.end(),
                            [&](const StageLayout::Widget& w) { return w.frame.overlaps(frame); });
    };
    if (isFree(wanted))
        return wanted;
    const qint64 width = wanted.width;
    const qint64 height = wanted.height;
    // For a wanted frame of 6 × 4 the sizes tried are 6 × 4, 6 × 2, 3 × 4 and 3 × 2. The full size
    // is searched over the whole grid before any smaller one.
    const std::pair<qint64, qint64> sizes[] = {
        {width, height}, {width, half(height)}, {half(width), height}, {half(width), half(height)}};
    for (const auto& [candidateWidth, candidateHeight] : sizes) {
        // A stored frame may be larger than the grid or have a size of zero or less. Clamped, each
        // candidate fits the grid and both loops below run at least once.
        const qint64 cw = std::clamp<qint64>(candidateWidth, 1, kColumns);
        const qint64 ch = std::clamp<qint64>(candidateHeight, 1, kRows);
        // The bounds keep the candidate inside the grid: for 6 × 2, both r and c run from 0 to 6.
        for (qint64 r = 0; r <= kRows - ch; ++r) {
            for (qint64 c = 0; c <= kColumns - cw; ++c) {
                const StageLayout::GridFrame candidate = frameOf(c, r, cw, ch);
                if (isFree(candidate))
                    return candidate;
            }
        }
    }
    auto largest = placed.begin();
    for (auto it = placed.begin(); it != placed.end(); ++it) {
        if (it->frame.area() > largest->frame.area())
            largest = it;
    }
    if (largest == placed.end())
        return wanted;
    // A reference into placed: assigning to big below shrinks the widget in the caller's list,
    // which is what makes the returned half free.
    StageLayout::GridFrame& big = largest->frame;
    // A stored width can be zero or negative; both halves are given at least one column.
    const qint64 bigWidth = std::max(big.width, 1);
    if (big.height >= 2) {
        // With an odd height the newcomer gets the larger part: a widget on rows 0 to 4 keeps rows
        // 0 and 1, and rows 2 to 4 are given away.
        const qint64 upper = qint64(big.height) / 2;
        const qint64 lower = std::max<qint64>(big.height - upper, 1);
        const StageLayout::GridFrame given = frameOf(big.column, qint64(big.row) + upper, bigWidth, lower);
        big = frameOf(big.column, big.row, bigWidth, upper);
        return given;
    }
    if (big.width >= 2) {
        // Reached only for a widget at most one row high. One at column 2 with width 7 keeps
        // columns 2 to 4 and gives away columns 5 to 8.
        const qint64 left = qint64(big.width) / 2;
        const qint64 right = std::max<qint64>(big.width - left, 1);
        const StageLayout::GridFrame given = frameOf(qint64(big.column) + left, big.row, right, 1);
        big = frameOf(big.column, big.row, left, 1);
        return given;
    }
    return wanted;
}

} // namespace

// MARK: frames

StageLayout::GridFrame StageLayout::GridFrame::clamped() const
{
    // The size comes first because the furthest allowed position depends on it. A frame whose size
    // fits is moved, not cut: column 10, row 7, size 6 × 4 becomes column 6, row 4, still 6 × 4.
    const qint64 w = std::clamp<qint64>(width, 1, kColumns);
    const qint64 h = std::clamp<qint64>(height, 1, kRows);
    const qint64 c = std::min<qint64>(std::max<qint64>(column, 0), kColumns - w);
    const qint64 r = std::min<qint64>(std::max<qint64>(row, 0), kRows - h);
    return frameOf(c, r, w, h);
}

bool StageLayout::GridFrame::overlaps(const GridFrame& other) const
{
    // Each side must start before the other ends, on both axes. Columns 0 to 5 and a frame
    // starting at column 6 fail on 6 < 6, so neighbours do not overlap. One 64-bit operand widens
    // each sum, so a stored column near the int limit does not wrap.
    return qint64(column) < qint64(other.column) + other.width && qint64(other.column) < qint64(column) + width &&
           qint64(row) < qint64(other.row) + other.height && qint64(other.row) < qint64(row) + height;
}

QRectF StageLayout::GridFrame::rect(const QRectF& bounds) const
{
    // Bounds of 1920 × 1080 at the origin give cells of 160 × 135, so column 6, row 4, size 6 × 4
    // becomes a rectangle at 960, 540 measuring 960 × 540.
    const double cellWidth = bounds.width() / kColumns;
    const double cellHeight = bounds.height() / kRows;
    return QRectF(bounds.x() + cellWidth * column, bounds.y() + cellHeight * row, cellWidth * width,
                  cellHeight * height);
}

// MARK: widgets

StageLayout::Widget::Widget(const QUuid& id, Kind kind, const GridFrame& frame)
    : id(id), frame(frame), storedKind(StageLayoutKinds::toString(kind))
{
}

StageLayout::Kind StageLayout::Widget::kind() const
{
    // Derived from the stored word on each call, so there is no second copy to keep in step. An
    // unknown word answers unsupported here while the word itself stays for write().
    return StageLayoutKinds::fromString(storedKind).value_or(Kind::unsupported);
}

// MARK: presets

QList<StageLayout> StageLayout::presets()
{
    // The frames of each preset fill the grid exactly, without overlap. For the leader layout that
    // is 12 × 5, 8 × 3 and 4 × 3 cells: 60 + 24 + 12 = 96.
    return {leader(), preacher(), deck(), simple(), videoMonitor()};
}

StageLayout StageLayout::leader()
{
    return layout(QStringLiteral("인도자"), {widget(Kind::currentLyric, 0, 0, 12, 5),
                                             widget(Kind::nextLyric, 0, 5, 8, 3), widget(Kind::clock, 8, 5, 4, 3)});
}

StageLayout StageLayout::preacher()
{
    return layout(QStringLiteral("설교자"), {widget(Kind::notes, 0, 0, 8, 5), widget(Kind::currentLyric, 0, 5, 8, 3),
                                             widget(Kind::countdown, 8, 0, 4, 4), widget(Kind::clock, 8, 4, 4, 2),
                                             widget(Kind::message, 8, 6, 4, 2)});
}

StageLayout StageLayout::deck()
{
    return layout(QStringLiteral("덱"), {widget(Kind::currentLyric, 0, 0, 9, 6), widget(Kind::notes, 0, 6, 9, 2),
                                         widget(Kind::nextLyric, 9, 0, 3, 2), widget(Kind::clock, 9, 2, 3, 2),
                                         widget(Kind::countdown, 9, 4, 3, 2), widget(Kind::message, 9, 6, 3, 2)});
}

StageLayout StageLayout::simple()
{
    return layout(QStringLiteral("단순"), {widget(Kind::currentLyric, 0, 0, 12, 8)});
}

StageLayout StageLayout::videoMonitor()
{
    return layout(QStringLiteral("영상 모니터"),
                  {widget(Kind::currentLyric, 0, 0, 8, 8), widget(Kind::countdown, 8, 0, 4, 4),
                   widget(Kind::clock, 8, 4, 4, 2), widget(Kind::message, 8, 6, 4, 2)});
}

// MARK: editing

void StageLayout::setFrame(const GridFrame& frame, const QUuid& widgetID)
{
    for (Widget& w : widgets) {
        if (w.id == widgetID) {
            // The other widgets are not consulted, so a move can create an overlap; overlapping()
            // reports it and tidy() resolves it.
            w.frame = frame.clamped();
            return;
        }
    }
}

void StageLayout::add(Kind kind)
{
    // With every quadrant taken, freeSpace() answers the top-left one, which is
    // not free, so the new widget is placed as tidy() would place it there.
    const GridFrame frame = placeAmong(widgets, freeSpace());
    // Appended only now, since placeAmong() searches widgets and may shrink one of them; the new
    // widget must not be among those it has to avoid.
    widgets.append(Widget(QUuid::createUuid(), kind, frame));
}

StageLayout::GridFrame StageLayout::freeSpace() const
{
    // In reading order. A widget covering a single cell of a quadrant takes all of it, and free
    // spots that straddle quadrants are not looked for here; placeAmong() finds those for add().
    static constexpr GridFrame quadrants[] = {{0, 0, 6, 4}, {6, 0, 6, 4}, {0, 4, 6, 4}, {6, 4, 6, 4}};
    for (const GridFrame& quadrant : quadrants) {
        const bool taken =
            std::any_of(widgets.begin(), widgets.end(), [&](const Widget& w) { return w.frame.overlaps(quadrant); });
        if (!taken)
            return quadrant;
    }
    return quadrants[0];
}

void StageLayout::remove(const QUuid& widgetID)
{
    widgets.removeIf([&](const Widget& w) { return w.id == widgetID; });
}

QSet<QUuid> StageLayout::overlapping() const
{
    QSet<QUuid> ids;
    // Each pair is compared once and both ids go into the set, so a widget caught in several
    // overlaps is still listed once.
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        for (qsizetype j = i + 1; j < widgets.size(); ++j) {
            if (widgets[i].frame.overlaps(widgets[j].frame)) {
                ids.insert(widgets[i].id);
                ids.insert(widgets[j].id);
            }
        }
    }
    return ids;
}

// Places the widgets in list order, each against those before it, so earlier widgets have
// priority. A widget that meets no earlier one keeps its stored frame, even outside the grid,
// unless a later one has to split it.
void StageLayout::tidy()
{
    QList<Widget> placed;
    for (Widget w : widgets) {
        w.frame = placeAmong(placed, w.frame);
        placed.append(w);
    }
    // Taken from placed, not patched into widgets, because placeAmong() may have shrunk entries
    // placed in earlier rounds.
    widgets = placed;
}

// MARK: JSON

StageLayout StageLayout::read(const JsonReader& in)
{
    StageLayout result;
    result.id = readUuid(in, "id");
    result.name = in.string("name");
    const JsonValue::Array& items = in.array("widgets");
    result.widgets.reserve(qsizetype(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const JsonReader item = in.objectAt("widgets", i);
        Widget w;
        w.id = readUuid(item, "id");
        const JsonReader frame = item.object("frame");
        for (const FrameField& field : kFrameFields)
            w.frame.*field.member = readInt(frame, field.key);
        // Not checked against the known words, so a layout with an unknown kind still loads and is
        // written back unchanged.
        w.storedKind = item.string("kind");
        result.widgets.append(w);
    }
    return result;
}

void StageLayout::write(JsonWriter& out) const
{
    // The project's writer keeps keys in ascending order; readers take any order.
    out.beginObject();
    out.key("id");
    out.value(uuidText(id));
    out.key("name");
    out.value(name);
    out.key("widgets");
    out.beginArray();
    for (const Widget& w : widgets) {
        out.beginObject();
        // The ascending order holds inside each widget too: frame, id, kind.
        out.key("frame");
        out.beginObject();
        for (const FrameField& field : kFrameFields) {
            out.key(field.key);
            out.value(w.frame.*field.member);
        }
        out.endObject();
        out.key("id");
        out.value(uuidText(w.id));
        out.key("kind");
        out.value(w.storedKind);
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

// MARK: kinds

namespace StageLayoutKinds {

QString toString(StageLayout::Kind kind)
{
    return kKinds.word(kind);
}

std::optional<StageLayout::Kind> fromString(const QString& raw)
{
    if (const std::optional<StageLayout::Kind> kind = kKinds.fromWord(raw))
        return kind;
    // Layouts from before the lyric widgets had their name.
    if (raw == QLatin1String("slidePreview"))
        return StageLayout::Kind::currentLyric;
    return std::nullopt;
}

QString label(StageLayout::Kind kind)
{
    return kKinds.label(kind);
}

QColor textColour(StageLayout::Kind kind)
{
    switch (kind) {
    case StageLayout::Kind::nextLyric:
        return QColor::fromRgbF(1.0f, 0.8f, 0.3f);
    case StageLayout::Kind::notes:
        return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.85f);
    case StageLayout::Kind::message:
        return QColor::fromRgbF(1.0f, 0.62f, 0.2f);
    // Kinds without a colour of their own, unsupported among them, are white, and so is a kind
    // added later until it gets a case here.
    default:
        return Qt::white;
    }
}

QList<StageLayout::Kind> allCases()
{
    return kKinds.values();
}

QList<StageLayout::Kind> choosable()
{
    QList<StageLayout::Kind> kinds = allCases();
    // Filtered from the table rather than listed, so a kind added to the table can be chosen
    // without a change here.
    kinds.removeAll(StageLayout::Kind::unsupported);
    return kinds;
}

} // namespace StageLayoutKinds

} // namespace vesperon

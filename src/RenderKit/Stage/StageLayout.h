#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesperon {

class JsonReader;
class JsonWriter;

// What the stage monitor shows: named widgets on a grid of 12 columns by 8
// rows, each showing one kind of information. Later widgets are drawn over
// earlier ones. The stored kind of a widget is kept as it was read, so a kind
// this program does not know (or the old "slidePreview") is written back
// unchanged. Frames made by the editing operations lie inside the grid; a
// frame read from a file is kept as it is, and every computation on frames is
// done in 64 bits so that extreme stored numbers cannot overflow.
// Plain value; any thread.
struct StageLayout {
    static constexpr int columns = 12;
    static constexpr int rows = 8;

    enum class Kind { currentLyric, nextLyric, clock, countdown, notes, message, unsupported };

    // The cells a widget covers: columns column … column + width − 1, rows row … row + height − 1.
    struct GridFrame {
        int column = 0;
        int row = 0;
        int width = 1;
        int height = 1;

        bool operator==(const GridFrame&) const = default;
        // Moved and cut to fit the grid: width 1…12, height 1…8, inside the grid.
        GridFrame clamped() const;
        // Whether the two frames share a cell (touching edges do not).
        bool overlaps(const GridFrame& other) const;
        // The frame's rectangle in `bounds` (a twelfth by an eighth of it per cell), without gaps.
        QRectF rect(const QRectF& bounds) const;
        qint64 area() const { return qint64(width) * qint64(height); }
    };

    struct Widget {
        QUuid id;
        GridFrame frame;
        // The kind's word exactly as stored.
        QString storedKind;

        Widget() = default;
        Widget(const QUuid& id, Kind kind, const GridFrame& frame);
        bool operator==(const Widget&) const = default;
        Kind kind() const;
    };

    QUuid id;
    QString name;
    QList<Widget> widgets;

    bool operator==(const StageLayout&) const = default;

    // The five built-in layouts, in their order, with fresh ids on every call.
    static QList<StageLayout> presets();
    // "인도자", also the layout used wherever none is at hand.
    static StageLayout leader();
    static StageLayout preacher();
    static StageLayout deck();
    static StageLayout simple();
    static StageLayout videoMonitor();

    // Stores the clamped frame on the first widget with that id; nothing without one.
    void setFrame(const GridFrame& frame, const QUuid& widgetID);
    // Appends a widget of that kind with a fresh id: 6 × 4 in the quadrant
    // freeSpace() finds; with none free, where tidy() would put a 6 × 4 widget
    // overlapping the top-left one (which may split the largest widget). It
    // overlaps another only where tidy could not avoid that either.
    void add(Kind kind);
    // The first quadrant (6 × 4) that overlaps no widget, else the top-left one.
    GridFrame freeSpace() const;
    // Removes every widget with that id; the others keep their order.
    void remove(const QUuid& widgetID);
    // The ids of the widgets that share a cell with another widget.
    QSet<QUuid> overlapping() const;
    // Moves, shrinks or splits later widgets until none overlap an earlier one
    // (a grid of single cells can leave one overlapping).
    void tidy();

    // One layout of "stage-layouts.json". Every key is required; a missing
    // key, a wrong type or a malformed id throws JsonReader::Failure.
    static StageLayout read(const JsonReader& in);
    void write(JsonWriter& out) const;
};

// The stored words of the kinds, their Korean titles and their colours on the stage.
namespace StageLayoutKinds {
QString toString(StageLayout::Kind kind);
// Exactly one of the seven words, else the legacy "slidePreview"; none otherwise.
std::optional<StageLayout::Kind> fromString(const QString& raw);
QString label(StageLayout::Kind kind);
QColor textColour(StageLayout::Kind kind);
// Every kind but unsupported, in order: what a widget can be added as.
QList<StageLayout::Kind> choosable();
QList<StageLayout::Kind> allCases();
} // namespace StageLayoutKinds

} // namespace vesperon

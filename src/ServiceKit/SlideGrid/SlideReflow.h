#pragma once

#include "GridReflowLayout.h"
#include "SlideFrameStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSizeF>

#include <optional>
#include <utility>

namespace vesperon {

// The engine of drag reflow: freezes the cell layout when a slide drag starts,
// turns pointer movements into offsets of the other cells (a flat list of
// equal slots, or group blocks through GridReflowLayout), and after the drop
// hands the cells their landing offsets and the landed set, whose highlight it
// clears 1.2 s later. Views draw each cell at its place plus its offset, skip
// `hidden` and mark `landed`. Every observable field signals only on a real
// change, so a pointer moving within one insertion point redraws nothing.
// Main thread only.
class SlideReflow : public QObject {
    Q_OBJECT

public:
    using Offsets = QHash<int, QSizeF>;

    struct Laid {
        QList<GridReflowLayout::Group> groups;
        GridReflowLayout::Metrics metrics;
        GridReflowLayout::Placed placed;
        // grid point = local point + origin
        QPointF origin;
    };

    struct Plan {
        QList<GridReflowLayout::Group> groups;
        GridReflowLayout::Metrics metrics;
        // A slide whose frame on screen is known, and that frame in grid coordinates.
        int anchorIndex = 0;
        QRectF anchorFrame;
    };

    explicit SlideReflow(QObject* parent = nullptr);

    const Offsets& offsets() const { return m_offsets; }
    void setOffsets(const Offsets& offsets);
    const QSet<int>& hidden() const { return m_hidden; }
    void setHidden(const QSet<int>& hidden);
    const QSet<int>& landed() const { return m_landed; }
    void setLanded(const QSet<int>& landed);
    const QHash<QString, double>& headerOffsets() const { return m_headerOffsets; }
    const QSet<QString>& vanishing() const { return m_vanishing; }
    const QHash<QString, QRectF>& blocks() const { return m_blocks; }
    double tailOffset() const { return m_tailOffset; }

    const std::optional<SlideFrameStore>& frozen() const { return m_frozen; }
    std::optional<int> song() const { return m_song; }
    const QList<int>& picked() const { return m_picked; }
    std::optional<int> gap() const { return m_gap; }
    quint64 landingGeneration() const { return m_landingGeneration; }
    int landingDurationMs() const { return m_landingDurationMs; }
    const std::optional<Laid>& laid() const { return m_laid; }
    const std::optional<QList<GridReflowLayout::Group>>& preview() const { return m_preview; }
    const std::optional<GridReflowLayout::Target>& target() const { return m_target; }
    const std::optional<QPointF>& lastChange() const { return m_lastChange; }
    static constexpr double settleDistance = 24;

    void begin(const SlideFrameStore::Frames& frames, std::optional<int> song, const QList<int>& picked,
               const std::optional<Plan>& plan);
    // Flat reflow: the picked slides shown at gap `gap` of `count` slots.
    void moveGap(std::optional<int> gap, int count);
    // Grouped reflow at a pointer location in grid coordinates; true when the
    // preview changed.
    bool moveGroup(const QPointF& point);
    // Landing positions of the picked slides after the previewed move, and
    // (given the ghost's top-left corner) the offsets that start each landed
    // cell there, keyed by its index after the move.
    std::pair<QList<int>, Offsets> groupLanding(const std::optional<QPointF>& point) const;
    // Where in its cell each slide was grabbed.
    Offsets grabOffsets(const QList<int>& indices, const std::optional<QPointF>& point) const;
    void land(const Offsets& finalOffsets, const QSet<int>& landedSet);
    void reset();
    void resetGroups();

    static QList<int> order(int count, const QList<int>& picked, int gap);
    static QList<int> landingPositions(int count, const QList<int>& picked, int gap);

Q_SIGNALS:
    void offsetsChanged();
    void hiddenChanged();
    void landedChanged();
    void headerOffsetsChanged();
    void vanishingChanged();
    void blocksChanged();
    void tailOffsetChanged();

private:
    void showPreview(const QList<GridReflowLayout::Group>& groups);
    void setHeaderOffsets(const QHash<QString, double>& offsets);
    void setVanishing(const QSet<QString>& vanishing);
    void setBlocks(const QHash<QString, QRectF>& blocks);
    void setTailOffset(double offset);
    static QHash<QString, QRectF> namedBlocks(const QPointF& origin, const QHash<QString, QRectF>& blocks,
                                              const QList<GridReflowLayout::Group>& groups);

    Offsets m_offsets;
    QSet<int> m_hidden;
    QSet<int> m_landed;
    std::optional<SlideFrameStore> m_frozen;
    std::optional<int> m_song;
    QList<int> m_picked;
    QSet<int> m_pickedSet;
    std::optional<int> m_gap;
    quint64 m_landingGeneration = 0;
    int m_landingDurationMs = 1200;
    QHash<QString, double> m_headerOffsets;
    QSet<QString> m_vanishing;
    QHash<QString, QRectF> m_blocks;
    double m_tailOffset = 0;
    std::optional<Laid> m_laid;
    std::optional<QList<GridReflowLayout::Group>> m_preview;
    // The placement of `m_preview`, made once when the preview is shown.
    GridReflowLayout::Placed m_previewPlaced;
    std::optional<GridReflowLayout::Target> m_target;
    std::optional<QPointF> m_lastChange;
};

} // namespace vesperon

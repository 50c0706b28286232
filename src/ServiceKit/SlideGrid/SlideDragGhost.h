#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>

namespace vesperon {

// What the ghost under the pointer shows during a slide drag: where the
// pointer is, which slides are dragged, and (not observed) the thumbnail-key
// prefix of their cells, where the slide was grabbed and how wide the ghost is.
// Signals only on a real change. Main thread only.
class SlideDragGhost : public QObject {
    Q_OBJECT

public:
    explicit SlideDragGhost(QObject* parent = nullptr);

    const std::optional<QPointF>& location() const { return m_location; }
    void setLocation(const std::optional<QPointF>& location);
    const QList<int>& indices() const { return m_indices; }
    void setIndices(const QList<int>& indices);

    std::optional<QString> songKey;
    QPointF grab;
    double width = 0;

    // No location, no indices, no song key; grab and width stay.
    void clear();

Q_SIGNALS:
    void locationChanged();
    void indicesChanged();

private:
    std::optional<QPointF> m_location;
    QList<int> m_indices;
};

// Where a drop would land: the slide under a file drag (`target`, or the whole
// song with `isWide`), or the insertion gap of a slide drag. Signals `changed`
// once per call that changed anything. Main thread only.
class SlideDropFeedback : public QObject {
    Q_OBJECT

public:
    explicit SlideDropFeedback(QObject* parent = nullptr);

    std::optional<int> target() const { return m_target; }
    std::optional<int> gap() const { return m_gap; }
    std::optional<int> groupGap() const { return m_groupGap; }
    bool isWide() const { return m_isWide; }

    // A file drag hovers: over slide t, or over empty grid space (the whole
    // song is the target, drawn as the wide frame).
    void setTarget(std::optional<int> target);
    // A slide drag's gap; absent when it ends. Ends any file-drop highlight.
    void setGap(std::optional<int> gap);
    // A file drag left the grid or dropped: no target and no wide frame. (A
    // hover over empty space looks the same as the end of a drag to setTarget,
    // which would leave the wide frame standing after the drag.)
    void endFileDrag();

Q_SIGNALS:
    void changed();

private:
    void assign(std::optional<int> target, std::optional<int> gap, bool isWide);

    std::optional<int> m_target;
    std::optional<int> m_gap;
    std::optional<int> m_groupGap;
    bool m_isWide = false;
};

} // namespace vesperon

#pragma once

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vesperon {

// The model behind every drag-to-reorder column (the card column, the slide
// grid's group blocks, the playlist rows): the host hands it the order of ids
// and the frames on screen when a drag starts; it reports a vertical offset
// per item while the pointer moves, and on release the new order. A changed
// drop marks the landed item for 1.2 s. Frames and order are frozen for the
// drag, so the sliding of the other items never moves the gap. Each observed
// field signals only on a real change. Main thread only.
class PanelReorder : public QObject {
    Q_OBJECT

public:
    // The pointer's vertical position on the screen, y growing downwards; by
    // default the platform cursor. A position that does not move with the
    // dragged view.
    using PointerY = std::function<double()>;

    explicit PanelReorder(double spacing, QObject* parent = nullptr, PointerY pointerY = {});

    const std::optional<QString>& dragging() const { return m_dragging; }
    double dragOffset() const { return m_dragOffset; }
    const QHash<QString, double>& offsets() const { return m_offsets; }
    // The host clears the dropped item's residual offset after the drop.
    void setOffsets(const QHash<QString, double>& offsets);
    const std::optional<QString>& landed() const { return m_landed; }
    std::optional<int> gap() const { return m_gap; }
    double spacing() const { return m_spacing; }
    quint64 landingGeneration() const { return m_landingGeneration; }
    static constexpr int landingDurationMs = 1200;

    void begin(const QString& id, const QStringList& order, const QHash<QString, QRectF>& frames);
    std::optional<int> track();
    void moveGap(int gap);
    std::optional<QStringList> end();
    double offset(const QString& id) const;

    static int gapIndex(const QStringList& order, const QHash<QString, QRectF>& frozen, double y);
    static QStringList moved(const QStringList& order, const QString& id, int gap);
    static QHash<QString, double> stackedOffsets(const QStringList& order, const QHash<QString, QRectF>& frozen,
                                                 double spacing);

Q_SIGNALS:
    void draggingChanged();
    void dragOffsetChanged();
    void offsetsChanged();
    void landedChanged();

private:
    void setDragging(const std::optional<QString>& id);
    void setDragOffset(double offset);
    void setLanded(const std::optional<QString>& id);

    std::optional<QString> m_dragging;
    double m_dragOffset = 0;
    QHash<QString, double> m_offsets;
    std::optional<QString> m_landed;
    QHash<QString, QRectF> m_frozen;
    QStringList m_order;
    double m_startScreenY = 0;
    double m_startColumnY = 0;
    std::optional<int> m_gap;
    quint64 m_landingGeneration = 0;
    double m_spacing = 0;
    PointerY m_pointerY;
};

} // namespace vesperon

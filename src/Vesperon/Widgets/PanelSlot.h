#pragma once

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace vesperon {

class PanelReorder;

// One item of a reorderable column. The slot itself is an empty widget that
// takes the item's place in the column's layout; the item is drawn by a face
// that lives beside it in the column, so that it can slide by the reorder
// model's offset and pass over its neighbours without being clipped. The
// face follows the dragged pointer at once, springs to the other items'
// restacked places, stays where a drop released it until the host clears the
// residual offset, and outlines the landed item. Main thread.
class PanelSlot : public QWidget {
    Q_OBJECT
public:
    PanelSlot(QString id, PanelReorder* reorder, QWidget* content, QWidget* parent = nullptr);
    ~PanelSlot() override;

    const QString& id() const { return m_id; }
    QWidget* content() const { return m_content; }
    // The widget that draws the item: the content, its outline and shadow.
    QWidget* face() const { return m_face; }

    bool reportsFrame() const { return m_reportsFrame; }
    void setReportsFrame(bool reports) { m_reportsFrame = reports; }

    // { id: the item's laid-out frame in `column`'s coordinates } when the slot
    // reports its frame and is shown inside `column`, else empty.
    QHash<QString, QRectF> reportedFrame(const QWidget* column) const;
    // Every reporting slot's frame under `column`, merged: the frames a host
    // hands to the reorder model when a drag begins.
    static QHash<QString, QRectF> frames(const QWidget* column);

    // The vertical offset the face is drawn at now, springs included.
    double shownOffset() const { return m_shownOffset; }
    bool isLifted() const;
    // How strongly the landing outline shows, 0 to 1.
    double outlineOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void showLanding();
    void placeFace();
    void adoptParent();

    QString m_id;
    QPointer<PanelReorder> m_reorder;
    QWidget* m_content;
    QPointer<QWidget> m_face;
    QWidget* m_outline;
    QVariantAnimation* m_slide;
    QVariantAnimation* m_fade;
    bool m_reportsFrame = true;
    double m_shownOffset = 0;
    double m_targetOffset = 0;
    // Set between a drop and the next turn of the event loop: the drop's own
    // changes show at once, the host's clearing afterwards springs.
    bool m_dropping = false;
};

} // namespace vesperon

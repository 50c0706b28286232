/*
 * Keeps an item's drawn face in step with its slot, which the column's layout places, and with the
 * reorder model. Offset and dragging signals run through follow(), which sets the shown offset or
 * springs it; landing signals run through showLanding(), which lights or fades the outline.
 * Springs and layout moves alike end in placeFace(), which adds the shown offset to the slot's
 * geometry. The column's layout does not manage the face, so the slot's own events carry parent,
 * position and visibility over to it.
 */
#include "PanelSlot.h"

#include <ServiceKit/SlideGrid/PanelReorder.h>
#include <ServiceKit/SlideGrid/SpringCurve.h>

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace vesperon {

namespace {

constexpr double liftedScale = 1.02;
constexpr int fadeMs = 300;

// The landed item's outline: drawn over the content, never taking a click.
class LandingOutline : public QWidget {
public:
    explicit LandingOutline(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    double opacity = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (opacity <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // Stroked inside the edge: the 2-point line's middle runs 1 point in.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
};

// The header knows the outline only as a QWidget; the cast holds because the constructor stores a
// LandingOutline there.
LandingOutline* outlineOf(QWidget* widget)
{
    return static_cast<LandingOutline*>(widget);
}

} // namespace

PanelSlot::PanelSlot(QString id, PanelReorder* reorder, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_reorder(reorder)
    , m_content(content)
    , m_face(new QWidget(parent ? parent : this))
    , m_outline(new LandingOutline(m_face))
    , m_slide(new QVariantAnimation(this))
    , m_fade(new QVariantAnimation(this))
{
    // The slot only holds the place; the face draws and takes the clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_face->setObjectName(QStringLiteral("panelSlotFace"));
    auto* layout = new QVBoxLayout(m_face);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_content);
    // Adding the content to the layout made it a later child of the face, which would stack it
    // above the outline.
    m_outline->raise();
    m_face->installEventFilter(this);
    setSizePolicy(m_content->sizePolicy());

    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownOffset = value.toDouble();
        placeFace();
    });
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        outlineOf(m_outline)->opacity = value.toDouble();
        m_outline->update();
    });
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);

    if (m_reorder) {
        connect(m_reorder, &PanelReorder::dragOffsetChanged, this, &PanelSlot::follow);
        connect(m_reorder, &PanelReorder::offsetsChanged, this, &PanelSlot::follow);
        connect(m_reorder, &PanelReorder::draggingChanged, this, [this] {
            if (!m_reorder->dragging()) {
                // Set before follow() runs below, so that the release offset is taken without a
                // spring.
                m_dropping = true;
                QMetaObject::invokeMethod(
                    this, [this] { m_dropping = false; }, Qt::QueuedConnection);
            }
            follow();
        });
        connect(m_reorder, &PanelReorder::landedChanged, this, &PanelSlot::showLanding);
        m_shownOffset = m_targetOffset = m_reorder->offset(m_id);
        showLanding();
    }
    if (!parent)
        m_face->hide();
}

// A column being destroyed may delete the face first; the QPointer is then null and the delete
// does nothing.
PanelSlot::~PanelSlot()
{
    // The face lives in the column, not under the slot.
    delete m_face.data();
}

bool PanelSlot::isLifted() const
{
    return m_reorder && m_reorder->dragging() == m_id;
}

double PanelSlot::outlineOpacity() const
{
    return outlineOf(m_outline)->opacity;
}

void PanelSlot::follow()
{
    if (!m_reorder)
        return;
    const bool lifted = isLifted();
    const double target = m_reorder->offset(m_id);
    if (lifted || m_dropping) {
        // The dragged item is under the pointer, and a drop lands where it was released.
        m_slide->stop();
        // Both offsets move together so that a later change springs from here: released at 35 and
        // then cleared to 0, the face runs from 35 to 0.
        m_targetOffset = m_shownOffset = target;
    } else if (target != m_targetOffset) {
        m_slide->stop();
        m_targetOffset = target;
        const SpringCurve spring = m_reorder->dragging() ? SpringCurve::dragging() : SpringCurve::dropping();
        m_slide->setDuration(spring.durationMs());
        m_slide->setEasingCurve(m_reorder->dragging() ? SpringCurve::draggingEasing() : SpringCurve::droppingEasing());
        // A spring cut short goes on from where the face is: at 12 on the way to 40, a new target
        // of 0 runs from 12 to 0.
        m_slide->setStartValue(m_shownOffset);
        m_slide->setEndValue(target);
        m_slide->start();
    }

    // The effect doubles as the mark that the lift was applied, so the shadow is made and the face
    // raised once per lift, not at every pointer move.
    if (lifted && !m_face->graphicsEffect()) {
        auto* shadow = new QGraphicsDropShadowEffect;
        shadow->setColor(QColor(0, 0, 0, int(std::lround(0.35 * 255))));
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 4);
        m_face->setGraphicsEffect(shadow);
        m_face->raise();
    } else if (!lifted && m_face->graphicsEffect()) {
        m_face->setGraphicsEffect(nullptr);
    }
    placeFace();
}

void PanelSlot::showLanding()
{
    const bool landed = m_reorder && m_reorder->landed() == m_id;
    m_fade->stop();
    if (landed) {
        outlineOf(m_outline)->opacity = 1;
        m_outline->update();
    } else if (outlineOf(m_outline)->opacity > 0) {
        // A fade interrupted at 0.6 goes on from 0.6 instead of flashing back to full.
        m_fade->setStartValue(outlineOf(m_outline)->opacity);
        m_fade->setEndValue(0.0);
        m_fade->start();
    }
}

void PanelSlot::placeFace()
{
    if (!m_face || m_face->parentWidget() == this)
        return;
    QRectF frame = QRectF(geometry()).translated(0, m_shownOffset);
    if (isLifted()) {
        const QPointF centre = frame.center();
        // Resizing keeps the top left corner, so the centre is put back after it: a 200 by 50 item
        // becomes 204 by 51 and reaches 2 points further left and right.
        frame.setSize(frame.size() * liftedScale);
        frame.moveCenter(centre);
    }
    m_face->setGeometry(frame.toRect());
    m_outline->setGeometry(m_face->rect());
}

void PanelSlot::adoptParent()
{
    QWidget* column = parentWidget();
    if (!m_face || m_face->parentWidget() == (column ? column : this))
        return;
    m_face->setParent(column ? column : this);
    // Qt hides a widget whose parent changes, so visibility is set again; outside a column the
    // face stays hidden.
    m_face->setVisible(column && !isHidden());
    placeFace();
}

// Measures the slot, not the face, so offsets and the lifted scale do not enter the frame. mapTo()
// needs `column` to be an ancestor, hence the check.
QHash<QString, QRectF> PanelSlot::reportedFrame(const QWidget* column) const
{
    if (!m_reportsFrame || !column || isHidden() || !column->isAncestorOf(this))
        return {};
    return {{m_id, QRectF(QRect(mapTo(column, QPoint(0, 0)), size()))}};
}

QHash<QString, QRectF> PanelSlot::frames(const QWidget* column)
{
    QHash<QString, QRectF> merged;
    if (!column)
        return merged;
    // The search also finds slots nested deeper in the column; if two share an id, the later one's
    // frame replaces the earlier.
    for (const PanelSlot* slot : column->findChildren<PanelSlot*>()) {
        const QHash<QString, QRectF> frame = slot->reportedFrame(column);
        for (auto it = frame.cbegin(); it != frame.cend(); ++it)
            merged.insert(it.key(), it.value());
    }
    return merged;
}

// The slot has no layout of its own, so this and the size methods below ask the face, and fall
// back to Qt's defaults once it is deleted.
QSize PanelSlot::sizeHint() const
{
    return m_face ? m_face->sizeHint() : QSize();
}

QSize PanelSlot::minimumSizeHint() const
{
    return m_face ? m_face->minimumSizeHint() : QSize();
}

bool PanelSlot::hasHeightForWidth() const
{
    return m_face && m_face->hasHeightForWidth();
}

int PanelSlot::heightForWidth(int width) const
{
    return m_face ? m_face->heightForWidth(width) : -1;
}

bool PanelSlot::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        adoptParent();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        placeFace();
        break;
    // As a sibling, the face does not follow the slot's visibility by itself; showing and hiding
    // are mirrored here.
    case QEvent::ShowToParent:
        if (m_face && m_face->parentWidget() != this)
            m_face->show();
        placeFace();
        break;
    case QEvent::HideToParent:
        if (m_face)
            m_face->hide();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool PanelSlot::eventFilter(QObject* watched, QEvent* event)
{
    // The content asked for another size: the column lays the slot out again.
    if (watched == m_face && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

} // namespace vesperon

#include "moc_PanelSlot.cpp"

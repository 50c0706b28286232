/*
 * Shows a shared window as a small live picture and turns clicks into calls on the capture and the
 * live controller. Frames go straight from the capture to the thumbnail, which paints them. State
 * takes another path: a signal from the capture or the live controller runs refresh, which works
 * out the border and status text afresh and hands the thumbnail its part. The buttons and the
 * thumbnail do not change the display themselves; they wait for those signals.
 */
#include "CaptureCell.h"

#include "CardStyle.h"
#include "WindowPickerDialog.h"

#include <LiveKit/LiveController.h>
#include <OutputKit/Capture/WindowCapture.h>
#include <Vesperon/Widgets/ProgramIcons.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesperon {

// The captured window's latest frame, letterboxed on black, or the
// placeholder while nothing is captured. It is subscribed exactly while shown.
class CaptureCell::Thumbnail : public QWidget {
public:
    // The thumbnail keeps references to the cell and the capture. The capture must outlive it,
    // because the destructor still calls it.
    Thumbnail(CaptureCell& cell, WindowCapture& capture, QWidget* parent)
        : QWidget(parent), m_cell(cell), m_capture(capture)
    {
        setObjectName(QStringLiteral("captureThumbnail"));
        setFixedSize(124, 70);
        setCursor(Qt::PointingHandCursor);
    }
    // Needed besides hideEvent: when a visible widget is destroyed, this class's part is gone
    // before QWidget hides it, so the override above would not run.
    ~Thumbnail() override { m_capture.unsubscribe(this); }

    const QImage& frame() const { return m_frame; }
    // Called on each refresh, so it returns early when nothing changed and saves a repaint. When
    // the capture ends the last frame is dropped, or the placeholder would be drawn on top of it.
    void setState(bool capturing, Border border)
    {
        if (capturing == m_capturing && border == m_border)
            return;
        m_capturing = capturing;
        m_border = border;
        if (!capturing)
            m_frame = QImage();
        update();
    }

protected:
    void showEvent(QShowEvent*) override
    {
        // Subscribing hands over the latest frame at once.
        const QPointer<Thumbnail> self(this);
        // The subscription is keyed by this widget, and the same key ends it. The QPointer turns
        // null with the widget, so a callback that arrives late does nothing.
        m_capture.subscribe(this, [self](const QImage& frame) {
            if (!self)
                return;
            self->m_frame = frame;
            self->update();
        });
    }
    void hideEvent(QHideEvent*) override
    {
        // A hidden thumbnail takes no frames, and dropping the image keeps an outdated picture
        // from flashing up on the next show.
        m_capture.unsubscribe(this);
        m_frame = QImage();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_cell.thumbnailClicked();
    }
    // Paints in layers: black ground, frame, placeholder, border. While capturing but before the
    // first frame there is only black, since the placeholder depends on m_capturing and not on the
    // frame.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        painter.setClipPath(shape);
        painter.fillRect(rect(), Qt::black);
        if (!m_frame.isNull()) {
            // The frame is fitted whole and centred: a square 800 by 800 window becomes 70 by 70
            // at x = (124 - 70) / 2 = 27, with black on both sides.
            const QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
                              m_frame);
        }
        if (!m_capturing) {
            painter.setPen(CardStyle::secondaryText());
            ProgramIcons::icon(QStringLiteral("macwindow.on.rectangle"))
                .paint(&painter, QRect(width() / 2 - 11, 12, 22, 22));
            QFont font = painter.font();
            font.setPointSizeF(font.pointSizeF() * 0.85);
            painter.setFont(font);
            painter.drawText(QRect(0, 38, width(), 20), Qt::AlignCenter, QStringLiteral("창 선택"));
        }
        // The border is drawn unclipped, so its smoothed outer edge is not cut by the same rounded
        // shape.
        painter.setClipping(false);
        QColor colour = CardStyle::secondaryText();
        double line = 1;
        if (m_border == Border::neutral) {
            colour.setAlphaF(0.35f);
        } else {
            colour = m_border == Border::onAir ? CardStyle::red() : CardStyle::green();
            line = 2.5;
        }
        painter.setPen(QPen(colour, line));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the rectangle moves in by half the line width. At
        // 2.5 that is 1.25 on each side, which keeps the whole line inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 5, 5);
    }

private:
    CaptureCell& m_cell;
    WindowCapture& m_capture;
    QImage m_frame;
    bool m_capturing = false;
    Border m_border = Border::neutral;
};

// Both references must outlive the cell. The final refresh sets the first state, as the signals
// report only later changes.
CaptureCell::CaptureCell(LiveController& live, WindowCapture& capture, QWidget* parent)
    : QWidget(parent), m_live(live), m_capture(capture)
{
    setObjectName(QStringLiteral("captureCell"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    m_thumbnail = new Thumbnail(*this, capture, this);
    row->addWidget(m_thumbnail);

    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    column->addWidget(
        CardStyle::label(QStringLiteral("창 공유"), CardStyle::Font::headline, CardStyle::primaryText(), this));
    m_status = CardStyle::label(QString(), CardStyle::Font::caption, CardStyle::secondaryText(), this);
    m_status->setObjectName(QStringLiteral("captureStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_pick = new QPushButton(QStringLiteral("창 선택…"), this);
    m_pick->setObjectName(QStringLiteral("pickWindow"));
    m_change = new QPushButton(QStringLiteral("창 바꾸기"), this);
    m_change->setObjectName(QStringLiteral("changeWindow"));
    m_end = new QPushButton(QStringLiteral("공유 끝내기"), this);
    m_end->setObjectName(QStringLiteral("endSharing"));
    for (QPushButton* button : {m_pick, m_change, m_end}) {
        CardStyle::setFont(button, CardStyle::Font::caption);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);
    connect(m_pick, &QPushButton::clicked, this, [this] { m_capture.pick(); });
    connect(m_change, &QPushButton::clicked, this, [this] { m_capture.pick(); });
    connect(m_end, &QPushButton::clicked, this, &CaptureCell::endSharing);

    // The capture asks for a window whenever it is picked from here or by a click on the empty thumbnail.
    WindowPickerDialog::install(m_capture, this);
    // The border and the text are drawn from both objects, so changes in either one lead to the
    // same full refresh.
    connect(&m_capture, &WindowCapture::capturingChanged, this, &CaptureCell::refresh);
    connect(&m_capture, &WindowCapture::failureChanged, this, &CaptureCell::refresh);
    connect(&m_live, &LiveController::onAirChanged, this, &CaptureCell::refresh);
    connect(&m_live, &LiveController::stagingChanged, this, &CaptureCell::refresh);
    refresh();
}

// On air wins over staged when both hold. A live capture behind a cleared or black output does not
// count as on air, so it falls through to staged or neutral.
CaptureCell::Border CaptureCell::border() const
{
    if (m_live.captureLive() && !m_live.isCleared() && !m_live.isBlack())
        return Border::onAir;
    if (m_live.stagedCapture())
        return Border::staged;
    return Border::neutral;
}

// A failure message comes before everything else, even while the border shows on air. Otherwise
// the text follows the border, and only the neutral case looks at whether a capture is running.
QString CaptureCell::statusText() const
{
    if (m_capture.failure())
        return *m_capture.failure();
    switch (border()) {
    case Border::onAir:
        return QStringLiteral("송출 중");
    case Border::staged:
        return QStringLiteral("TAKE 대기");
    case Border::neutral:
        break;
    }
    return m_capture.isCapturing() ? QStringLiteral("썸네일을 누르면 송출합니다")
                                   : QStringLiteral("다른 앱의 창을 그대로 송출합니다. 소리는 나가지 않습니다.");
}

void CaptureCell::thumbnailClicked()
{
    m_live.showCapture();
}

// Two calls are needed because the capture and the live controller keep separate state: the first
// ends the capturing, the second takes it out of the show.
void CaptureCell::endSharing()
{
    m_capture.stop();
    m_live.stopCapture();
}

// Safe to call at any time, since it reads the present state and stores none. Either the pick
// button shows or the change and end buttons do, never both sets.
void CaptureCell::refresh()
{
    const bool capturing = m_capture.isCapturing();
    m_thumbnail->setState(capturing, border());
    m_thumbnail->setToolTip(capturing
                                ? QStringLiteral("눌러서 송출합니다. 프리뷰/프로그램 모드에서는 프리뷰에 올라갑니다.")
                                : QStringLiteral("공유할 창을 고릅니다"));
    m_status->setText(statusText());
    CardStyle::setColour(m_status, m_capture.failure() ? CardStyle::orange() : CardStyle::secondaryText());
    m_pick->setVisible(!capturing);
    m_change->setVisible(capturing);
    m_end->setVisible(capturing);
}

} // namespace vesperon

#include "moc_CaptureCell.cpp"

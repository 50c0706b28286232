#pragma once

#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Captions/CaptionLayout.h>

#include <QQuickItem>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

class OpacityFade;
class OutputEscapeButton;
class PictureItem;

// The caption-only picture of a broadcast display or the broadcast window:
// the broadcast words in large white outlined letters on a flat key colour
// that the receiving side keys out. Text changes fade unless told not to.
// The stop plate sits in the bottom-right corner, where it does not cover
// the words of a centred caption. Main thread.
class BroadcastOutputView : public QQuickItem {
    Q_OBJECT

public:
    explicit BroadcastOutputView(QQuickItem* parent = nullptr);
    ~BroadcastOutputView() override;

    const QString& text() const { return m_text; }
    // The same text again changes nothing (no fade, no redraw).
    void setText(const QString& text);

    const BroadcastStyle& style() const { return m_style; }
    void setStyle(const BroadcastStyle& style);

    // Seconds; the output window controller writes its own.
    double crossfadeDuration() const { return m_crossfadeDuration; }
    void setCrossfadeDuration(double seconds) { m_crossfadeDuration = seconds; }
    // Whether the next text change fades (one live caption to the next does not).
    bool fadesTextChanges() const { return m_fadesTextChanges; }
    void setFadesTextChanges(bool fades) { m_fadesTextChanges = fades; }

    bool showsEscapeControl() const;
    void setShowsEscapeControl(bool shows);
    // The plate's frame in the view (y down), for hosts and tests.
    QRectF escapeControlFrame() const;

    std::function<void()> onRequestStop;

    // The shared layout of broadcast words on a canvas of that size (y up, as
    // the caption bar and NDI measure it). Pure; any thread.
    static std::optional<CaptionLayout> layoutText(const QString& text, BroadcastStyle::Position position,
                                                   BroadcastStyle::Size size, double width, double height);

    // How many times the words were drawn; tests check that nothing was redrawn.
    int drawCount() const { return m_drawCount; }

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage drawWords() const;
    void redraw(bool fade);
    void drawEscapeButton();
    double pixelRatio() const;
    // From the view's coordinates to where the plate's own layout puts it (top right).
    QPointF toPlateLayout(const QPointF& point) const;
    double plateOffset() const;

    QString m_text;
    BroadcastStyle m_style;
    double m_crossfadeDuration = 0.3;
    bool m_fadesTextChanges = true;
    int m_drawCount = 0;

    PictureItem* m_background = nullptr;
    PictureItem* m_words[2] = {nullptr, nullptr};
    OpacityFade* m_fades[2] = {nullptr, nullptr};
    int m_front = 0;
    PictureItem* m_escapeItem = nullptr;
    OutputEscapeButton* m_escapeButton = nullptr;
};

} // namespace vesperon

#pragma once

#include "OutputMirror.h"

#include <QColor>
#include <QWidget>

namespace vesperon {

// The framed monitor pane of the control window: an output mirror held to
// the picture's aspect ratio inside a rounded frame, drawn bright while the
// pane is active and dim otherwise. The picture passes through to the mirror;
// the pane keeps only its frame and the ratio it lays the mirror out at.
// Main thread only.
class OutputPane : public QWidget {
    Q_OBJECT

public:
    struct Frame {
        QColor borderColor = Qt::red;
        bool isActive = false;
    };

    explicit OutputPane(QWidget* parent = nullptr);

    void setFrame(const Frame& frame);
    // Shows the state in the mirror, laid out at the aspect ratio of its slides.
    void apply(const OutputState& state, bool animated);

    OutputMirror& mirror() const { return *m_mirror; }
    bool isActive() const { return m_frame.isActive; }
    // The frame's colour as drawn, its opacity included.
    QColor frameColor() const;
    // Width over height of the picture shown.
    double aspectRatio() const { return m_aspectRatio; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect pictureRect() const;

    OutputMirror* m_mirror = nullptr;
    Frame m_frame;
    double m_aspectRatio = 16.0 / 9.0;
};

} // namespace vesperon

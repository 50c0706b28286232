#include "TemplatePreview.h"

#include <ServiceKit/Templates/TemplateEditorModel.h>

#include <RenderKit/Slides/SlideRenderer.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Model/Slide.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesperon {

TemplatePreview::TemplatePreview(TemplateEditorModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("templatePreview"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    refresh();
}

QString TemplatePreview::placeholder()
{
    return QStringLiteral("곡을 열면 미리보기가 표시됩니다");
}

QSize TemplatePreview::sizeHint() const
{
    return QSize(302, 170);
}

void TemplatePreview::refresh()
{
    m_image.reset();
    m_box = m_model.draft().box;
    m_documentSize = m_model.documentSize();
    if (const SlidePtr slide = m_model.previewSlide()) {
        SlideTheme theme = SlideTheme::sanctuary();
        theme.textTemplate = m_model.draft();
        theme.showsBackground = false;
        theme.fallbackBackgroundColor = RVColor::clear;
        m_image = SlideRenderer::render(*slide, m_documentSize, QSizeF(640, 360), theme);
    }
    update();
}

void TemplatePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath clip;
    clip.addRoundedRect(area, 6, 6);
    painter.setClipPath(clip);

    // The checkerboard shows where the slide leaves the picture transparent.
    constexpr double square = 10;
    painter.fillRect(area, QColor::fromRgbF(0.33, 0.33, 0.33));
    QPainterPath cells;
    const int columns = int(std::ceil(area.width() / square));
    const int rows = int(std::ceil(area.height() / square));
    for (int r = 0; r < rows; ++r)
        for (int c = (r % 2 == 0 ? 0 : 1); c < columns; c += 2)
            cells.addRect(c * square, r * square, square, square);
    painter.fillPath(cells, QColor::fromRgbF(0.45, 0.45, 0.45));

    if (!m_image) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        painter.setFont(small);
        painter.drawText(area, Qt::AlignCenter, placeholder());
    } else {
        const QSizeF fitted = QSizeF(m_image->size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, *m_image);
    }

    if (m_box) {
        const double w = m_documentSize.width();
        const double h = m_documentSize.height();
        const double s = std::min(area.width() / std::max(w, 1.0), area.height() / std::max(h, 1.0));
        const double ox = (area.width() - w * s) / 2;
        const double oy = (area.height() - h * s) / 2;
        const QRectF r = m_box->rect(m_documentSize);
        const QRectF outline(ox + s * r.center().x() - r.width() * s / 2, oy + s * r.center().y() - r.height() * s / 2,
                             r.width() * s, r.height() * s);
        QPen pen(palette().color(QPalette::Highlight), 1.5);
        pen.setDashPattern({6 / 1.5, 4 / 1.5});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Stroked inside its edges.
        painter.drawRect(outline.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

} // namespace vesperon

#include "moc_TemplatePreview.cpp"

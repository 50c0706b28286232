/*
 * Builds the common parts of the settings tabs and colours their text by tone. Buttons and
 * captions are made without a parent, so the layout they are added to gives them one. setTone()
 * writes the tone into the palette and into a dynamic property, from which tone() reads it back.
 * ElidedLabel keeps its full text apart from the drawn text and cuts it anew at each resize.
 */
#include "SettingsForm.h"

#include <Vesperon/Widgets/AppPalette.h>

#include <QGroupBox>
#include <QGuiApplication>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVariant>
#include <QVBoxLayout>

namespace vesperon {

namespace {
const char* const kToneProperty = "vesperonTone";
}

namespace SettingsForm {

QVBoxLayout* scrollingColumn(QWidget* tab)
{
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    // The layout must be in place before setWidget(), or what callers add to it later would not
    // show.
    auto* column = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

QPushButton* smallButton(const QString& title, const QString& name)
{
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setFont(captionFont(button->font()));
    return button;
}

QGroupBox* section(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(6);
    return box;
}

QVBoxLayout* column(QGroupBox* section)
{
    // The cast is unchecked: it holds for a box made by section(), not for one with another kind
    // of layout.
    return static_cast<QVBoxLayout*>(section->layout());
}

QFont captionFont(const QFont& base)
{
    QFont font = base;
    // A font sized in pixels reports a point size of -1 and is returned as it is; 10 pt becomes
    // 8.5 pt.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

QLabel* caption(const QString& text, Tone tone)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(captionFont(label->font()));
    setTone(label, tone);
    return label;
}

QColor warningColor()
{
    return QColor(255, 149, 0);
}

void setTone(QWidget* widget, Tone tone)
{
    widget->setProperty(kToneProperty, int(tone));
    QPalette palette = widget->palette();
    QColor color = palette.color(QPalette::WindowText);
    switch (tone) {
    case Tone::primary:
        // Read from the application, since the widget's own palette may still hold the colour of
        // an earlier tone.
        color = QGuiApplication::palette().color(QPalette::WindowText);
        break;
    case Tone::secondary:
        color = AppPalette::secondaryText();
        break;
    case Tone::tertiary:
        color = AppPalette::secondaryText();
        color.setAlphaF(color.alphaF() * 0.6);
        break;
    case Tone::warning:
        color = warningColor();
        break;
    }
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

Tone tone(const QWidget* widget)
{
    const QVariant value = widget->property(kToneProperty);
    return value.isValid() ? Tone(value.toInt()) : Tone::primary;
}

} // namespace SettingsForm

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), m_mode(mode)
{
    // Ignoring the width hint keeps a long text from widening the layout around it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    // elide() starts from the full text, so a wider label regains characters cut before.
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // Before the first layout the width is unknown: show everything until then.
    const int available = width() > 0 && isVisible() ? width() : 1 << 20;
    setText(fontMetrics().elidedText(m_fullText, m_mode, available));
}

} // namespace vesperon

#include "moc_SettingsForm.cpp"

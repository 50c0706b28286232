#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class QGroupBox;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace vesperon {

// The shared pieces of the settings tabs: titled sections, caption lines in
// the secondary colour, orange warnings, and a label that shortens a long
// path or name with an ellipsis instead of widening the fixed-size window.
// Main thread.
namespace SettingsForm {

enum class Tone { primary, secondary, tertiary, warning };

// The tab's content as a column that scrolls when it is taller than the
// fixed-size window; sections are added to it from the top.
QVBoxLayout* scrollingColumn(QWidget* tab);
// A button in the caption font, named for tests and style sheets.
QPushButton* smallButton(const QString& title, const QString& name);
// A titled section whose contents stack vertically.
QGroupBox* section(const QString& title, QWidget* parent = nullptr);
// The section's column, to which rows of several controls are added.
QVBoxLayout* column(QGroupBox* section);
// A wrapping caption in the small font, secondary unless told otherwise.
QLabel* caption(const QString& text, Tone tone = Tone::secondary);
void setTone(QWidget* widget, Tone tone);
// The tone a label was last given through setTone().
Tone tone(const QWidget* widget);
QColor warningColor();
// The caption font: a step smaller than the widget's own.
QFont captionFont(const QFont& base);

} // namespace SettingsForm

// A one-line label that keeps its full text and draws what fits, cut where
// its mode says. Main thread.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    Qt::TextElideMode m_mode;
    QString m_fullText;
};

} // namespace vesperon

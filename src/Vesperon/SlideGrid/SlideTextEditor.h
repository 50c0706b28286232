#pragma once

#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Model/SongTypes.h>

#include <QPlainTextEdit>
#include <QSizeF>

#include <functional>

namespace vesperon {

// A slide's lyrics retyped on its cell, in the look of the slide's text at the
// cell's scale (never below 6 pt so it stays legible). Plain text only:
// Return keeps the text unless an input method is still composing, Shift+Return
// adds a line feed, Escape drops the text. Main thread only.
class SlideTextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr double minimumPointSize = 6;

    explicit SlideTextEditor(QWidget* parent = nullptr);

    std::function<void()> onCommit;
    std::function<void()> onCancel;
    std::function<void(const QString&)> onTextChanged;
    // The focus went elsewhere (not to a popup of this editor): the text is kept, never dropped.
    std::function<void()> onFocusLost;

    // An equal text is left alone, so a redraw keeps the caret where it is.
    void setEditedText(const QString& text);
    // Applies the look of the slide's only text element, or the fallback look.
    void applyStyle(const Slide& slide, const QSizeF& documentSize, const SlideTheme& theme, double scale);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_composing = false;
};

} // namespace vesperon

#pragma once

#include <QColor>
#include <QPlainTextEdit>

#include <functional>

namespace vesperon {

// The plain-text editor laid over a text box of the slide editor's canvas:
// transparent, a white caret, the box's font, colour and alignment, the text
// started below the alignment's slack. Return types a line break, Ctrl+Return
// ends the edit keeping the words (an input-method composition still open is
// committed into them first), Escape throws them away. Main thread only.
class InlineTextEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit InlineTextEditor(QWidget* parent = nullptr);

    std::function<void()> onCommit;
    std::function<void()> onCancel;

    void setTopInset(int inset);
    int topInset() const { return m_topInset; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const;
    static QColor caretColor() { return Qt::white; }
    // The composition the input method shows but has not committed yet.
    const QString& preedit() const { return m_preedit; }
    // Asks the input method to commit what it composes; when none answers
    // (no input method, or one that keeps it) the composition is committed here.
    void commitPreedit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_topInset = 0;
    QString m_preedit;
};

} // namespace vesperon

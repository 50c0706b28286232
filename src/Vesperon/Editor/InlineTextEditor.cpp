/*
 * Turns a QPlainTextEdit into a see-through overlay with its own caret, and two key presses into
 * callbacks for the owner. Input-method events pass through inputMethodEvent(), which keeps a copy
 * of the open composition; commitPreedit() uses that copy to see whether words are still missing
 * from the document before Ctrl+Return hands over.
 */
#include "InlineTextEditor.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

namespace vesperon {

InlineTextEditor::InlineTextEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    // The caret is drawn in white over the slide; the text view's own would
    // take the text colour.
    setCursorWidth(0);
}

void InlineTextEditor::setTopInset(int inset)
{
    // A negative inset counts as 0.
    m_topInset = std::max(inset, 0);
    setViewportMargins(0, m_topInset, 0, 0);
}

void InlineTextEditor::setAlignment(Qt::Alignment alignment)
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    // A word longer than the line is broken inside, since there is no horizontal scroll bar to
    // reach the rest.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
}

Qt::Alignment InlineTextEditor::alignment() const
{
    return document()->defaultTextOption().alignment();
}

void InlineTextEditor::commitPreedit()
{
    if (m_preedit.isEmpty())
        return;
    // An input method that answers at once comes back through inputMethodEvent(), which empties
    // m_preedit; the second test then stops the words from being inserted twice.
    QGuiApplication::inputMethod()->commit();
    if (m_preedit.isEmpty())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(m_preedit);
    // This event has no preedit text, so the handler clears m_preedit while the base class inserts
    // the words.
    inputMethodEvent(&commit);
}

void InlineTextEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (onCancel)
            onCancel();
        return;
    }
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey && event->modifiers().testFlag(Qt::ControlModifier)) {
        // Has to run before onCommit, so that the owner reads the text with the composed words in
        // it.
        commitPreedit();
        if (onCommit)
            onCommit();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void InlineTextEditor::inputMethodEvent(QInputMethodEvent* event)
{
    m_preedit = event->preeditString();
    QPlainTextEdit::inputMethodEvent(event);
}

void InlineTextEditor::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus())
        return;
    // A scroll area paints on its viewport, and cursorRect() is in the viewport's coordinates too.
    QPainter painter(viewport());
    const QRect caret = cursorRect();
    painter.fillRect(QRect(caret.x(), caret.y(), 2, caret.height()), caretColor());
}

} // namespace vesperon

#include "moc_InlineTextEditor.cpp"

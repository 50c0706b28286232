/*
 * Lays a frameless, transparent plain text edit over a slide cell and gives it the look of the
 * slide's first text run. Text and style come in through the two setters, while typing, commit,
 * cancel and loss of focus go out through callbacks that may each be left unset. The input method
 * handler records whether a syllable is being composed, and the key handler reads that flag to
 * decide whether Return belongs to the input method or ends the edit.
 */
#include "SlideTextEditor.h"

#include <RenderKit/Slides/SlideRenderer.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextElement.h>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace vesperon {

SlideTextEditor::SlideTextEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("slideTextEditor"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Qt gives a document a margin by default, which would indent the text from the widget's edges
    // whatever the scale.
    document()->setDocumentMargin(0);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (onTextChanged)
            onTextChanged(toPlainText());
    });
}

void SlideTextEditor::setEditedText(const QString& text)
{
    // setPlainText clears the undo history and emits textChanged, so a differing text set from
    // outside also comes back through onTextChanged.
    if (toPlainText() != text)
        setPlainText(text);
}

void SlideTextEditor::applyStyle(const Slide& slide, const QSizeF& documentSize, const SlideTheme& theme, double scale)
{
    QFont font;
    QColor colour = Qt::white;
    Qt::Alignment alignment = Qt::AlignHCenter;
    double inset = 0;
    const QList<TextElementPtr> elements = slide.textElements();
    std::optional<SlideRenderer::TextLayout> layout;
    if (!elements.isEmpty())
        layout = SlideRenderer::textLayout(*elements.first(), theme, documentSize);
    // runs().first() needs at least one run, so a slide without text elements, or with an empty
    // text, takes the fallback look: white, centred, demi-bold, 48 pt times the scale.
    if (layout && !layout->text.isEmpty()) {
        const TextAttributes& first = layout->text.runs().first().attributes;
        const double size = first.font ? first.font->pointSize : 48;
        if (first.font) {
            font.setFamily(first.font->name);
            font.setBold(first.font->bold);
            font.setItalic(first.font->italic);
        }
        // A 48 pt text at scale 0.25 is set at 12 pt; at scale 0.1 it would be 4.8 pt, so the
        // minimum of 6 applies.
        font.setPointSizeF(std::max(minimumPointSize, size * scale));
        if (first.foregroundColor)
            colour = first.foregroundColor->qColor();
        if (first.paragraphStyle) {
            switch (first.paragraphStyle->alignment) {
            case TextAlignment::left:
                alignment = Qt::AlignLeft;
                break;
            case TextAlignment::right:
                alignment = Qt::AlignRight;
                break;
            case TextAlignment::justified:
                alignment = Qt::AlignJustify;
                break;
            default:
                alignment = Qt::AlignHCenter;
            }
        }
        inset = layout->verticalInset * scale;
    } else {
        font.setWeight(QFont::DemiBold);
        font.setPointSizeF(std::max(minimumPointSize, 48 * scale));
    }
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    // Viewport margins are whole pixels, so the scaled inset loses its fraction: 10.7 becomes 10.
    setViewportMargins(0, int(inset), 0, 0);
    // Every block, also those typed later, takes the alignment.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
}

void SlideTextEditor::inputMethodEvent(QInputMethodEvent* event)
{
    // The event that commits the finished text normally carries an empty preedit string, which
    // clears the flag again.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void SlideTextEditor::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A popup such as the context menu borrows the focus for a moment, and the edit goes on behind
    // it.
    if (event->reason() != Qt::PopupFocusReason && onFocusLost)
        onFocusLost();
}

void SlideTextEditor::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Escape is tested before the composing flag, so it cancels even in the middle of a syllable.
    if (event->key() == Qt::Key_Escape) {
        if (onCancel)
            onCancel();
        return;
    }
    if (isReturn && m_composing) {
        // The input method finishes its syllable with this key.
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (isReturn && (event->modifiers() & Qt::ShiftModifier)) {
        // A line feed, not the paragraph separator Shift+Return gives by default.
        textCursor().insertText(QStringLiteral("\n"));
        return;
    }
    if (isReturn || (event->key() == Qt::Key_Return && (event->modifiers() & Qt::ControlModifier))) {
        if (onCommit)
            onCommit();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace vesperon

#include "moc_SlideTextEditor.cpp"

/*
 * Keeps two stacks of encoded songs, newest last. Recording a state empties the redo stack; undo
 * and redo each take the newest state from one stack and push the current song onto the other, so
 * a step can be walked back and forth.
 */
#include "DocumentUndo.h"

#include <LiveKit/LiveKitLog.h>

#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>

namespace vesperon {

QByteArray DocumentUndo::snapshot(Song& song)
{
    try {
        return SongCodec::encode(song);
    } catch (const Error& error) {
        qCWarning(lcLiveKit) << "DocumentUndo: song" << song.uuid << "kept as an empty step:" << error.what();
        return {};
    }
}

void DocumentUndo::record(Song& song)
{
    record(snapshot(song));
}

void DocumentUndo::record(QByteArray state)
{
    m_undoStack.append(std::move(state));
    // A 51st step drops the oldest. Redo needs no such check, because each step it returns was
    // first taken off by undo.
    if (m_undoStack.size() > limit)
        m_undoStack.removeFirst();
    m_redoStack.clear();
}

std::optional<QByteArray> DocumentUndo::undo(Song& current)
{
    if (m_undoStack.isEmpty())
        return std::nullopt;
    QByteArray previous = m_undoStack.takeLast();
    m_redoStack.append(snapshot(current));
    return previous;
}

std::optional<QByteArray> DocumentUndo::redo(Song& current)
{
    if (m_redoStack.isEmpty())
        return std::nullopt;
    QByteArray next = m_redoStack.takeLast();
    m_undoStack.append(snapshot(current));
    return next;
}

void DocumentUndo::clear()
{
    m_undoStack.clear();
    m_redoStack.clear();
}

} // namespace vesperon

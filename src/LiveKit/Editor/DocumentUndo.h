#pragma once

#include <SongKit/Model/SongTypes.h>

#include <QByteArray>
#include <QList>

#include <optional>

namespace vesperon {

// The undo and redo history of the open song, kept as whole-song snapshots:
// before every edit the song is encoded as its native file, and undo or redo
// exchange the current song for a kept snapshot. It knows nothing of slides or
// files and holds no reference to the song. At most `limit` undo steps are
// kept (the oldest go first). Main thread only.
class DocumentUndo {
public:
    static constexpr int limit = 50;

    // Keeps the song's present state as an undo step and forgets every redo step.
    void record(Song& song);
    // The same for a state taken earlier with stateOf(), once the edit it
    // came before has run.
    void record(QByteArray state);
    // The song's state as an undo step keeps it; an empty buffer when the
    // song cannot be encoded (restoring it then changes nothing).
    static QByteArray stateOf(Song& song) { return snapshot(song); }
    // The state to go back to, or none; the current song becomes a redo step.
    std::optional<QByteArray> undo(Song& current);
    // The state to go forward to, or none; the current song becomes an undo step.
    std::optional<QByteArray> redo(Song& current);
    // Forgets everything: another song was opened, or the song was closed.
    void clear();

    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }
    qsizetype undoCount() const { return m_undoStack.size(); }
    qsizetype redoCount() const { return m_redoStack.size(); }

private:
    // An empty buffer when the song cannot be encoded: restoring it then
    // changes nothing, but the step still counts.
    static QByteArray snapshot(Song& song);

    QList<QByteArray> m_undoStack;
    QList<QByteArray> m_redoStack;
};

} // namespace vesperon

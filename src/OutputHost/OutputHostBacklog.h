#pragma once

#include "OutputHostProtocol.h"

#include <QByteArray>

#include <deque>
#include <functional>

namespace vesperon {

// The commands a slow output host has not taken yet, in the order the live
// controller made them. A command that a later one makes pointless is dropped,
// but only where no command between the two acts on what it set: "picture A,
// pause, picture B" stays as it is, since the pause acts on the medium that A
// put on air, while "picture A, theme, picture B" leaves "theme, picture B".
// Nothing is ever moved: the host applies what remains in the order it was
// made. The rule, command by command, is spelled out in the source.
// Value, one thread.
class OutputHostBacklog {
public:
    struct Entry {
        OutputHostProtocol::Command command;
        // The command's frame, encoded once.
        QByteArray bytes;
    };

    // Appends the command, then drops what it (and what that frees) makes pointless.
    void push(OutputHostProtocol::Command command, QByteArray bytes);
    Entry takeFirst();
    // Keeps only the entries `keep` accepts, in order.
    void keepOnly(const std::function<bool(const OutputHostProtocol::Command&)>& keep);
    void clear();

    bool isEmpty() const { return m_entries.empty(); }
    int size() const { return int(m_entries.size()); }
    // The frames' bytes together.
    qint64 bytes() const { return m_bytes; }
    const std::deque<Entry>& entries() const { return m_entries; }

private:
    void coalesce();

    std::deque<Entry> m_entries;
    qint64 m_bytes = 0;
};

} // namespace vesperon

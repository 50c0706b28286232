#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vesperon {

// Where the program's diagnostics go. Installed once at start-up, before
// anything logs: every Qt message (the one logging helper's lines included)
// is written to vesperon.log under $XDG_STATE_HOME/vesperon/ (by default
// ~/.local/state/vesperon/), bounded at 5 MB and rotated keeping three old
// files. The terminal shows only what the operator must see: critical and
// fatal messages. Libraries that write to the process's standard error
// themselves (ALSA on a machine without a sound card, GStreamer, Qt's plugins
// before the handler) are caught by redirecting that descriptor into the log;
// the terminal is kept through a duplicate.
//
// With VESPERON_LOG_STDERR=1 in the environment (the test runner sets it),
// standard error is left alone and every message is also written there in
// Qt's own format, so tests that read a child's diagnostics keep them.
// Main thread, once; a reader thread of its own drains standard error.
namespace ProgramLog {

struct Options {
    QString folder;                    // empty: $XDG_STATE_HOME/vesperon
    qint64 maxBytes = 5 * 1024 * 1024; // per file
    int keptFiles = 3;                 // old files beside the current one
    bool terminalShowsAll = false;     // also set by VESPERON_LOG_STDERR=1
};

// $XDG_STATE_HOME/vesperon, or ~/.local/state/vesperon when the variable is
// unset or not an absolute path.
QString defaultFolder();

// Installs the message handler and the redirection; a second call does nothing.
// Answers the log file's path.
QString install(Options options = {});

// Cuts the bytes read from standard error into lines. A library that writes
// without ever ending its line must not grow the reader without bound: a
// line longer than maxLineBytes is handed on in pieces of that size.
class LineCutter {
public:
    static constexpr qsizetype maxLineBytes = 64 * 1024;

    explicit LineCutter(std::function<void(const QByteArray& line)> line) : m_line(std::move(line)) {}

    void append(const char* bytes, qsizetype size);
    // The unfinished last line, when the stream ends.
    void finish();
    qsizetype pending() const { return m_pending.size(); }

private:
    std::function<void(const QByteArray& line)> m_line;
    QByteArray m_pending;
};

} // namespace ProgramLog

} // namespace vesperon

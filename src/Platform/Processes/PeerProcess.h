#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace vesperon {

// The few process calls the program needs to look after a helper process it
// did not necessarily start itself (the output host, which outlives a killed
// program): who is at the other end of a local socket, ending a process by
// its id, and starting a child that leaves this program's session. Any thread;
// nothing here blocks.
namespace PeerProcess {

// The process at the other end of a connected Unix socket, as the kernel
// recorded it when the connection was made: it cannot be made up by the peer.
struct Credentials {
    qint64 pid = 0;
    quint32 uid = 0;
    bool operator==(const Credentials&) const = default;
};
std::optional<Credentials> ofSocket(qintptr socketDescriptor);

quint32 ownUserID();

// Ends the process at once (SIGKILL). False when there is no such process
// or it is not ours to end.
bool kill(qint64 pid);
// The process exists (a zombie counts until it is reaped).
bool exists(qint64 pid);
// The process no longer runs: gone, or a zombie (its files, sockets among
// them, are closed).
bool hasEnded(qint64 pid);

// Runs in a child between fork and exec (QProcess::setChildProcessModifier):
// the child gets a session of its own, so that neither the end of this
// program (killed, or its terminal closed) nor a signal to its process group
// reaches it. Only async-signal-safe calls.
std::function<void()> newSessionSetup();

} // namespace PeerProcess
} // namespace vesperon

#pragma once

#include <functional>

namespace vesperon {

// A private two-way byte stream between this process and one child process it
// starts: a Unix socket pair made before the child starts, one end kept here,
// the other handed to the child at a fixed descriptor. No name exists that a
// third process could connect to, and each side sees the other's end as soon
// as the other exits or crashes. Both ends are wrapped in QLocalSocket by
// their users. Main thread.
class ProcessChannel {
public:
    // Where the child finds its end.
    static constexpr int childDescriptor = 3;

    ProcessChannel();
    ~ProcessChannel();
    ProcessChannel(const ProcessChannel&) = delete;
    ProcessChannel& operator=(const ProcessChannel&) = delete;

    // False when the system gave no socket pair (descriptors exhausted).
    bool isOpen() const { return m_ownEnd >= 0 && m_childEnd >= 0; }
    // Our end, handed over to the caller (who closes it from then on); -1 when not open.
    int takeOwnEnd();
    // Runs in the child between fork and exec: puts the child's end at
    // childDescriptor, open across exec, and has the child killed when this
    // process ends. Only async-signal-safe calls.
    std::function<void()> childSetup() const;
    // Once the child started (or failed to): this process's copy of the child's end is closed.
    void closeChildEnd();

    // In the child: its end of the channel, kept from its own children;
    // -1 when the process was not started with one.
    static int inheritedEnd();

private:
    int m_ownEnd = -1;
    int m_childEnd = -1;
};

} // namespace vesperon

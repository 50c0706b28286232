#pragma once

#include "OutputHostProtocol.h"

#include <QByteArray>

#include <optional>

namespace vesperon {

// The host's reading of a controller's frames as commands: each frame is one
// command, but for an ApplyCommand too large for one frame, whose ApplyPart
// frames are put back together here and decoded as the whole command.
//
// Guarantees: the parts are taken only as the program writes them, strictly:
// the first at offset 0, each next one right where the bytes so far end, all
// naming the same total, which is beyond maxPartBytes and at most
// maxApplyBytes, and no other frame between them. Anything else throws
// OutputHostProtocol::Error and leaves nothing held, so a broken or hostile
// sequence is never applied, not even in part; what a connection holds of a
// picture never exceeds the total its first part named. The put-together
// frame must be an ApplyCommand that decodes.
// Value, one thread.
class CommandAssembler {
public:
    // The command this frame completes: the frame's own, or the ApplyCommand
    // its last part completes; none while the picture's parts are still
    // coming. Throws OutputHostProtocol::Error.
    std::optional<OutputHostProtocol::Command> take(const QByteArray& frame);

    // Parts of a picture have come and its last has not.
    bool isAssembling() const { return m_total > 0; }
    // The picture's bytes held so far.
    qsizetype heldBytes() const { return m_assembly.size(); }

private:
    std::optional<OutputHostProtocol::Command> takeFrame(const QByteArray& frame);
    [[noreturn]] static void refuse(const QString& why);

    QByteArray m_assembly;
    // The size the parts named; 0 while none are coming.
    qsizetype m_total = 0;
};

} // namespace vesperon

#pragma once

#include <QLoggingCategory>
#include <QString>

// One logging category per module; each module declares its own with
// Q_DECLARE_LOGGING_CATEGORY in a header of its own.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace vesperon {

// Writes one of the system's fixed diagnostic lines, "Vesperon: " + message.
void diagnostic(const QString& message);

} // namespace vesperon

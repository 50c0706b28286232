/*
 * Defines the platform logging category and prints diagnostic lines without quotation marks.
 */
#include "Log.h"

Q_LOGGING_CATEGORY(lcPlatform, "vesperon.platform")

namespace vesperon {

void diagnostic(const QString& message)
{
    qInfo().noquote() << QStringLiteral("Vesperon: ") + message;
}

} // namespace vesperon

/*
 * Makes identifiers from Qt's random UUIDs, raising their lower-case hex.
 */
#include "Uuid.h"

#include <QUuid>

namespace vesperon {

QString newUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace vesperon

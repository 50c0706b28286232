/*
 * Gives the program its version and build number from macros that must expand to string literals.
 */
#include "BuildInfo.h"

namespace vesperon::BuildInfo {

QString version()
{
    return QStringLiteral(VESPERON_VERSION);
}

QString buildNumber()
{
    return QStringLiteral(VESPERON_BUILD_NUMBER);
}

QString updateFeedAddress()
{
    return {};
}

QString updatePublicKey()
{
    return {};
}

} // namespace vesperon::BuildInfo

/*
 * Looks up a role's display text in the header's constexpr table.
 */
#include "OutputConfiguration.h"

namespace vesperon::OutputRoles {

QString label(OutputRole role)
{
    return table.label(role);
}

} // namespace vesperon::OutputRoles

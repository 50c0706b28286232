/*
 * Turns output roles into words and labels, and words back into roles, through one shared table.
 */
#include "OutputConfiguration.h"

namespace vesperon::OutputRoles {

QString toString(OutputRole role)
{
    return table.word(role);
}

std::optional<OutputRole> fromString(const QString& raw)
{
    return table.fromWord(raw);
}

QString label(OutputRole role)
{
    return table.label(role);
}

} // namespace vesperon::OutputRoles

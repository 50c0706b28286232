/*
 * Holds the software-update state and emits changed() after a setter has replaced a value with a
 * different one.
 */
#include "UpdateStatus.h"

namespace vesperon {

// True only when the value differed. Two empty optionals compare equal, so clearing a date that
// was never set emits nothing.
template <typename T> static bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

void UpdateStatus::setLastCheck(const std::optional<QDateTime>& when)
{
    if (assign(m_lastCheck, when))
        emit changed();
}

void UpdateStatus::setChecksAutomatically(bool checks)
{
    if (assign(m_checksAutomatically, checks))
        emit changed();
}

void UpdateStatus::setWaitingForQuiet(bool waiting)
{
    if (assign(m_isWaitingForQuiet, waiting))
        emit changed();
}

void UpdateStatus::setAvailable(bool available)
{
    if (assign(m_isAvailable, available))
        emit changed();
}

} // namespace vesperon

#include "moc_UpdateStatus.cpp"

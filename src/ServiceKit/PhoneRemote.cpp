/*
 * Clears both state flags before signalling, and signals only if either was set.
 */
#include "PhoneRemote.h"

namespace vesperon {

void PhoneRemote::stop()
{
    if (!m_isOn && !m_isStarting)
        return;
    m_isOn = false;
    m_isStarting = false;
    emit changed();
}

} // namespace vesperon

#include "moc_PhoneRemote.cpp"

/*
 * Keeps the mode flag, the prompt flag and a PIN that is read once, in the constructor.
 * requestExit() chooses between raising the prompt and setOn(false), which clears the prompt as
 * well.
 */
#include "VolunteerMode.h"

#include "ServiceKitLog.h"

#include <Platform/Settings.h>

namespace vesperon {

namespace {
const QString kIsOn = QStringLiteral("volunteerMode.isOn");
const QString kPin = QStringLiteral("volunteerMode.pin");
} // namespace

VolunteerMode::VolunteerMode(QObject* parent) : QObject(parent)
{
    m_isOn = Settings::value(kIsOn).toBool();
    const QString stored = Settings::value(kPin).toString();
    // Absent or malformed text leaves m_pin empty, and requestExit() then turns the mode off
    // without asking.
    if (isValidPIN(stored))
        m_pin = stored;
}

bool VolunteerMode::isValidPIN(const QString& text)
{
    if (text.size() != 4)
        return false;
    // Compared with the ASCII range, so digits of other scripts are refused.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

void VolunteerMode::setIsAskingPIN(bool asking)
{
    if (m_isAskingPIN == asking)
        return;
    m_isAskingPIN = asking;
    emit changed();
}

void VolunteerMode::setOn(bool on)
{
    // Taken before the members change; closing an open prompt counts as a change even if the mode
    // was already off.
    const bool differs = m_isOn != on || (!on && m_isAskingPIN);
    m_isOn = on;
    if (!on)
        m_isAskingPIN = false;
    if (!Settings::set(kIsOn, on))
        qCWarning(lcServiceKit) << "volunteer mode" << on << "not stored";
    if (differs)
        emit changed();
}

void VolunteerMode::requestExit()
{
    if (!m_isOn)
        return;
    if (m_pin)
        setIsAskingPIN(true);
    else
        setOn(false);
}

} // namespace vesperon

#include "moc_VolunteerMode.cpp"

#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vesperon {

// Volunteer mode: the simplified operator screen, and the PIN that guards
// leaving it. Reads "volunteerMode.isOn" and "volunteerMode.pin" once when
// made; setOn() writes "volunteerMode.isOn" on every call. The PIN entry and
// the volunteer view arrive with the service aids' own issue (#20).
// Lives on the main thread.
class VolunteerMode : public QObject {
    Q_OBJECT

public:
    explicit VolunteerMode(QObject* parent = nullptr);

    bool isOn() const { return m_isOn; }
    bool isAskingPIN() const { return m_isAskingPIN; }
    void setIsAskingPIN(bool asking);
    const std::optional<QString>& pin() const { return m_pin; }

    void setOn(bool on);
    // Only while on: asks for the PIN when one is set, else turns the mode off.
    void requestExit();

    // Exactly four ASCII digits.
    static bool isValidPIN(const QString& text);

signals:
    void changed();

private:
    bool m_isOn = false;
    bool m_isAskingPIN = false;
    std::optional<QString> m_pin;
};

} // namespace vesperon

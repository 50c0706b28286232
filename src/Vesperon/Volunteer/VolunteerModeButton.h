#pragma once

#include <QToolButton>

class QFrame;
class QLabel;
class QLineEdit;

namespace vesperon {

class VolunteerMode;

// The title-row button that opens volunteer mode's setup: the lock number
// shown in clear for the operator, then "시작". A number that is neither four
// digits nor empty keeps the popup open with its error line and the mode off.
// Main thread.
class VolunteerModeButton : public QToolButton {
    Q_OBJECT

public:
    explicit VolunteerModeButton(VolunteerMode& volunteer, QWidget* parent = nullptr);

    void openSetup();
    void start();

    QFrame& setup() const { return *m_setup; }
    QLineEdit& pinField() const { return *m_pinField; }
    bool isInvalid() const { return m_invalid; }

private:
    VolunteerMode& m_volunteer;
    QFrame* m_setup = nullptr;
    QLineEdit* m_pinField = nullptr;
    QLabel* m_error = nullptr;
    bool m_invalid = false;
};

} // namespace vesperon

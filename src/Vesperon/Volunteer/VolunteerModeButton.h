#pragma once

#include <QToolButton>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vesperon {

class VolunteerMode;

// The title-row button that opens volunteer mode's setup: the lock number,
// then "시작". A number once set is never shown again (only its digest is
// kept): the setup says that one is set, a new number replaces it, an empty
// field keeps it, and "번호 지우기" removes it. A number that is neither four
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
    QPushButton& clearPinButton() const { return *m_clearPin; }
    bool isInvalid() const { return m_invalid; }

private:
    void showPinState();

    VolunteerMode& m_volunteer;
    QFrame* m_setup = nullptr;
    QLineEdit* m_pinField = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_clearPin = nullptr;
    bool m_invalid = false;
};

} // namespace vesperon

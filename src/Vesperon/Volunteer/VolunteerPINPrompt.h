#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vesperon {

class OwnerAuthenticator;
class VolunteerMode;

// The lock-number prompt laid over the whole volunteer screen while volunteer
// mode asks for the PIN: tests the number as the fourth character is typed
// (or on Return), empties the entry after a wrong number and keeps the
// message until the next key; Escape, "취소" and a click on the dark backdrop
// dismiss it; "컴퓨터 암호로 열기" asks the owner check, whose success ends the
// mode only for the prompt that asked. The key that ends the mode closes the
// prompt by itself; the keys the volunteer still meant for it after that
// (the habitual Return) are kept from the live slides (ClosingKeyGuard). Made
// afresh for each showing. Main thread.
class VolunteerPINPrompt : public QWidget {
    Q_OBJECT

public:
    VolunteerPINPrompt(VolunteerMode& volunteer, OwnerAuthenticator* owner, QWidget* parent = nullptr);
    ~VolunteerPINPrompt() override;

    QLineEdit& entry() const { return *m_entry; }
    bool isWrong() const { return m_wrong; }
    QWidget& card() const { return *m_card; }

    void submit();
    void cancel();
    void askOwnerPassword();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited();
    void setWrong(bool wrong);

    VolunteerMode& m_volunteer;
    OwnerAuthenticator* m_owner = nullptr;
    QWidget* m_card = nullptr;
    QLineEdit* m_entry = nullptr;
    QLabel* m_message = nullptr;
    bool m_wrong = false;
    // The last key pressed while the prompt showed: the one that ends the
    // mode, when the entry ends it.
    std::unique_ptr<QKeyEvent> m_lastKey;
};

} // namespace vesperon

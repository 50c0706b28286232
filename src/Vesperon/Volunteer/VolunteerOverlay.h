#pragma once

#include "VolunteerModeButton.h"
#include "VolunteerView.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMainWindow;

namespace vesperon {

class OwnerAuthenticator;

// Puts volunteer mode into the control window: the button in its title row's
// place for it, and the volunteer screen over the window's content exactly
// while the mode is on. The content stays as it is but hidden under the
// screen (its monitors are native windows, which no widget can cover), so it
// takes no clicks, while the window's key filter keeps running the service.
// Main thread; a child of the window.
class VolunteerOverlay : public QObject {
    Q_OBJECT

public:
    // Without an owner check in the stores, the computer's own (PAM, with the
    // program's password dialog) is used.
    VolunteerOverlay(QMainWindow& window, const VolunteerView::Stores& stores);
    ~VolunteerOverlay() override;

    VolunteerView* view() const { return m_view; }
    VolunteerModeButton* button() const { return m_button; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();

    QMainWindow& m_window;
    VolunteerView::Stores m_stores;
    QPointer<VolunteerView> m_view;
    QPointer<VolunteerModeButton> m_button;
    std::unique_ptr<OwnerAuthenticator> m_ownOwner;
};

} // namespace vesperon

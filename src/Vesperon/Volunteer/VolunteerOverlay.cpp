/*
 * Shows the VolunteerView over the control window while VolunteerMode is on and removes it when
 * the mode goes off; follow() is the one place that makes or drops the view. The constructor
 * settles the owner check and the button first, then connects to changed and calls follow() once
 * itself, so a mode that is already on gets its screen too.
 */
#include "VolunteerOverlay.h"

#include "OwnerPasswordDialog.h"
#include "VolunteerModeButton.h"

#include <Platform/Volunteer/PamOwnerAuthenticator.h>

#include <ServiceKit/Volunteer/VolunteerMode.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QMainWindow>

namespace vesperon {

VolunteerOverlay::VolunteerOverlay(QMainWindow& window, const VolunteerView::Stores& stores)
    : QObject(&window), m_window(window), m_stores(stores)
{
    setObjectName(QStringLiteral("volunteerOverlay"));
    if (!m_stores.owner) {
        // The QPointer turns null with the window, so a late call of the lambda passes no dangling
        // parent.
        QPointer<QMainWindow> parent(&window);
        m_ownOwner = std::make_unique<PamOwnerAuthenticator>(
            [parent](const QString& reason) { return OwnerPasswordDialog::ask(reason, parent.data()); });
        // Only a raw pointer: m_ownOwner keeps the object alive for the views made later.
        m_stores.owner = m_ownOwner.get();
    }
    if (auto* place = window.findChild<QWidget*>(QStringLiteral("volunteerModeButton"))) {
        if (!place->layout()) {
            auto* layout = new QHBoxLayout(place);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        m_button = new VolunteerModeButton(*m_stores.volunteer, place);
        place->layout()->addWidget(m_button);
    }
    window.installEventFilter(this);
    connect(m_stores.volunteer, &VolunteerMode::changed, this, &VolunteerOverlay::follow);
    follow();
}

VolunteerOverlay::~VolunteerOverlay() = default;

void VolunteerOverlay::follow()
{
    QWidget* content = m_window.centralWidget();
    const bool on = m_stores.volunteer->isOn();
    // Acts only when mode and view disagree, so repeated changed signals do nothing.
    if (on && !m_view) {
        m_view = new VolunteerView(m_stores, &m_window);
        place();
        if (content)
            content->hide();
        m_view->show();
        m_view->raise();
    } else if (!on && m_view) {
        if (content)
            content->show();
        m_view->hide();
        // Deletion waits for the event loop, as the signal may come from a click inside the view.
        m_view->deleteLater();
        m_view = nullptr;
    }
}

void VolunteerOverlay::place()
{
    if (!m_view)
        return;
    // Everything below the menu bar, the status bar included.
    QRect area = m_window.rect();
    // bottom() is the last row inside: a menu 30 high at 0 ends at 29, so the view starts at 30.
    if (QWidget* menu = m_window.menuWidget(); menu && menu->isVisible())
        area.setTop(menu->geometry().bottom() + 1);
    m_view->setGeometry(area);
}

bool VolunteerOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // LayoutRequest counts too, since the menu bar can change height while the window keeps its
    // size.
    if (watched == &m_window && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    return QObject::eventFilter(watched, event);
}

} // namespace vesperon

#include "moc_VolunteerOverlay.cpp"

/*
 * Keeps one message box in step with the controller's NDI problem. Each outputOptionsChanged runs
 * present(), which updates, replaces, closes or opens the box; finishing the box runs dismiss(),
 * which clears the problem in the controller.
 */
#include "NDIAlert.h"

#include <LiveKit/LiveController.h>

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace vesperon {

NDIAlert::NDIAlert(LiveController& live, QWidget* window, QObject* parent)
    : QObject(parent), openURL([](const QUrl& url) { QDesktopServices::openUrl(url); }), m_live(live), m_window(window)
{
    connect(&m_live, &LiveController::outputOptionsChanged, this, &NDIAlert::present);
    // Shows a problem that was already there before the connection was made.
    present();
}

NDIAlert::~NDIAlert()
{
    if (QMessageBox* open = m_alert.data()) {
        // The box belongs to the window, not to this object. Disconnecting first keeps its end
        // from counting as a dismissal.
        open->disconnect(this);
        delete open;
    }
}

QMessageBox* NDIAlert::alert() const
{
    return m_alert.data();
}

void NDIAlert::present()
{
    const std::optional<NDIError>& problem = m_live.ndiProblem();
    const bool offersTools = problem && problem->kind() != NDIError::Kind::senderFailed;
    if (QMessageBox* open = m_alert.data()) {
        // The button itself records which variant is up, so a new message of the same variant only
        // replaces the text.
        const bool hasTools = open->findChild<QPushButton*>(QStringLiteral("getTools")) != nullptr;
        if (problem && hasTools == offersTools) {
            open->setText(problem->message());
            return;
        }
        // Gone, or now a problem with other buttons: the alert is made anew,
        // and closing this one is not the operator's dismissal.
        m_alert = nullptr;
        open->disconnect(this);
        open->close();
    }
    if (!problem)
        return;

    auto* alert = new QMessageBox(m_window);
    alert->setObjectName(QStringLiteral("ndiAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("NDI"));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(problem->message());
    if (offersTools) {
        QPushButton* tools = alert->addButton(QStringLiteral("NDI Tools 받기"), QMessageBox::ActionRole);
        tools->setObjectName(QStringLiteral("getTools"));
        connect(tools, &QPushButton::clicked, this, [this] {
            if (openURL)
                openURL(NDIError::toolsURL());
        });
    }
    QPushButton* ok = alert->addButton(QStringLiteral("확인"), QMessageBox::RejectRole);
    ok->setObjectName(QStringLiteral("confirm"));
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    // Every button ends the box, the tools button included, so each choice leads to dismiss().
    connect(alert, &QMessageBox::finished, this, &NDIAlert::dismiss);
    m_alert = alert;
    alert->open();
}

void NDIAlert::dismiss()
{
    // Forgotten before the problem is cleared, so that a present() set off by the change does not
    // touch the closing box.
    m_alert = nullptr;
    m_live.setNDIProblem(std::nullopt);
}

} // namespace vesperon

#include "moc_NDIAlert.cpp"

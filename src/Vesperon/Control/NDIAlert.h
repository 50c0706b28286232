#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QMessageBox;
class QWidget;

namespace vesperon {

class LiveController;

// The alert that tells the operator why NDI did not start or stopped. It is up
// exactly while the live controller holds an NDI problem, and every way of
// dismissing it clears the problem, so a failure is shown once and a later
// failure shows again. The only way NDI failures reach the operator.
// Main thread only.
class NDIAlert : public QObject {
    Q_OBJECT
public:
    NDIAlert(LiveController& live, QWidget* window, QObject* parent = nullptr);
    ~NDIAlert() override;

    // Opens the vendor's tools page; the desktop's default handler unless
    // replaced (tests).
    std::function<void(const QUrl&)> openURL;

    // The alert while it is up, none otherwise.
    QMessageBox* alert() const;

private:
    void present();
    void dismiss();

    LiveController& m_live;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_alert;
};

} // namespace vesperon

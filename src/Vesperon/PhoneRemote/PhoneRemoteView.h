#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QButtonGroup;

namespace vesperon {

class LiveController;
class PhoneRemote;

// The sheet of the phone remote: whether it is on, the page to open (the
// remote or the view-only stage), its QR code and addresses, the PIN and how
// many phones are connected. Everything comes from the controller and is
// redrawn when it changes; the sheet keeps only the chosen page. Closing it
// leaves the remote running.
class PhoneRemoteView : public QDialog {
    Q_OBJECT

public:
    enum class Page { remote, stage };

    PhoneRemoteView(PhoneRemote& remote, LiveController& live, QWidget* parent = nullptr);
    // The output menu's entry: starts the remote unless it is on or starting,
    // and opens the sheet as a window-modal sheet that deletes itself.
    static PhoneRemoteView* present(PhoneRemote& remote, LiveController& live, QWidget* parent);

    Page page() const { return m_page; }
    void setPage(Page page);
    static QString label(Page page);
    static QString path(Page page);

    // A QR code of the text at level M, 8 pixels per module inside a quiet
    // zone of 4 modules; a null image when the text cannot be encoded.
    static QImage qrCode(const QString& text);

    // What the sheet shows now, for tests.
    QString middleText() const;
    QStringList addressLines() const;
    QString qrText() const { return m_qrText; }
    QImage qrImage() const { return m_qrImage; }

private:
    void redraw();
    QWidget* buildPanel();

    QPointer<PhoneRemote> m_remote;
    LiveController& m_live;
    Page m_page = Page::remote;
    QStackedWidget* m_middle = nullptr;
    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_panel = nullptr;
    QButtonGroup* m_pages = nullptr;
    QLabel* m_qr = nullptr;
    QLabel* m_hint = nullptr;
    QVBoxLayout* m_addressList = nullptr;
    QLabel* m_pin = nullptr;
    QLabel* m_connected = nullptr;
    QPushButton* m_onOff = nullptr;
    QString m_qrText;
    QImage m_qrImage;
};

} // namespace vesperon

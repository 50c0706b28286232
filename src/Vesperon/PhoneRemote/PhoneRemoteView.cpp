/*
 * Shows the state of a phone remote in a dialog: QR code, addresses and PIN while it is on, a busy
 * bar while it starts, or else a message. redraw() works all of this out anew from the remote; it
 * runs at the end of the constructor, on each change the remote reports and after a page switch.
 * The on/off button only starts or stops the remote, and its label follows with the next redraw().
 * The close button just accepts the dialog and does not stop the remote.
 */
#include "PhoneRemoteView.h"

#include <LiveKit/LiveController.h>
#include <RemoteKit/PhoneRemote.h>

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qrencode.h>

#include <memory>

namespace vesperon {
namespace {

constexpr int modulePixels = 8;
// A QR code needs a blank margin of four modules on each side for a camera to find it.
constexpr int quietModules = 4;

QLabel* secondary(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // A palette role and not a fixed colour, so the dimmed text follows light and dark themes.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

PhoneRemoteView::PhoneRemoteView(PhoneRemote& remote, LiveController& live, QWidget* parent)
    : QDialog(parent), m_remote(&remote), m_live(live)
{
    setObjectName(QStringLiteral("phoneRemoteSheet"));
    setWindowTitle(QStringLiteral("휴대폰 리모컨"));
    setFixedWidth(340);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("휴대폰 리모컨"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    m_middle = new QStackedWidget;
    m_panel = buildPanel();
    m_progress = new QProgressBar;
    // A range of 0 to 0 turns the bar into a busy indicator, since no measure of progress is at
    // hand.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_message = secondary(QString());
    m_message->setObjectName(QStringLiteral("phoneRemoteMessage"));
    m_middle->addWidget(m_panel);
    m_middle->addWidget(m_progress);
    m_middle->addWidget(m_message);
    column->addWidget(m_middle);

    auto* buttons = new QHBoxLayout;
    m_onOff = new QPushButton;
    m_onOff->setObjectName(QStringLiteral("phoneRemoteOnOff"));
    // Keeps Return with the close button, even while this one has the focus.
    m_onOff->setAutoDefault(false);
    connect(m_onOff, &QPushButton::clicked, this, [this] {
        if (!m_remote)
            return;
        // A start still under way counts as on, so a second click calls it off and does not start
        // another. redraw() uses the same test for the label.
        if (m_remote->isOn() || m_remote->isStarting())
            m_remote->stop();
        else
            m_remote->start(m_live, PhoneRemote::ports());
    });
    auto* close = new QPushButton(QStringLiteral("닫기"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_onOff);
    buttons->addStretch();
    buttons->addWidget(close);
    column->addLayout(buttons);

    connect(&remote, &PhoneRemote::changed, this, &PhoneRemoteView::redraw);
    // A remote that is already running may have no change to report for a while, so the view is
    // filled at once.
    redraw();
}

PhoneRemoteView* PhoneRemoteView::present(PhoneRemote& remote, LiveController& live, QWidget* parent)
{
    // Done before the dialog is built, so its first redraw() reads the remote after the start was
    // asked for. A remote that is on or starting is left as it is.
    if (!remote.isOn() && !remote.isStarting())
        remote.start(live, PhoneRemote::ports());
    auto* sheet = new PhoneRemoteView(remote, live, parent);
    // The dialog deletes itself when closed, so the returned pointer must not be used after that.
    // open() returns at once and does not wait for the closing.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

// Only lays the widgets out; redraw() fills in the code, the hint, the addresses, the PIN and the
// count.
QWidget* PhoneRemoteView::buildPanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* picker = new QWidget;
    picker->setFixedWidth(200);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one segment releases the other. The
    // page's number serves as the button's id, and idClicked turns it back into a page.
    m_pages = new QButtonGroup(this);
    for (Page page : {Page::remote, Page::stage}) {
        auto* segment = new QPushButton(label(page));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setChecked(page == m_page);
        m_pages->addButton(segment, int(page));
        segments->addWidget(segment);
    }
    connect(m_pages, &QButtonGroup::idClicked, this, [this](int id) { setPage(Page(id)); });
    column->addWidget(picker, 0, Qt::AlignHCenter);

    m_qr = new QLabel;
    m_qr->setObjectName(QStringLiteral("phoneRemoteQR"));
    // The code is drawn at 180 pixels, which leaves 8 white pixels on each side. The background is
    // white in dark themes too, as the code needs the contrast.
    m_qr->setFixedSize(196, 196);
    m_qr->setAlignment(Qt::AlignCenter);
    m_qr->setStyleSheet(QStringLiteral("background: white; border-radius: 8px;"));
    column->addWidget(m_qr, 0, Qt::AlignHCenter);

    m_hint = secondary(QString());
    column->addWidget(m_hint);

    m_addressList = new QVBoxLayout;
    m_addressList->setSpacing(2);
    column->addLayout(m_addressList);

    auto* pinRow = new QHBoxLayout;
    pinRow->setSpacing(6);
    pinRow->addStretch();
    auto* pinLabel = new QLabel(QStringLiteral("PIN"));
    pinLabel->setForegroundRole(QPalette::PlaceholderText);
    pinRow->addWidget(pinLabel);
    m_pin = new QLabel;
    m_pin->setObjectName(QStringLiteral("phoneRemotePIN"));
    QFont pinFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    pinFont.setPixelSize(30);
    pinFont.setBold(true);
    m_pin->setFont(pinFont);
    m_pin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pinRow->addWidget(m_pin);
    pinRow->addStretch();
    column->addLayout(pinRow);

    m_connected = new QLabel;
    m_connected->setObjectName(QStringLiteral("phoneRemoteConnected"));
    m_connected->setAlignment(Qt::AlignCenter);
    column->addWidget(m_connected);
    return panel;
}

QString PhoneRemoteView::label(Page page)
{
    return page == Page::remote ? QStringLiteral("리모컨") : QStringLiteral("스테이지");
}

// The part added to each address: nothing for the remote page, which is served at the address
// itself.
QString PhoneRemoteView::path(Page page)
{
    return page == Page::remote ? QString() : QStringLiteral("/stage");
}

void PhoneRemoteView::setPage(Page page)
{
    m_page = page;
    // After a click the segment is already checked and this does nothing; it matters when the page
    // is set from code. setChecked() does not fire idClicked, so this does not come back here.
    if (QAbstractButton* button = m_pages->button(int(page)))
        button->setChecked(true);
    redraw();
}

QImage PhoneRemoteView::qrCode(const QString& text)
{
    const QByteArray message = text.toUtf8();
    // Version 0 lets the library pick the smallest code that holds the text. It returns null for
    // text that is empty or too long, and the caller then gets a null image. The pointer frees the
    // code with the library's own function on every way out.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(message.constData(), 0, QR_ECLEVEL_M),
                                                         &QRcode_free);
    if (!code)
        return {};
    // For a code 25 modules wide this is 25 + 8 = 33 modules, so the image is 264 pixels on a
    // side.
    const int modules = code->width + 2 * quietModules;
    QImage image(modules * modulePixels, modules * modulePixels, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The low bit of each byte tells a dark module.
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quietModules) * modulePixels, (y + quietModules) * modulePixels, modulePixels,
                                 modulePixels, Qt::black);
        }
    }
    return image;
}

// Reads back from the widgets what the middle shows: the PIN for the panel, an ellipsis for the
// busy bar, otherwise the message.
QString PhoneRemoteView::middleText() const
{
    if (m_middle->currentWidget() == m_panel)
        return m_pin->text();
    if (m_middle->currentWidget() == m_progress)
        return QStringLiteral("…");
    return m_message->text();
}

// Reads the labels that redraw() last put in the list. They stay there while another page is
// shown, so this can return addresses when the panel is hidden.
QStringList PhoneRemoteView::addressLines() const
{
    QStringList lines;
    for (int i = 0; i < m_addressList->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(m_addressList->itemAt(i)->widget()))
            lines.append(label->text());
    }
    return lines;
}

void PhoneRemoteView::redraw()
{
    if (!m_remote)
        return;
    const PhoneRemote& remote = *m_remote;
    const QStringList addresses = remote.addresses();
    // A remote that is on but has no address gives a phone nothing to open, so it falls through to
    // the message page, where isOn() is asked again to choose the text.
    if (remote.isOn() && !addresses.isEmpty()) {
        m_middle->setCurrentWidget(m_panel);
        const QString suffix = path(m_page);
        // The code can hold just one address, so it takes the first; the list below shows them
        // all.
        m_qrText = addresses.first() + suffix;
        m_qrImage = qrCode(m_qrText);
        // Fast scaling keeps the modules pure black and white, where smoothing would blur their
        // edges. A null image clears the code shown before.
        m_qr->setPixmap(m_qrImage.isNull() ? QPixmap()
                                           : QPixmap::fromImage(m_qrImage.scaled(180, 180, Qt::IgnoreAspectRatio,
                                                                                 Qt::FastTransformation)));
        m_hint->setText(m_page == Page::remote ? QStringLiteral("같은 Wi-Fi에서 카메라로 찍거나 주소를 여세요")
                                               : QStringLiteral("보기 전용 · 같은 Wi-Fi에서 찍거나 주소를 여세요"));
        // takeAt() gives up the item but does not delete its widget, so both are deleted here.
        // Without that the old lines would stay visible in the panel.
        while (QLayoutItem* item = m_addressList->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        for (const QString& address : addresses) {
            auto* line = new QLabel(address + suffix);
            line->setFont(mono);
            line->setAlignment(Qt::AlignCenter);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_addressList->addWidget(line);
        }
        m_pin->setText(remote.pin());
        const int count = remote.connectedCount();
        if (count > 0) {
            m_connected->setText(QStringLiteral("휴대폰 %1대 연결됨").arg(count));
            m_connected->setStyleSheet(QStringLiteral("color: #30d158;"));
        } else {
            m_connected->setText(QStringLiteral("연결된 휴대폰 없음"));
            // Removes the green of an earlier connection, which would otherwise win over the
            // palette role set next.
            m_connected->setStyleSheet(QString());
            m_connected->setForegroundRole(QPalette::PlaceholderText);
        }
    } else if (remote.isStarting()) {
        m_middle->setCurrentWidget(m_progress);
    } else {
        m_middle->setCurrentWidget(m_message);
        if (remote.isOn())
            m_message->setText(QStringLiteral("Wi-Fi에 연결되어 있지 않습니다"));
        else if (remote.startFailed())
            m_message->setText(QStringLiteral("켤 수 없습니다. 포트 8080–8099가 모두 사용 중입니다."));
        else
            m_message->setText(QStringLiteral("꺼져 있음"));
    }
    const bool running = remote.isOn() || remote.isStarting();
    m_onOff->setText(running ? QStringLiteral("끄기") : QStringLiteral("켜기"));
}

} // namespace vesperon

#include "moc_PhoneRemoteView.cpp"

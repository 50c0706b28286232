/*
 * Lays out one scrolling page of which only the update section changes after construction.
 * UpdateStatus::changed leads to showUpdateStatus, which rewrites that section from the status,
 * and the section's controls act on the update controller in return. The welcome button resets a
 * stored flag and then emits a signal, leaving it to the receiver to show the guide. The version
 * and last-check lines come from small text functions that touch no widget.
 */
#include "AboutSettingsView.h"

#include <Platform/Settings/Settings.h>
#include <ServiceKit/Updates/BuildInfo.h>
#include <ServiceKit/Updates/UpdateController.h>
#include <Vesperon/VesperonLog.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vesperon {

namespace {

QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The scale multiplies the default point size, so 0.9 turns 10 pt into 9 pt; exactly 1.0 leaves
// the font untouched.
QLabel* body(const QString& text, double scale = 1.0, bool secondary = false)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (scale != 1.0) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
    }
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The parts are passed in without a parent. Adding them to the column puts them under the box,
// which then owns them, and the caller has to place the box in a layout in turn. They appear under
// the heading in the order given.
QWidget* section(const QString& title, std::initializer_list<QWidget*> parts)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(heading(title));
    for (QWidget* part : parts)
        column->addWidget(part);
    return box;
}

// Builds from source use the libraries the system provides; their notices
// travel with the system's packages, this names them for the operator.
QString openSourceText()
{
    return QStringLiteral("Vesperon는 다음 오픈소스 소프트웨어를 씁니다.\n"
                          "Qt 6 (LGPL 3), pugixml (MIT), TagLib (LGPL 2.1), FFmpeg (LGPL 2.1 이상), "
                          "GStreamer (LGPL 2.1 이상)");
}

} // namespace

AboutSettingsView::AboutSettingsView(UpdateController& updates, QWidget* parent) : QWidget(parent), m_updates(updates)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    // Header: icon, name and version, and the way back to the welcome guide.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* icon = new QLabel;
    icon->setFixedSize(64, 64);
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    header->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    auto* title = new QLabel(QStringLiteral("Vesperon"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    names->addWidget(title);
    auto* version = body(QStringLiteral("버전 ") + versionText(), 1.0, true);
    version->setObjectName(QStringLiteral("versionLabel"));
    names->addWidget(version);
    header->addLayout(names);
    header->addStretch(1);
    auto* welcomeAgain = new QPushButton(QStringLiteral("처음 사용 안내 다시 보기"));
    welcomeAgain->setObjectName(QStringLiteral("showWelcomeAgain"));
    connect(welcomeAgain, &QPushButton::clicked, this, [this] {
        // A flag that says seen has to be cleared before the guide is asked for. If storing that
        // fails, the click ends here, so the signal never goes out while the flag still says seen.
        // A flag that is already false needs no write, and the signal follows directly.
        if (Settings::get(WelcomeKeys::seen) && !Settings::set(WelcomeKeys::seen, false)) {
            qCWarning(lcVesperon) << "The welcome guide's flag could not be stored";
            return;
        }
        emit welcomeRequested();
    });
    header->addWidget(welcomeAgain);
    column->addLayout(header);

    // Updates.
    m_availableSection = new QWidget;
    auto* available = new QVBoxLayout(m_availableSection);
    available->setContentsMargins(0, 0, 0, 0);
    available->setSpacing(6);
    m_automaticToggle = new QCheckBox(QStringLiteral("업데이트를 자동으로 확인"));
    m_automaticToggle->setObjectName(QStringLiteral("checksAutomatically"));
    connect(m_automaticToggle, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires when showUpdateStatus sets the box. The status already holds that
        // value then, so the comparison ends the echo; a click by the user differs from the status
        // and is passed on.
        if (on != m_updates.status().checksAutomatically())
            m_updates.setChecksAutomatically(on);
    });
    available->addWidget(m_automaticToggle);
    auto* checkRow = new QHBoxLayout;
    // Starts empty; showUpdateStatus fills it at the end of the constructor.
    m_lastCheckLabel = body(QString(), 0.9, true);
    m_lastCheckLabel->setObjectName(QStringLiteral("lastCheck"));
    checkRow->addWidget(m_lastCheckLabel);
    checkRow->addStretch(1);
    auto* checkNow = new QPushButton(QStringLiteral("지금 확인"));
    checkNow->setObjectName(QStringLiteral("checkNow"));
    connect(checkNow, &QPushButton::clicked, this, [this] { m_updates.checkForUpdates(); });
    checkRow->addWidget(checkNow);
    available->addLayout(checkRow);
    // A widget rather than a bare layout, so that the icon and the text can be hidden together.
    m_waitingRow = new QWidget;
    m_waitingRow->setObjectName(QStringLiteral("waitingForQuiet"));
    auto* waiting = new QHBoxLayout(m_waitingRow);
    waiting->setContentsMargins(0, 0, 0, 0);
    auto* clock = new QLabel;
    // A theme without this icon gives an empty pixmap, and the row then shows its text alone.
    clock->setPixmap(QIcon::fromTheme(QStringLiteral("appointment-soon")).pixmap(14, 14));
    waiting->addWidget(clock);
    auto* waitingText = body(QStringLiteral("새 버전이 있습니다. 송출이 끝나면 알려 드립니다."), 0.85);
    waitingText->setStyleSheet(QStringLiteral("color: #ff9500;"));
    // The stretch gives the text all the width the icon leaves, so it wraps as late as possible.
    waiting->addWidget(waitingText, 1);
    available->addWidget(m_waitingRow);
    available->addWidget(
        body(QStringLiteral("송출 중이거나 봉사자 모드일 때는 업데이트를 확인하지 않습니다. 예배 중에 창이 "
                            "뜨지 않도록 하기 위해서입니다."),
             0.85, true));
    m_unavailableLabel = body(QStringLiteral("이 빌드에는 업데이트 기능이 들어 있지 않습니다. (개발 빌드)"), 0.9, true);
    m_unavailableLabel->setObjectName(QStringLiteral("noUpdater"));
    // Both parts are added, and showUpdateStatus keeps exactly one of them visible.
    column->addWidget(section(QStringLiteral("업데이트"), {m_availableSection, m_unavailableLabel}));

    column->addWidget(
        section(QStringLiteral("개인정보"),
                {body(QStringLiteral(
                    "Vesperon는 사용 기록이나 개인정보를 수집하거나 전송하지 않습니다. 곡과 미디어, 설정은 이 "
                    "컴퓨터에만 저장됩니다.\n구글 드라이브 백업을 켠 경우에만, 사용자가 고른 파일이 사용자 본인의 "
                    "구글 드라이브로 전송됩니다. 개발자에게는 아무것도 전송되지 않습니다."))}));
    // The translator's moral right: the text is credited wherever it is shown as a whole work.
    auto* bibleCredit = body(QStringLiteral("성경 본문은 성경전서 개역한글판(1961)이며, 번역은 대한성서공회가 "
                                            "하였습니다. 본문은 바꾸지 않고 그대로 싣습니다."));
    bibleCredit->setObjectName(QStringLiteral("bibleCredit"));
    column->addWidget(section(QStringLiteral("성경 본문"), {bibleCredit}));
    column->addWidget(section(
        QStringLiteral("상표"),
        {body(QStringLiteral(
            "ProPresenter는 Renewed Vision, Keynote는 Apple Inc., PowerPoint는 Microsoft Corporation, "
            "Google Drive는 Google LLC의 상표입니다. Vesperon는 이들 회사와 관련이 없으며, 이들 회사의 "
            "승인이나 지원을 받지 않았습니다. 파일 가져오기는 사용자가 가진 파일과의 호환을 위한 것입니다."))}));
    auto* notice = body(openSourceText(), 0.85, true);
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(section(QStringLiteral("오픈소스 고지"), {notice}));
    // Takes up spare height, so the sections stay together at the top when the view is taller than
    // the page.
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    // Lets the page follow the width of the view; without it the page would keep its own size and
    // the wrapped labels would not reflow.
    scroll->setWidgetResizable(true);
    // A bar that is always there keeps the text width the same whether or not the page overflows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Comes after the content has its layout, as QScrollArea expects. The scroll area owns the
    // content from here, and the outer layout puts the scroll area under this view, so the whole
    // page is deleted with it.
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(&m_updates.status(), &UpdateStatus::changed, this, &AboutSettingsView::showUpdateStatus);
    // The signal reports only later changes, so the present status has to be shown once by hand.
    showUpdateStatus();
}

// Reads the whole status each time, so it does not matter which value changed. The waiting row
// lies inside the available section and is therefore seen only when both are visible.
void AboutSettingsView::showUpdateStatus()
{
    const UpdateStatus& status = m_updates.status();
    m_availableSection->setVisible(status.isAvailable());
    m_unavailableLabel->setVisible(!status.isAvailable());
    m_automaticToggle->setChecked(status.checksAutomatically());
    m_lastCheckLabel->setText(QStringLiteral("마지막 확인: ") + lastCheckText(status.lastCheck()));
    m_waitingRow->setVisible(status.isWaitingForQuiet());
}

// Version 1.2 with build 34 gives "1.2 (34)". An empty version is replaced by the
// development-build text, and an empty build number drops the brackets along with it.
QString AboutSettingsView::versionText(const QString& version, const QString& buildNumber)
{
    QString text = version.isEmpty() ? QStringLiteral("개발 빌드") : version;
    if (!buildNumber.isEmpty())
        text += QStringLiteral(" (") + buildNumber + QLatin1Char(')');
    return text;
}

QString AboutSettingsView::versionText()
{
    return versionText(BuildInfo::version(), BuildInfo::buildNumber());
}

// No value means that no check has been recorded. A stored time is converted to local time before
// formatting, so 03:00 UTC reads as 12:00 on a computer set to UTC+9; the default locale decides
// the layout of the date.
QString AboutSettingsView::lastCheckText(const std::optional<QDateTime>& lastCheck)
{
    if (!lastCheck)
        return QStringLiteral("아직 확인한 적 없음");
    return QLocale().toString(lastCheck->toLocalTime(), QLocale::ShortFormat);
}

} // namespace vesperon

#include "moc_AboutSettingsView.cpp"

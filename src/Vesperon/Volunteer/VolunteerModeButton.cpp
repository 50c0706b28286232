#include "VolunteerModeButton.h"

#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Vesperon/Widgets/ScreenPlacement.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vesperon {

VolunteerModeButton::VolunteerModeButton(VolunteerMode& volunteer, QWidget* parent)
    : QToolButton(parent), m_volunteer(volunteer)
{
    setObjectName(QStringLiteral("volunteerModeButton"));
    setText(QStringLiteral("봉사자 모드"));
    setToolTip(QStringLiteral("쉬운 화면으로 바꾸기 (Super+Ctrl+V)"));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(QIcon::fromTheme(QStringLiteral("avatar-default")));
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &VolunteerModeButton::openSetup);

    // A popup: a click outside closes it, as a popover would.
    m_setup = new QFrame(this, Qt::Popup);
    m_setup->setObjectName(QStringLiteral("volunteerSetup"));
    m_setup->setFrameShape(QFrame::StyledPanel);
    auto* stack = new QVBoxLayout(m_setup);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("봉사자 모드"), m_setup);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    stack->addWidget(title);
    auto* explanation = new QLabel(QStringLiteral("이전·다음·블랙만 보이는 쉬운 화면"), m_setup);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(explanation);
    m_pinField = new QLineEdit(m_setup);
    m_pinField->setObjectName(QStringLiteral("volunteerPinField"));
    m_pinField->setFixedWidth(220);
    connect(m_pinField, &QLineEdit::returnPressed, this, &VolunteerModeButton::start);
    auto* pinRow = new QHBoxLayout;
    pinRow->addWidget(m_pinField);
    m_clearPin = new QPushButton(QStringLiteral("번호 지우기"), m_setup);
    m_clearPin->setObjectName(QStringLiteral("volunteerPinClear"));
    m_clearPin->setAutoDefault(false);
    connect(m_clearPin, &QPushButton::clicked, this, [this] {
        m_volunteer.setPIN(QString());
        m_pinField->clear();
    });
    pinRow->addWidget(m_clearPin);
    stack->addLayout(pinRow);
    m_error = new QLabel(QStringLiteral("숫자 4자리이거나 비워 두세요"), m_setup);
    m_error->setObjectName(QStringLiteral("volunteerPinError"));
    m_error->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    m_error->hide();
    stack->addWidget(m_error);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* startButton = new QPushButton(QStringLiteral("시작"), m_setup);
    startButton->setObjectName(QStringLiteral("volunteerStart"));
    startButton->setDefault(true);
    connect(startButton, &QPushButton::clicked, this, &VolunteerModeButton::start);
    row->addWidget(startButton);
    stack->addLayout(row);
    connect(&m_volunteer, &VolunteerMode::changed, this, &VolunteerModeButton::showPinState);
    showPinState();
}

void VolunteerModeButton::showPinState()
{
    const bool set = m_volunteer.hasPIN();
    m_pinField->setPlaceholderText(set ? QStringLiteral("잠금 번호 설정됨 · 바꾸려면 새 번호 4자리")
                                       : QStringLiteral("잠금 번호 4자리 (선택)"));
    m_clearPin->setVisible(set);
}

void VolunteerModeButton::openSetup()
{
    // The number is never read back: the field starts empty and says whether one is set.
    m_pinField->clear();
    showPinState();
    m_invalid = false;
    m_error->hide();
    m_setup->adjustSize();
    // The button sits at the control window's right edge: centred under it,
    // the panel would reach into the next display, which may be the audience's.
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    const QRect screen = window()->screen()->availableGeometry();
    m_setup->move(ScreenPlacement::below(button, m_setup->size(), screen).topLeft());
    m_setup->show();
    m_pinField->setFocus(Qt::PopupFocusReason);
}

void VolunteerModeButton::start()
{
    // An empty field keeps the number already set; "번호 지우기" removes it.
    const bool keepsPin = m_volunteer.hasPIN() && m_pinField->text().trimmed().isEmpty();
    if (!keepsPin && !m_volunteer.setPIN(m_pinField->text())) {
        m_invalid = true;
        m_error->show();
        m_setup->adjustSize();
        return;
    }
    m_setup->hide();
    m_volunteer.setIsAskingPIN(false);
    m_volunteer.setOn(true);
}

} // namespace vesperon

#include "moc_VolunteerModeButton.cpp"

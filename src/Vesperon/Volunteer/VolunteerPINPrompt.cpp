/*
 * Takes the typed number to VolunteerMode, which alone decides whether it is right. An edit clears
 * the message and, at four characters, runs submit(), which either ends the mode or shows the
 * message over an emptied entry. The prompt does not hide or delete itself: cancel() and a
 * successful exit change the mode, and VolunteerView::followPrompt() removes the widget in answer.
 * A filter on the whole application notes the last key pressed and takes Escape before other
 * widgets get it.
 */
#include "VolunteerPINPrompt.h"

#include "VolunteerColors.h"

#include <Platform/Volunteer/OwnerAuthenticator.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Vesperon/Widgets/ClosingKeyGuard.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace vesperon {

namespace {

QFont sized(int pixels, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Counts graphemes, what a reader sees as one character, not UTF-16 units: an emoji stored as a
// surrogate pair counts 1 where size() gives 2. The finder starts at 0, so "1234" yields the
// boundaries 1, 2, 3, 4 and then -1, which makes 4; an empty text yields -1 at once and gives 0.
int characterCount(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

VolunteerPINPrompt::VolunteerPINPrompt(VolunteerMode& volunteer, OwnerAuthenticator* owner, QWidget* parent)
    : QWidget(parent), m_volunteer(volunteer), m_owner(owner)
{
    setObjectName(QStringLiteral("volunteerPINPrompt"));
    // Lets the translucent fill of paintEvent() darken the screen beneath instead of a background
    // of its own.
    setAttribute(Qt::WA_NoSystemBackground);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("pinCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The #pinCard selector keeps background and border off the labels and buttons inside the
    // card.
    m_card->setStyleSheet(QStringLiteral("#pinCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                              .arg(VolunteerColors::background().name(), VolunteerColors::line().name()));
    auto* rows = new QVBoxLayout(m_card);
    rows->setContentsMargins(28, 28, 28, 28);
    rows->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("잠금 번호"), m_card);
    title->setFont(sized(22, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setAlignment(Qt::AlignCenter);
    rows->addWidget(title);

    m_entry = new QLineEdit(m_card);
    m_entry->setObjectName(QStringLiteral("pinEntry"));
    m_entry->setEchoMode(QLineEdit::Password);
    m_entry->setPlaceholderText(QStringLiteral("숫자 4자리"));
    m_entry->setAlignment(Qt::AlignCenter);
    m_entry->setFixedWidth(220);
    QFont entryFont = sized(32, QFont::DemiBold);
    entryFont.setStyleHint(QFont::Monospace);
    m_entry->setFont(entryFont);
    m_entry->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border: none;"
                                          " border-radius: 10px; padding: 10px; }")
                               .arg(VolunteerColors::panel().name()));
    // On the application, after the control window's key filter, so it sees
    // Escape first: that filter would end the editing of the entry instead.
    qApp->installEventFilter(this);
    connect(m_entry, &QLineEdit::textEdited, this, &VolunteerPINPrompt::textEdited);
    connect(m_entry, &QLineEdit::returnPressed, this, &VolunteerPINPrompt::submit);
    rows->addWidget(m_entry, 0, Qt::AlignHCenter);

    // A single space keeps the card's height while there is no message.
    m_message = new QLabel(QStringLiteral(" "), m_card);
    m_message->setObjectName(QStringLiteral("pinMessage"));
    m_message->setFont(sized(15, QFont::DemiBold));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(VolunteerColors::red().name()));
    m_message->setAlignment(Qt::AlignCenter);
    rows->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* cancelButton = new QPushButton(QStringLiteral("취소"), m_card);
    cancelButton->setObjectName(QStringLiteral("pinCancel"));
    connect(cancelButton, &QPushButton::clicked, this, &VolunteerPINPrompt::cancel);
    auto* ownerButton = new QPushButton(QStringLiteral("컴퓨터 암호로 열기"), m_card);
    ownerButton->setObjectName(QStringLiteral("pinOwnerPassword"));
    ownerButton->setToolTip(QStringLiteral("번호를 잊었을 때"));
    // Without an owner check the button stays in view but disabled; askOwnerPassword() tests
    // again, as it can also be called from outside.
    ownerButton->setEnabled(m_owner != nullptr);
    connect(ownerButton, &QPushButton::clicked, this, &VolunteerPINPrompt::askOwnerPassword);
    for (QPushButton* button : {cancelButton, ownerButton}) {
        button->setAutoDefault(false);
        button->setMinimumHeight(34);
        buttons->addWidget(button);
    }
    rows->addLayout(buttons);

    auto* centre = new QVBoxLayout(this);
    centre->addStretch(1);
    centre->addWidget(m_card, 0, Qt::AlignCenter);
    centre->addStretch(1);
}

VolunteerPINPrompt::~VolunteerPINPrompt() = default;

void VolunteerPINPrompt::setWrong(bool wrong)
{
    m_wrong = wrong;
    m_message->setText(wrong ? QStringLiteral("번호가 틀립니다") : QStringLiteral(" "));
}

// Return submits whatever the entry holds, so a shorter number is tested as well and counts as
// wrong when exitWithPIN() refuses it.
void VolunteerPINPrompt::submit()
{
    if (m_volunteer.exitWithPIN(m_entry->text())) {
        // followPrompt() may already have hidden this prompt during exitWithPIN(), but it deletes
        // with deleteLater(), so the members can still be read here. m_lastKey is null when no key
        // was pressed while the prompt showed, as when submit() is called directly; then there is
        // no key to guard after.
        if (m_lastKey)
            ClosingKeyGuard::after(*m_lastKey);
        return;
    }
    setWrong(true);
    // Not an edit of the volunteer's: the message stays until the next key.
    m_entry->clear();
}

void VolunteerPINPrompt::textEdited()
{
    setWrong(false);
    if (characterCount(m_entry->text()) == 4)
        submit();
}

void VolunteerPINPrompt::cancel()
{
    m_volunteer.setIsAskingPIN(false);
}

void VolunteerPINPrompt::askOwnerPassword()
{
    if (!m_owner)
        return;
    // The answer belongs to this showing of the prompt: a late success must
    // not end a session begun afterwards, nor act after a cancel.
    const quint64 generation = m_volunteer.promptGeneration();
    // The callback holds the mode and the generation, not this prompt, which may be gone by the
    // time the answer comes.
    VolunteerMode* volunteer = &m_volunteer;
    m_owner->authenticate(QStringLiteral("봉사자 모드를 끝냅니다"), volunteer, [volunteer, generation](bool ok) {
        if (ok)
            volunteer->exitForOwner(generation);
    });
}

void VolunteerPINPrompt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Alpha 153 of 255 is 60 % black, so the screen below still shows at 40 %.
    painter.fillRect(rect(), QColor(0, 0, 0, 153));
}

void VolunteerPINPrompt::mousePressEvent(QMouseEvent* event)
{
    // A click on the backdrop, not on the card.
    if (!m_card->geometry().contains(event->position().toPoint()))
        cancel();
}

void VolunteerPINPrompt::keyPressEvent(QKeyEvent* event)
{
    // Reached when the filter let Escape pass, as it does while the window is not the active one.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool VolunteerPINPrompt::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The event dies after delivery, so a copy is kept. Application filters run before the
    // receiver, so when the entry handles the fourth digit and calls submit(), m_lastKey already
    // holds that digit.
    if (type == QEvent::KeyPress && isVisible())
        m_lastKey.reset(static_cast<QKeyEvent*>(event)->clone());
    // Qt offers a key first as ShortcutOverride and then as KeyPress. Accepting the first keeps a
    // shortcut from taking Escape; only the second cancels, so one press cancels once. The
    // active-window test leaves Escape to another window in front, such as the password dialog.
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && isVisible() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && window()->isActiveWindow()) {
        event->accept();
        if (type == QEvent::KeyPress)
            cancel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void VolunteerPINPrompt::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Digits reach the entry without a click first.
    m_entry->setFocus(Qt::OtherFocusReason);
}

} // namespace vesperon

#include "moc_VolunteerPINPrompt.cpp"

/*
 * Edits the live controller's notice and redraws the card from it. Text, destination and style
 * handlers each copy the current message, change one field and send the whole back, so the other
 * fields survive. messageChanged leads to refresh(), which rewrites the text field only when its
 * text differs, so an edit coming back does not disturb typing. The show button and the Return
 * key, caught in eventFilter(), both end in showMessage(). The constructor creates all widgets
 * before its closing refresh(), which uses them unchecked.
 */
#include "MessagePanelView.h"

#include "CardStyle.h"

#include <LiveKit/LiveController.h>
#include <Vesperon/Widgets/ProgramIcons.h>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vesperon {
namespace {

// A segmented control: checkable buttons in one exclusive group, ids the cases' positions.
QWidget* segments(const QStringList& labels, QButtonGroup* group, const QString& name, QWidget* parent)
{
    // The holder owns the buttons, while the group merely tracks them and is owned by its own
    // parent.
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels.at(i), holder);
        button->setCheckable(true);
        CardStyle::setFont(button, CardStyle::Font::caption);
        // The id must be given: ids the group assigns itself are negative and could not serve as
        // positions in allCases().
        group->addButton(button, i);
        row->addWidget(button, 1);
    }
    // In an exclusive group a click on the checked button leaves it checked, so a choice cannot be
    // cleared by clicking it again.
    group->setExclusive(true);
    return holder;
}

} // namespace

MessagePanelView::MessagePanelView(LiveController& live, QWidget* parent) : QWidget(parent), m_live(live)
{
    setObjectName(QStringLiteral("messagePanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(10);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("noticeText"));
    m_text->setPlaceholderText(QStringLiteral("공지 내용"));
    // Tab moves on to the next control instead of putting a tab character into the notice.
    m_text->setTabChangesFocus(true);
    // The filter sees each key before the editor does, which lets Return be taken before it
    // becomes a line break.
    m_text->installEventFilter(this);
    column->addWidget(m_text);
    // Sizes the field here as well, so it grows with the typing whether or not the controller
    // answers with a signal.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        MessageState message = m_live.message();
        message.text = m_text->toPlainText();
        m_live.setMessage(message);
        fitField();
    });

    m_destination = new QButtonGroup(this);
    QStringList destinations;
    for (MessageState::Destination destination : MessageDestinations::allCases())
        destinations.append(MessageDestinations::label(destination));
    column->addWidget(segments(destinations, m_destination, QStringLiteral("destination"), this));
    // idClicked comes from clicks and not from setChecked(), so refresh() can check a button
    // without blocking the group.
    connect(m_destination, &QButtonGroup::idClicked, this, [this](int index) {
        MessageState message = m_live.message();
        message.destination = MessageDestinations::allCases().at(index);
        m_live.setMessage(message);
    });

    auto* stageNote =
        CardStyle::label(QStringLiteral("스테이지 레이아웃의 '공지' 위젯에 나옵니다. 블랙이나 자막 지우기로도 "
                                        "사라지지 않습니다."),
                         CardStyle::Font::caption, CardStyle::secondaryText(), this);
    stageNote->setObjectName(QStringLiteral("stageNote"));
    stageNote->setWordWrap(true);
    m_stageNote = stageNote;
    column->addWidget(m_stageNote);

    // One holder for the style buttons and their hint, so refresh() can hide both when the notice
    // goes to the stage.
    m_styleRows = new QWidget(this);
    auto* styleColumn = new QVBoxLayout(m_styleRows);
    styleColumn->setContentsMargins(0, 0, 0, 0);
    styleColumn->setSpacing(10);
    m_style = new QButtonGroup(this);
    QStringList styles;
    for (MessageState::Style style : MessageStyles::allCases())
        styles.append(MessageStyles::label(style));
    styleColumn->addWidget(segments(styles, m_style, QStringLiteral("style"), m_styleRows));
    m_hint = CardStyle::label(QString(), CardStyle::Font::caption, CardStyle::secondaryText(), m_styleRows);
    m_hint->setObjectName(QStringLiteral("styleHint"));
    m_hint->setWordWrap(true);
    styleColumn->addWidget(m_hint);
    column->addWidget(m_styleRows);
    connect(m_style, &QButtonGroup::idClicked, this, [this](int index) {
        MessageState message = m_live.message();
        message.style = MessageStyles::allCases().at(index);
        m_live.setMessage(message);
    });

    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    m_show = new QPushButton(ProgramIcons::icon(QStringLiteral("megaphone")), QStringLiteral("띄우기"), buttons);
    m_show->setObjectName(QStringLiteral("showNotice"));
    m_show->setDefault(true);
    m_hide = new QPushButton(ProgramIcons::icon(QStringLiteral("xmark")), QStringLiteral("내리기"), buttons);
    m_hide->setObjectName(QStringLiteral("hideNotice"));
    m_onAir = CardStyle::label(QStringLiteral("송출 중"), CardStyle::Font::caption, CardStyle::orange(), buttons);
    m_onAir->setObjectName(QStringLiteral("noticeOnAir"));
    // label() takes no weight, so the font is set a second time to make it semibold.
    CardStyle::setFont(m_onAir, CardStyle::Font::caption, true);
    buttonRow->addWidget(m_show);
    buttonRow->addWidget(m_hide);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_onAir);
    column->addWidget(buttons);
    // Giving up the focus first means that later keystrokes no longer edit the notice that has
    // just gone up.
    connect(m_show, &QPushButton::clicked, this, [this] {
        m_text->clearFocus();
        m_live.showMessage();
    });
    connect(m_hide, &QPushButton::clicked, this, [this] { m_live.hideMessage(); });

    connect(&m_live, &LiveController::messageChanged, this, &MessagePanelView::refresh);
    connect(&m_live, &LiveController::lockChanged, this, &MessagePanelView::refresh);
    refresh();
}

bool MessagePanelView::eventFilter(QObject* watched, QEvent* event)
{
    // Return puts the notice up and keeps the focus in the field; Shift+Return
    // still breaks the line.
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type was tested first.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports the main key as Return and the keypad's as Enter. Shift is the one modifier
        // tested, so Ctrl+Return also puts the notice up.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            m_live.showMessage();
            // True ends the event here; otherwise the editor would add a line break as well.
            return true;
        }
    }
    // The base filter returns false, so all other keys and events go on to the editor.
    return QWidget::eventFilter(watched, event);
}

void MessagePanelView::fitField()
{
    // Two to four lines, growing with the text; longer notices scroll inside.
    const int lineHeight = m_text->fontMetrics().lineSpacing();
    // A plain text document reports its height in lines, not pixels, and wrapped lines count. One
    // line still gets room for two, and seven are held to four.
    const int lines = std::clamp(int(m_text->document()->size().height()), 2, 4);
    // The frame is counted for top and bottom. With three lines of 16 pixels and a frame of 1, the
    // height is 48 + 2 + 8 = 58.
    m_text->setFixedHeight(lines * lineHeight + 2 * m_text->frameWidth() + 8);
}

void MessagePanelView::refresh()
{
    const MessageState& message = m_live.message();
    // Setting the text would move the cursor to the start and clear the undo history, so it is
    // skipped when the field already matches, as it does after the user's own typing.
    if (m_text->toPlainText() != message.text) {
        // Keeps textChanged from sending the same text back to the controller. It also keeps that
        // handler from sizing the field, hence the explicit fitField() below.
        const QSignalBlocker blocker(m_text);
        m_text->setPlainText(message.text);
    }
    fitField();
    // Relies on allCases() holding the current value: button() returns null for an id that no
    // button has.
    m_destination->button(int(MessageDestinations::allCases().indexOf(message.destination)))->setChecked(true);
    const bool toStage = message.destination == MessageState::Destination::stage;
    m_stageNote->setVisible(toStage);
    m_styleRows->setVisible(!toStage);
    // The style is kept up to date even while its rows are hidden, so it is right when they
    // return.
    m_style->button(int(MessageStyles::allCases().indexOf(message.style)))->setChecked(true);
    m_hint->setText(MessageStyles::hint(message.style));
    // Text of spaces and line breaks alone counts as empty. Once the notice is up this button goes
    // off and the hide button comes on.
    m_show->setEnabled(!message.text.trimmed().isEmpty() && !message.isVisible);
    m_hide->setEnabled(message.isVisible);
    m_onAir->setVisible(message.isVisible);
}

} // namespace vesperon

#include "moc_MessagePanelView.cpp"

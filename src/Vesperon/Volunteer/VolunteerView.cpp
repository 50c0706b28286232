/*
 * Builds the volunteer screen and keeps it in step with the stores. Clicks only call
 * LiveController or VolunteerMode; the display changes when their signals come back to the refresh
 * functions, which read the state anew instead of tracking differences. The constructor builds the
 * widgets first, then connects, then brings in the state that already exists, because the refresh
 * functions use the widgets without testing them. Two things run beside refresh():
 * followLiveSlide() scrolls the grid to a new live slide, and followPrompt() makes and removes the
 * PIN prompt.
 */
#include "VolunteerView.h"

#include "VolunteerColors.h"
#include "VolunteerPINPrompt.h"
#include "VolunteerSlideGrid.h"

#include <Vesperon/Widgets/ProgramIcons.h>
#include <Vesperon/Control/OutputPane.h>

#include <LiveKit/LiveController.h>
#include <OutputKit/Media/FrameRelay.h>
#include <Vesperon/Control/OutputMonitoring.h>
#include <Platform/Log/Assert.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Volunteer/VolunteerScreen.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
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

QLabel* label(const QString& text, int pixels, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setFont(sized(pixels, weight));
    // The transparent background lets the bar or button behind the label show through, whatever
    // its colour.
    result->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return result;
}

// The orientation is that of the line itself: a horizontal one fixes its height at 1 and leaves
// its width to the layout.
QWidget* separator(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, VolunteerColors::line());
    line->setPalette(palette);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QColor badgeColor(VolunteerScreen::BadgeColor color)
{
    // Without a default case a compiler can warn about an enumerator that is not handled; the
    // return below serves a value outside the cases.
    switch (color) {
    case VolunteerScreen::BadgeColor::orange:
        return VolunteerColors::orange();
    case VolunteerScreen::BadgeColor::red:
        return VolunteerColors::red();
    case VolunteerScreen::BadgeColor::yellow:
        return VolunteerColors::yellow();
    }
    return VolunteerColors::orange();
}

// With trailing given, a label is added at the right end and handed back through it. The row owns
// that label; the caller keeps the pointer only to show and hide it.
QWidget* monitorHeader(const QColor& dot, const QString& text, QWidget* parent, QLabel** trailing = nullptr)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* circle = new QLabel(row);
    circle->setFixedSize(10, 10);
    // A radius of half the side turns the 10-pixel square into a disc.
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(dot.name()));
    layout->addWidget(circle);
    layout->addWidget(label(text, 17, QFont::Bold, Qt::white, row));
    layout->addStretch(1);
    if (trailing) {
        *trailing = label(QStringLiteral("끝"), 18, QFont::DemiBold, VolunteerColors::dimText(), row);
        layout->addWidget(*trailing);
    }
    return row;
}

QString stepButtonStyle(const QColor& text, const QColor& fill)
{
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 14px; }")
        .arg(text.name(), fill.name());
}

} // namespace

VolunteerView::VolunteerView(const Stores& stores, QWidget* parent) : QWidget(parent), m_stores(stores)
{
    // These three are used unchecked throughout. Outputs may be null, which buildMonitorColumn()
    // tests, and so may the owner check, for which the prompt disables its button.
    VESPERON_ASSERT(m_stores.volunteer && m_stores.live && m_stores.playlists);
    setObjectName(QStringLiteral("volunteerView"));
    setAcceptDrops(true);
    setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(buildPlaylistColumn());
    middle->addWidget(separator(Qt::Vertical, this));
    // The only part with a stretch, so it takes what the fixed columns leave: in a view 1280 wide
    // that is 1280 - 250 - 330 - 2 = 698, the 2 being the separators.
    middle->addWidget(buildSlideArea(), 1);
    middle->addWidget(separator(Qt::Vertical, this));
    middle->addWidget(buildMonitorColumn());
    column->addLayout(middle, 1);
    column->addWidget(separator(Qt::Horizontal, this));
    column->addWidget(buildBottomBar());

    LiveController& live = *m_stores.live;
    // Whatever changed, the whole state is read again, so the order in which the controller sends
    // these signals does not matter.
    for (auto signal : {&LiveController::openSongChanged, &LiveController::onAirChanged,
                        &LiveController::stagingChanged, &LiveController::outputModeChanged,
                        &LiveController::lockChanged, &LiveController::clockChanged, &LiveController::stateChanged})
        connect(&live, signal, this, &VolunteerView::refresh);
    // Connected after refresh() on purpose of order: slots run in the order they were connected,
    // so on onAirChanged the grid already holds its new cards when followLiveSlide() asks for a
    // rectangle.
    connect(&live, &LiveController::onAirChanged, this, &VolunteerView::followLiveSlide);
    // A playlist change touches only the rows on the left, so the rest is not refreshed.
    for (auto signal : {&PlaylistStore::playlistsChanged, &PlaylistStore::selectedIDChanged})
        connect(m_stores.playlists, signal, this, &VolunteerView::refreshEntries);
    connect(m_stores.volunteer, &VolunteerMode::changed, this, &VolunteerView::refresh);
    connect(m_stores.volunteer, &VolunteerMode::changed, this, &VolunteerView::followPrompt);

    // The live monitor shows what the outputs were handed, as it was handed.
    m_livePane->apply(*live.published(), false);
    live.subscribe(this, [this](const std::shared_ptr<const OutputState>& state, bool animated) {
        m_livePane->apply(*state, animated);
    });
    // Not a jump: the live slide is where the grid starts, without scrolling.
    m_followedLiveIndex = live.liveIndex();
    refresh();
    // The mode may have begun to ask before this view was connected, and no signal would tell of
    // that any more.
    followPrompt();
}

VolunteerView::~VolunteerView() = default;

QWidget* VolunteerView::buildTopBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("volunteerTopBar"));
    bar->setFixedHeight(58);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(14);
    row->addSpacing(64);
    m_title = label(QString(), 26, QFont::Bold, Qt::white, bar);
    m_title->setObjectName(QStringLiteral("volunteerTitle"));
    m_title->setMinimumWidth(40);
    // Ignored keeps the text's width out of the layout, so a long title cannot widen the window.
    // The label gets the room left over, and refresh() and resizeEvent() shorten the text to it.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    row->addSpacing(12);
    m_badge = new QLabel(bar);
    m_badge->setObjectName(QStringLiteral("volunteerBadge"));
    m_badge->setFont(sized(17, QFont::Bold));
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_exit = new QPushButton(QStringLiteral("끝내기"), bar);
    m_exit->setObjectName(QStringLiteral("volunteerExit"));
    m_exit->setFont(sized(14, QFont::Medium));
    m_exit->setToolTip(QStringLiteral("봉사자 모드 끝내기"));
    // A button with the focus would take Space as a click. The other buttons of this view refuse
    // the focus for the same reason, so the keys stay with the window's key handling.
    m_exit->setFocusPolicy(Qt::NoFocus);
    // The mode decides whether it ends at once or asks for the number first; the view learns the
    // outcome through changed.
    connect(m_exit, &QPushButton::clicked, this, [this] { m_stores.volunteer->requestExit(); });
    row->addWidget(m_exit);
    return bar;
}

// The scroll area and the "순서가 없습니다" label share one stack with equal stretch. refreshEntries()
// shows exactly one of them, which then fills the column under the header.
QWidget* VolunteerView::buildPlaylistColumn()
{
    auto* column = new QWidget(this);
    column->setFixedWidth(250);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_playlistHeader = label(QString(), 15, QFont::DemiBold, VolunteerColors::dimText(), column);
    m_playlistHeader->setObjectName(QStringLiteral("volunteerPlaylistHeader"));
    m_playlistHeader->setContentsMargins(14, 10, 14, 10);
    stack->addWidget(m_playlistHeader);
    m_entryScroll = new QScrollArea(column);
    m_entryScroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, so long titles wrap or are cut instead of needing
    // a horizontal bar.
    m_entryScroll->setWidgetResizable(true);
    m_entryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_entryScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent, as setWidget() below takes ownership.
    m_entryList = new QWidget;
    m_entryList->setObjectName(QStringLiteral("volunteerEntries"));
    m_entryList->setStyleSheet(QStringLiteral("#volunteerEntries { background: transparent; }"));
    m_entryRows = new QVBoxLayout(m_entryList);
    m_entryRows->setContentsMargins(10, 0, 10, 10);
    m_entryRows->setSpacing(6);
    m_entryScroll->setWidget(m_entryList);
    stack->addWidget(m_entryScroll, 1);
    m_noEntries = label(QStringLiteral("순서가 없습니다"), 17, QFont::Normal, VolunteerColors::dimText(), column);
    m_noEntries->setObjectName(QStringLiteral("volunteerNoEntries"));
    m_noEntries->setContentsMargins(14, 14, 14, 14);
    m_noEntries->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(m_noEntries, 1);
    return column;
}

// Works like the playlist column: the grid and the hint to pick a song share a stack, and
// refresh() shows one of the two.
QWidget* VolunteerView::buildSlideArea()
{
    m_slideArea = new QWidget(this);
    auto* stack = new QVBoxLayout(m_slideArea);
    stack->setContentsMargins(0, 0, 0, 0);
    m_slideScroll = new QScrollArea(m_slideArea);
    m_slideScroll->setObjectName(QStringLiteral("volunteerSlideScroll"));
    m_slideScroll->setFrameShape(QFrame::NoFrame);
    m_slideScroll->setWidgetResizable(true);
    m_slideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_slideScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                                     .arg(VolunteerColors::background().name()));
    m_grid = new VolunteerSlideGrid;
    // The card index is used as the slide index here, and followLiveSlide() uses the live index as
    // a card index, so the cards must stand in the order of the open slides.
    m_grid->onTap = [this](int index) { m_stores.live->selectSlide(index); };
    m_slideScroll->setWidget(m_grid);
    stack->addWidget(m_slideScroll);

    m_noSlides = new QWidget(m_slideArea);
    m_noSlides->setObjectName(QStringLiteral("volunteerNoSlides"));
    auto* message = new QVBoxLayout(m_noSlides);
    message->setSpacing(10);
    message->addStretch(1);
    QLabel* arrow = label(QStringLiteral("←"), 34, QFont::DemiBold, VolunteerColors::dimText(), m_noSlides);
    arrow->setAlignment(Qt::AlignCenter);
    message->addWidget(arrow);
    QLabel* text =
        label(QStringLiteral("왼쪽에서 곡을 고르세요"), 22, QFont::DemiBold, VolunteerColors::dimText(), m_noSlides);
    text->setAlignment(Qt::AlignCenter);
    message->addWidget(text);
    message->addStretch(1);
    stack->addWidget(m_noSlides);
    return m_slideArea;
}

QWidget* VolunteerView::buildMonitorColumn()
{
    auto* column = new QWidget(this);
    column->setFixedWidth(330);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    stack->addWidget(monitorHeader(VolunteerColors::red(), QStringLiteral("지금 화면"), column));
    m_livePane = new OutputPane(column);
    m_livePane->setObjectName(QStringLiteral("volunteerLivePane"));
    m_livePane->setFrame({VolunteerColors::red(), true});
    stack->addWidget(m_livePane);
    // "끝" stands beside the heading: the pane is a native window that no label can be drawn over.
    stack->addWidget(monitorHeader(VolunteerColors::green(), QStringLiteral("다음"), column, &m_end));
    m_end->setObjectName(QStringLiteral("volunteerEnd"));
    m_nextPane = new OutputPane(column);
    m_nextPane->setObjectName(QStringLiteral("volunteerNextPane"));
    stack->addWidget(m_nextPane);

    // Without outputs the relay is null, and both mirrors are given that null instead of being
    // left unset.
    const std::shared_ptr<FrameRelay> relay = m_stores.outputs ? m_stores.outputs->frameRelay() : nullptr;
    m_livePane->mirror().setMediaSource(false, relay);
    m_nextPane->mirror().setMediaSource(true, relay);
    // The preview switches without a fade, and refresh() also applies its state unanimated. Only
    // the live pane is given the controller's crossfade.
    m_nextPane->mirror().setCrossfadeDuration(0);

    stack->addStretch(1);
    auto* switches = new QHBoxLayout;
    switches->setSpacing(10);
    // Both switches are made without text or colours; refreshSwitches() supplies these from the
    // live state, first during the constructor's refresh().
    m_black = new QPushButton(column);
    m_black->setObjectName(QStringLiteral("volunteerBlack"));
    connect(m_black, &QPushButton::clicked, this, [this] { m_stores.live->toggleBlack(); });
    m_clear = new QPushButton(column);
    m_clear->setObjectName(QStringLiteral("volunteerClear"));
    connect(m_clear, &QPushButton::clicked, this, [this] { m_stores.live->toggleClearText(); });
    for (QPushButton* button : {m_black, m_clear}) {
        button->setMinimumHeight(76);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(sized(18, QFont::Bold));
        switches->addWidget(button);
    }
    stack->addLayout(switches);
    return column;
}

QWidget* VolunteerView::buildBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setFixedHeight(118);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    // This stretch and the one at the end keep the pair centred once both buttons have reached
    // their maximum width of 360.
    row->addStretch(1);
    auto* previous = new QPushButton(QStringLiteral("‹  이전"), bar);
    previous->setObjectName(QStringLiteral("volunteerPrevious"));
    previous->setStyleSheet(stepButtonStyle(Qt::white, VolunteerColors::panel()));
    connect(previous, &QPushButton::clicked, this, [this] { m_stores.live->goBack(); });
    auto* next = new QPushButton(QStringLiteral("다음  ›"), bar);
    next->setObjectName(QStringLiteral("volunteerNext"));
    next->setStyleSheet(stepButtonStyle(Qt::black, Qt::white));
    connect(next, &QPushButton::clicked, this, [this] { m_stores.live->advance(); });
    for (QPushButton* button : {previous, next}) {
        button->setFont(sized(34, QFont::Black));
        button->setMaximumWidth(360);
        // Expanding vertically makes the buttons fill the bar: 118 less two margins of 14 leaves
        // 90 pixels.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button, 1);
    }
    row->addStretch(1);
    return bar;
}

// Runs for each connected change of the controller and the mode, the clock included, so it may
// come often with nothing new to show. The costly parts guard themselves: setCards() drops an
// equal list, and refreshEntries() rebuilds its rows only when their contents differ.
void VolunteerView::refresh()
{
    const LiveController& live = *m_stores.live;
    // The lower bound of 40 is the label's minimum width, so a smaller momentary width does not
    // cut the title further.
    m_title->setText(m_title->fontMetrics().elidedText(VolunteerScreen::title(live), Qt::ElideRight,
                                                       std::max(40, m_title->width())));
    // The label holds only the shortened text, from which the title could not be recovered when
    // the window grows; resizeEvent() starts from this property instead.
    m_title->setProperty("fullText", VolunteerScreen::title(live));
    if (const std::optional<VolunteerScreen::Badge> badge = VolunteerScreen::statusBadge(live)) {
        m_badge->setText(badge->text);
        m_badge->setStyleSheet(QStringLiteral("QLabel { color: black; background: %1; border-radius: 14px;"
                                              " padding: 5px 12px; }")
                                   .arg(badgeColor(badge->color).name()));
        m_badge->show();
    } else {
        m_badge->hide();
    }
    const bool locked = m_stores.volunteer->hasPIN();
    // Symbols drawn from the program's own pictures: the lock and cross
    // characters are missing from the Korean face and drew as empty boxes.
    m_exit->setText(QStringLiteral("끝내기"));
    m_exit->setIcon(ProgramIcons::icon(locked ? QStringLiteral("lock.fill") : QStringLiteral("xmark")));

    const bool hasSlides = !live.openSlides().isEmpty();
    m_slideScroll->setVisible(hasSlides);
    m_noSlides->setVisible(!hasSlides);
    m_grid->setCards(VolunteerScreen::cards(live));

    // Both panes get the same theme with the operator's current text template, so the next slide
    // is previewed as it will look live.
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = live.textTemplate();
    m_livePane->mirror().setTheme(theme);
    // Tenths become a fraction, 5 turning into 0.5; the divisor 10.0 keeps the part after the
    // point.
    m_livePane->mirror().setCrossfadeDuration(live.crossfadeTenths() / 10.0);
    m_nextPane->mirror().setTheme(theme);
    // One test drives both the green frame and the "끝" label, so they cannot contradict each
    // other. The state is applied in either case, which leaves it to nextState() what the pane
    // shows when no slide follows.
    const bool hasNext = VolunteerScreen::nextIndex(live).has_value();
    m_nextPane->setFrame({VolunteerColors::green(), hasNext});
    m_nextPane->apply(VolunteerScreen::nextState(live), false);
    m_end->setVisible(!hasNext);

    refreshSwitches();
    refreshEntries();
}

// The text names what a click will do, while the fill tells what is on now: black writing on the
// switch's own colour when on, white on the panel colour when off. The border is 2 pixels wide in
// both states, so switching does not shift the contents.
void VolunteerView::refreshSwitches()
{
    const LiveController& live = *m_stores.live;
    const auto style = [](QPushButton* button, bool on, const QColor& color) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 2px solid %3; border-radius: 12px; }")
                .arg(on ? QStringLiteral("black") : QStringLiteral("white"),
                     on ? color.name() : VolunteerColors::panel().name(),
                     on ? color.name() : VolunteerColors::line().name()));
    };
    m_black->setText(live.isBlack() ? QStringLiteral("☾\n블랙 끄기") : QStringLiteral("☾\n블랙"));
    style(m_black, live.isBlack(), VolunteerColors::red());
    m_clear->setText(live.isCleared() ? QStringLiteral("T\n자막 다시") : QStringLiteral("T\n지우기"));
    style(m_clear, live.isCleared(), VolunteerColors::yellow());
}

// No selected playlist and an empty one end the same way, with no rows and the message shown; only
// the header differs, falling back to "순서" when there is no playlist to name.
void VolunteerView::refreshEntries()
{
    const std::optional<PlaylistStore::Playlist> playlist = m_stores.playlists->selectedPlaylist();
    m_playlistHeader->setText(playlist ? playlist->name : QStringLiteral("순서"));
    const QList<PlaylistStore::Item> items = playlist ? playlist->items : QList<PlaylistStore::Item>{};
    const QList<VolunteerScreen::EntryRow> rows =
        VolunteerScreen::entryRows(items, *m_stores.live, [](const QString& path) { return QFileInfo::exists(path); });
    m_entryScroll->setVisible(!rows.isEmpty());
    m_noEntries->setVisible(rows.isEmpty());

    // Rebuilt only when what the rows show changed.
    QString shown;
    // Joins the fields a row displays into one line of text: row 3, a song neither current nor
    // missing, becomes "3|1|title|0|0". A field newly shown in the rows has to be added here too,
    // or its change would not cause a rebuild.
    for (const VolunteerScreen::EntryRow& row : rows)
        shown += QStringLiteral("%1|%2|%3|%4|%5\n")
                     .arg(row.number)
                     .arg(row.isSong)
                     .arg(row.title)
                     .arg(row.isCurrent)
                     .arg(row.isMissing);
    // No rows give an empty text, which equals the initial one, so a first call with an empty list
    // builds nothing.
    if (shown == m_entriesShown)
        return;
    m_entriesShown = shown;
    // takeAt() hands over the layout item, which does not own its widget, so both are deleted. The
    // stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_entryRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const VolunteerScreen::EntryRow& row = rows.at(i);
        auto* button = new QPushButton(m_entryList);
        button->setObjectName(QStringLiteral("volunteerEntry%1").arg(row.number));
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumHeight(54);
        button->setProperty("isCurrent", row.isCurrent);
        button->setProperty("isMissing", row.isMissing);
        auto* layout = new QHBoxLayout(button);
        layout->setContentsMargins(10, 6, 10, 6);
        layout->setSpacing(10);
        const QColor dim = row.isCurrent ? QColor(Qt::black) : VolunteerColors::dimText();
        QLabel* number = label(QString::number(row.number), 15, QFont::Bold, dim, button);
        number->setFixedWidth(22);
        layout->addWidget(number);
        layout->addWidget(
            label(row.isSong ? QStringLiteral("♪") : QStringLiteral("▣"), 14, QFont::Normal, dim, button));
        QLabel* title = label(row.title, 19, row.isCurrent ? QFont::Bold : QFont::Medium,
                              row.isCurrent ? QColor(Qt::black) : QColor(Qt::white), button);
        title->setWordWrap(true);
        // Room for two wrapped lines and 2 pixels more: with a line spacing of 24 the title gets
        // at most 50, and further lines are cut.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        layout->addWidget(title, 1);
        // The labels cover most of the button; passing the mouse through them lets a press
        // anywhere on the row count as one on the button.
        for (QLabel* child : button->findChildren<QLabel*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; }")
                                  .arg(row.isCurrent ? QStringLiteral("white") : VolunteerColors::panel().name()));
        // A missing entry keeps its place in the order but is disabled, faded and connected to
        // nothing. The button owns the effect.
        if (row.isMissing) {
            button->setEnabled(false);
            auto* faded = new QGraphicsOpacityEffect(button);
            faded->setOpacity(0.35);
            button->setGraphicsEffect(faded);
        } else {
            // Relies on entryRows() giving one row for each item in the same order. The item is
            // copied into the lambda because the list is local and gone by the time of a click.
            const PlaylistStore::Item item = items.at(i);
            connect(button, &QPushButton::clicked, this,
                    [this, item] { VolunteerMode::openEntry(item, *m_stores.live, m_stores.library); });
        }
        m_entryRows->addWidget(button);
    }
    // Holds a short list at the top of the column; the next rebuild takes it away along with the
    // rows.
    m_entryRows->addStretch(1);
}

// Scrolls only when the live index differs from the one last followed, so other on-air changes do
// not undo the volunteer's own scrolling. The absence of a live slide is remembered as well: when
// the same slide goes live again after that, the grid returns to it.
void VolunteerView::followLiveSlide()
{
    const std::optional<int> index = m_stores.live->liveIndex();
    if (index == m_followedLiveIndex)
        return;
    m_followedLiveIndex = index;
    if (!index)
        return;
    const QRect card = m_grid->cardRect(*index);
    // A live index without a card in the grid leaves the scrolling as it is.
    if (card.isEmpty())
        return;
    QScrollBar* bar = m_slideScroll->verticalScrollBar();
    // Puts the card's middle at the middle of the viewport. A card in row 5, counted from 0,
    // starts at 14 + 5 * 150 = 764 and has its centre at 832; a viewport 600 high gives 532. Near
    // either end the clamp stops at the bar's limit, so a card in the first row gives 0.
    const int target =
        std::clamp(card.center().y() - m_slideScroll->viewport()->height() / 2, bar->minimum(), bar->maximum());
    // With no start value set, the glide begins wherever the bar stands. If another begins
    // meanwhile, Qt stops the one running on the same property, and each deletes itself on
    // stopping.
    auto* glide = new QPropertyAnimation(bar, "value", this);
    glide->setDuration(200);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    glide->setEndValue(target);
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Compares what the mode wants with what exists, as VolunteerOverlay::follow() does for the view,
// so repeated signals neither stack prompts nor restart one that is being typed into. Asking
// counts only while the mode is on.
void VolunteerView::followPrompt()
{
    const bool asking = m_stores.volunteer->isOn() && m_stores.volunteer->isAskingPIN();
    if (asking && !m_prompt) {
        m_prompt = new VolunteerPINPrompt(*m_stores.volunteer, m_stores.owner, this);
        // The prompt is in no layout, so it is sized by hand here and again in resizeEvent().
        m_prompt->setGeometry(rect());
        m_prompt->show();
        m_prompt->raise();
    } else if (!asking && m_prompt) {
        // The prompt may be the one that asked to go (its own cancel button).
        m_prompt->hide();
        m_prompt->deleteLater();
        // Cleared at once, not when the deletion happens, so a new request meanwhile gets a fresh
        // prompt with an empty entry.
        m_prompt = nullptr;
    }
}

void VolunteerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Automatic filling is switched off in the constructor, so this is what covers the area
    // between the child widgets.
    painter.fillRect(rect(), VolunteerColors::background());
}

void VolunteerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_prompt)
        m_prompt->setGeometry(rect());
    m_title->setText(m_title->fontMetrics().elidedText(m_title->property("fullText").toString(), Qt::ElideRight,
                                                       std::max(40, m_title->width())));
}

void VolunteerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A text field left in editing underneath would keep the keys from the
    // control window's key handling.
    QWidget* focused = QApplication::focusWidget();
    // Fields inside this view are left alone, since the PIN entry needs its focus. Only widgets
    // that take typed text lose it; focus on anything else stays.
    if (focused && !isAncestorOf(focused) &&
        (qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) ||
         qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused)))
        focused->clearFocus();
}

void VolunteerView::dragEnterEvent(QDragEnterEvent* event)
{
    // Taken, so nothing underneath gets the drag, and then refused at the drop.
    event->acceptProposedAction();
}

void VolunteerView::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt asks again as the drag moves, so the moves are accepted like the entry to keep the drag
    // on this view.
    event->acceptProposedAction();
}

void VolunteerView::dropEvent(QDropEvent* event)
{
    // The data is not read, so a dropped file or text changes nothing in the service.
    event->ignore();
}

} // namespace vesperon

#include "moc_VolunteerView.cpp"

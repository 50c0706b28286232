// The control window's layout holds still under a service's changes: the card
// column never grows wider than its pane whatever cards come and go, the
// output bar's buttons keep their places whatever its status says, a first
// start gives the playlist room for its rows and shows the dividers, and the
// settings window has room for all its tabs in the fonts this system draws.
#include <CaptionKit/SermonCaptionController.h>
#include <LiveKit/LiveFixtures.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Cards/PanelCard.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistSelection.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Captions/SermonCaptionPanelView.h>
#include <Vesperon/Cards/RightCardColumn.h>
#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/Control/MonitorColumn.h>
#include <Vesperon/Control/OutputBar.h>
#include <Vesperon/Playlists/PlaylistRowView.h>
#include <Vesperon/Playlists/PlaylistSidebarView.h>
#include <Vesperon/Widgets/SectionCard.h>

#include <QAbstractButton>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

// Takes a plain widget so that it serves the whole window and an output bar standing alone.
// Exposure is enough here: these tests measure geometry and call the controller directly, with no
// typed keys that would need an active window.
bool showWindow(QWidget& window)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// A widget's rectangle in the coordinates of `ancestor`.
QRect rectIn(const QWidget* widget, const QWidget* ancestor)
{
    // Brings widgets with different parents into one coordinate system, so their rectangles can be
    // compared. `ancestor` must be a parent of `widget` at some level, as mapTo() requires.
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// The parts of a column that ask for more than `width`, deepest first, to
// name the culprit when a column overflows.
QString widestParts(const QWidget* column, int width)
{
    // Used for the warning text alone; it decides no check. The 60 pixels taken off the width
    // allow for the margins around nested parts: with a column of 360, parts asking for more than
    // 300 are listed.
    QStringList parts;
    for (const QWidget* part : column->findChildren<QWidget*>()) {
        if (!part->isVisibleTo(column) || part->minimumSizeHint().width() <= width - 60)
            continue;
        // A container is wide because of what it holds, so it is dropped when a visible part
        // inside it is over the limit too. If a card asks for 345 because of a button asking for
        // 340, the button alone is named.
        bool deepest = true;
        for (const QWidget* inner : part->findChildren<QWidget*>())
            if (inner->isVisibleTo(column) && inner->minimumSizeHint().width() > width - 60)
                deepest = false;
        if (deepest)
            parts << QStringLiteral("%1 %2 (%3)")
                         .arg(QLatin1String(part->metaObject()->className()), part->objectName())
                         .arg(part->minimumSizeHint().width());
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// The tests compare geometry before and after a change made through the live controller, or
// measure a freshly shown window. Widgets are found by type or object name and their rectangles
// mapped to a common ancestor. Since layouts settle in the event loop, a test lets events run
// between a change and its measurement; reading straight after the change could give the old
// geometry. Sizes come from the fonts of the running system, so most limits are relations between
// widgets and not fixed pixel counts.
class tst_ControlWindowLayout : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    // A divider position stored by an earlier test would replace the first-start sizes that are
    // measured here.
    void init() { m_settings.reset(); }

    // Every card in the column, opened, through a countdown started and
    // stopped, a notice on air and a caption failure: the column keeps the
    // width of its pane, never scrolls sideways, shows every button whole and
    // leaves the monitors where they were.
    void cardColumnNeverGrowsWiderThanItsPane()
    {
        test::LiveRig rig;
        ShortcutStore shortcuts;
        ControlWindow window;
        window.setShortcutStore(&shortcuts);
        window.setLiveController(rig.live.get());
        QVERIFY(showWindow(window));
        auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("rightColumnScroll"));
        auto* cards = window.findChild<RightCardColumn*>();
        QVERIFY(scroll && cards && window.monitorColumn());
        // The monitors stand outside what scrolls.
        QVERIFY(!scroll->isAncestorOf(window.monitorColumn()));
        // Lets the layout settle before the monitors' place is recorded, because each later step
        // is compared with this one rectangle.
        QTest::qWait(20);
        const QRect monitors = rectIn(window.monitorColumn(), &window);

        // Called after each change with a label that names the step in the failure text. It checks
        // the content's width, the sideways scroll bar, the buttons and the place of the monitors.
        const auto columnFits = [&](const char* step) {
            QCoreApplication::processEvents();
            QWidget* content = scroll->widget();
            // Gives the layout up to a second to reach the pane's width. When it does not, the
            // warning names the widest parts first, since the comparison below would report just
            // two numbers.
            if (!QTest::qWaitFor([&] { return content->width() == scroll->viewport()->width(); }, 1000))
                qWarning().noquote() << step
                                     << "wider than the column:" << widestParts(content, scroll->viewport()->width());
            QCOMPARE(content->width(), scroll->viewport()->width());
            QVERIFY2(!scroll->horizontalScrollBar()->isVisible(), step);
            QCOMPARE(scroll->horizontalScrollBar()->value(), 0);
            const int width = scroll->viewport()->width();
            for (const QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
                // Buttons hidden within the content are skipped, as their geometry may be left
                // over from an earlier layout. isVisibleTo() still counts a button that is merely
                // scrolled out of view.
                if (!button->isVisibleTo(content))
                    continue;
                const QRect shown = rectIn(button, scroll->viewport());
                // QRect::right() is the last pixel inside, left + width - 1. In a viewport 360
                // wide, a button filling it ends at 359 and passes, while one pixel more gives 360
                // and fails.
                QVERIFY2(shown.left() >= 0 && shown.right() < width,
                         qPrintable(QStringLiteral("%1: %2 \"%3\" at %4..%5 of %6")
                                        .arg(QLatin1String(step), button->objectName(), button->text())
                                        .arg(shown.left())
                                        .arg(shown.right())
                                        .arg(width)));
                QVERIFY2(button->width() >= button->minimumSizeHint().width() ||
                             button->width() >= button->minimumWidth(),
                         qPrintable(button->text()));
            }
            QCOMPARE(rectIn(window.monitorColumn(), &window), monitors);
        };

        // Pinning comes first, so that the card is in the column when it is fetched and expanded;
        // the pointer is used unchecked. Opening the full set gives the column its widest and
        // tallest content.
        for (PanelCard card : PanelCards::allCases()) {
            cards->setCardPinned(card, true);
            cards->card(card)->setExpanded(true);
        }
        columnFits("every card");
        // Start and stop are measured separately, because the card's content can differ while the
        // countdown runs and after it ends.
        rig.live->startCountdown(5);
        columnFits("countdown running");
        rig.live->stopCountdown();
        columnFits("countdown stopped");
        // Starts from the controller's current message and replaces the text alone, so the other
        // settings of the notice stay as they were. The sentence is long enough to press on the
        // width.
        MessageState message = rig.live->message();
        message.text = QStringLiteral("예배 후 점심 식사가 있습니다. 모두 친교실로 오세요.");
        rig.live->setMessage(message);
        rig.live->showMessage();
        columnFits("notice on air");
        auto* hide = cards->findChild<QAbstractButton*>(QStringLiteral("hideNotice"));
        QVERIFY(hide && hide->isEnabled());
        rig.live->startCaptions();
        // The failure is waited for, since the phase may change after startCaptions() has
        // returned. Measuring sooner could miss the error text, which is what might widen the
        // card.
        QTRY_COMPARE(rig.live->captionPhase().kind, SermonCaptionController::Phase::Kind::failed);
        columnFits("captions failed");

        // Scrolled to its end, the cards move under the monitors, which stay.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Makes sure there was something to scroll. If the cards fitted the pane, the maximum
        // would be 0 and the step would say nothing about the monitors staying in place.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        columnFits("scrolled to the end");
    }

    void captionFailureWrapsToTheCard()
    {
        test::LiveRig rig;
        ShortcutStore shortcuts;
        ControlWindow window;
        window.setShortcutStore(&shortcuts);
        window.setLiveController(rig.live.get());
        QVERIFY(showWindow(window));
        auto* cards = window.findChild<RightCardColumn*>();
        cards->setCardPinned(PanelCard::captions, true);
        cards->card(PanelCard::captions)->setExpanded(true);
        rig.live->startCaptions();
        QTRY_COMPARE(rig.live->captionPhase().kind, SermonCaptionController::Phase::Kind::failed);
        const QString message = QStringLiteral("이 컴퓨터에서는 한국어 받아쓰기를 쓸 수 없습니다.");
        // Fixes the exact text first, as the label is then searched for by that text.
        QCOMPARE(rig.live->captionPhase().message, message);
        QCoreApplication::processEvents();

        auto* panel = cards->findChild<SermonCaptionPanelView*>();
        QVERIFY(panel);
        QLabel* shown = nullptr;
        // A label with the right text does not suffice: it must also be visible within the panel,
        // so one kept hidden for another state is passed over.
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->text() == message && label->isVisibleTo(panel))
                shown = label;
        QVERIFY(shown);
        QVERIFY(shown->wordWrap());
        auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("rightColumnScroll"));
        // heightForWidth() gives the height the wrapped text needs at the label's present width.
        // Waiting for at least that much shows that no line is cut off once the layout has
        // settled.
        QTRY_VERIFY(shown->height() >= shown->heightForWidth(shown->width()));
        // Within the card and the column, however narrow the column's text is.
        const QRect inPanel = rectIn(shown, panel);
        QVERIFY(inPanel.left() >= 0 && inPanel.right() < panel->width());
        const QRect inColumn = rectIn(shown, scroll->viewport());
        QVERIFY(inColumn.right() < scroll->viewport()->width());
        // Holds whatever the font. Either the message is too long for one line at this width, so
        // that it has to wrap, or it fits and the label must stay under two lines high. With a
        // line spacing of 16, a message that fits needs a label lower than 32.
        QVERIFY(shown->fontMetrics().horizontalAdvance(message) > shown->width() ||
                shown->height() < 2 * shown->fontMetrics().lineSpacing());
    }

    // The first seven rows are the combinations of three outputs with at least one on, 2 x 2 x 2 -
    // 1 = 7, each named by its summary. The last row has no output, so it checks the bar with the
    // summary hidden and both buttons changed.
    void outputBarButtonsKeepTheirPlaces_data()
    {
        QTest::addColumn<bool>("audience");
        QTest::addColumn<bool>("stage");
        QTest::addColumn<bool>("broadcast");
        QTest::addColumn<bool>("black");
        QTest::addColumn<bool>("locked");
        // Every live summary the bar can show, then the labels that change with black and the lock.
        QTest::newRow("송출 중") << true << false << false << false << false;
        QTest::newRow("스테이지만") << false << true << false << false << false;
        QTest::newRow("방송만") << false << false << true << false << false;
        QTest::newRow("회중 + 스테이지") << true << true << false << false << false;
        QTest::newRow("회중 + 방송") << true << false << true << false << false;
        QTest::newRow("스테이지 + 방송") << false << true << true << false << false;
        QTest::newRow("회중 + 스테이지 + 방송") << true << true << true << false << false;
        QTest::newRow("black") << true << true << false << true << false;
        QTest::newRow("locked") << true << true << true << false << true;
        QTest::newRow("black and locked") << false << false << false << true << true;
    }

    void outputBarButtonsKeepTheirPlaces()
    {
        QFETCH(bool, audience);
        QFETCH(bool, stage);
        QFETCH(bool, broadcast);
        QFETCH(bool, black);
        QFETCH(bool, locked);
        test::LiveRig rig;
        // One screen for each output, with ids matching the start calls below, so that no two
        // outputs have to share a screen in the rows that start several.
        rig.outputs->screens = {{1, QStringLiteral("a"), QSizeF(1920, 1080)},
                                {2, QStringLiteral("b"), QSizeF(1920, 1080)},
                                {3, QStringLiteral("c"), QSizeF(1920, 1080)}};
        OutputBar bar(*rig.live, nullptr);
        // Tested at the window's smallest width, where the longest summary and the buttons compete
        // hardest for room.
        bar.resize(ControlWindow::minimumWindowSize.width(), 52);
        QVERIFY(showWindow(bar));
        // Keyed by object name, so a button is followed by its name and not by its text, which
        // changes with black and lock. The summary's place is recorded even while it is hidden,
        // because its room must be reserved from the start.
        const auto places = [&bar] {
            QMap<QString, QRect> found;
            for (const QAbstractButton* button : bar.findChildren<QAbstractButton*>())
                if (button->isVisibleTo(&bar))
                    found.insert(button->objectName(), button->geometry());
            found.insert(QStringLiteral("liveSummary"),
                         bar.findChild<QLabel*>(QStringLiteral("liveSummary"))->geometry());
            return found;
        };
        QCoreApplication::processEvents();
        const QMap<QString, QRect> before = places();
        QVERIFY(before.contains(QStringLiteral("outputMenuButton")));
        QVERIFY(before.contains(QStringLiteral("lockButton")));

        // Tells the recording outputs whether some output is open before the start calls are made.
        // onScreensChanged() further down then has the controller look at the result.
        rig.outputs->openOutputs = audience || stage || broadcast;
        if (audience)
            rig.live->startAudienceOutput(1);
        if (stage)
            rig.live->startStageOutput(2);
        if (broadcast)
            rig.live->startBroadcastOutput(3);
        rig.outputs->onScreensChanged();
        if (black)
            rig.live->toggleBlack();
        if (locked)
            rig.live->toggleOutputLock();
        // Confirms that the state the row asks for was reached; unchanged places would otherwise
        // prove nothing about black or the lock.
        QCOMPARE(rig.live->isBlack(), black);
        QCOMPARE(rig.live->isOutputLocked(), locked);
        auto* summary = bar.findChild<QLabel*>(QStringLiteral("liveSummary"));
        QCOMPARE(summary->isVisible(), rig.live->hasLiveOutput());
        // The status shows whole in its place.
        if (summary->isVisible())
            QVERIFY(summary->fontMetrics().horizontalAdvance(summary->text()) <= summary->width());
        QCoreApplication::processEvents();
        const QMap<QString, QRect> after = places();
        // Goes by the names found at the start. A button that has since disappeared yields an
        // empty rectangle from value(), which does not match its old place and fails the check
        // under its name.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    void firstStartGivesThePlaylistRoom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("filesExist");
        // Entries whose files are missing show a second line; at the smallest
        // size the song list's own minimum leaves room for one-line entries.
        QTest::newRow("default size") << ControlWindow::defaultSize << 9 << true;
        QTest::newRow("default size, files missing") << ControlWindow::defaultSize << 9 << false;
        QTest::newRow("smallest size") << ControlWindow::minimumWindowSize << 9 << true;
        QTest::newRow("default size, no playlist") << ControlWindow::defaultSize << 0 << true;
        QTest::newRow("smallest size, no playlist") << ControlWindow::minimumWindowSize << 0 << true;
    }

    void firstStartGivesThePlaylistRoom()
    {
        QFETCH(QSize, size);
        QFETCH(int, entries);
        QFETCH(bool, filesExist);
        // Chooses between two things to measure: the button of the empty state, or the number of
        // rows shown whole. The `filesExist` column has no effect in the rows without entries.
        const bool empty = entries == 0;
        // Declared before the stores so that it is destroyed after them: the directory with their
        // files must outlast both.
        QTemporaryDir dir;
        PlaylistStore store(QUrl::fromLocalFile(dir.filePath(QStringLiteral("service-playlists.json"))),
                            QUrl::fromLocalFile(dir.filePath(QStringLiteral("songs"))));
        LibraryStore library(QUrl::fromLocalFile(dir.filePath(QStringLiteral("songs"))), nullptr,
                             dir.filePath(QStringLiteral("index.json")));
        if (!empty) {
            const QUuid id = store.create(QStringLiteral("주일 1부")).id;
            for (int i = 1; i <= entries; ++i) {
                const QString path = dir.filePath(QStringLiteral("곡 %1.vesperon").arg(i));
                if (filesExist) {
                    QFile file(path);
                    // An empty JSON object is enough, as what matters to the row is whether the
                    // file is there.
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    file.write("{}");
                }
                store.append({QUuid::createUuid(), PlaylistStore::Item::Kind::song, path,
                              QStringLiteral("곡 %1").arg(i), QString()},
                             id);
            }
            // The sidebar shows the selected playlist, so the new one is selected before the
            // sidebar is built.
            store.setSelectedID(id);
        }
        PlaylistSelection selection;
        ControlWindow window;
        window.resize(size);
        QVERIFY(showWindow(window));
        // Checks that the size asked for was really given. On a screen that forced another size,
        // the row counts below would describe the wrong case.
        QCOMPARE(window.size(), size);
        // As at start-up, the sidebar comes after the window is on screen.
        auto* sidebar = new PlaylistSidebarView(store, library, selection);
        window.setPlaylistSidebar(sidebar, &store);
        QTest::qWait(50);

        if (empty) {
            auto* create = sidebar->findChild<QAbstractButton*>(QStringLiteral("emptyStateNewPlaylist"));
            QVERIFY(create && create->isVisible());
            const QRect shown = rectIn(create, sidebar);
            // The whole button has to lie within the sidebar; being marked visible would also be
            // true of one cut off at the lower edge.
            QVERIFY2(sidebar->rect().contains(shown), qPrintable(QStringLiteral("button at %1,%2 %3x%4 in %5 high")
                                                                     .arg(shown.x())
                                                                     .arg(shown.y())
                                                                     .arg(shown.width())
                                                                     .arg(shown.height())
                                                                     .arg(sidebar->height())));
        } else {
            auto* rows = sidebar->findChild<QScrollArea*>(QStringLiteral("playlistRows"));
            QVERIFY(rows && rows->isVisible());
            int whole = 0;
            // Counts the rows that lie completely inside the scroll area's viewport. A row cut at
            // the edge does not count, however little is missing.
            for (PlaylistRowView* row : sidebar->rows())
                if (rows->viewport()->rect().contains(rectIn(row, rows->viewport())))
                    ++whole;
            // Nine entries are made and six must show whole, so the list has more than enough rows
            // to fill the room. The failure text gives the height asked for beside the actual one,
            // to tell a sidebar too low from rows too high.
            QVERIFY2(whole >= 6, qPrintable(QStringLiteral("%1 rows whole in %2 px; rows %3 px high; sidebar %4 px, "
                                                           "asked for %5")
                                                .arg(whole)
                                                .arg(rows->viewport()->height())
                                                .arg(sidebar->rows().constFirst()->height())
                                                .arg(sidebar->height())
                                                .arg(sidebar->heightForRows(6))));
        }
        // The buttons must stay whole in both cases, so that room for the rows or the empty state
        // is not gained by pushing them out.
        for (const char* name : {"newPlaylistButton", "serviceOrderImportButton", "playlistMenuButton"}) {
            auto* button = sidebar->findChild<QAbstractButton*>(QString::fromLatin1(name));
            QVERIFY2(sidebar->rect().contains(rectIn(button, sidebar)), name);
        }
        // The song list keeps at least its own minimum.
        QVERIFY(window.findChild<QWidget*>(QStringLiteral("songLibrary"))->height() >= 260);
    }

    void dividersAreVisible()
    {
        ControlWindow window;
        QVERIFY(showWindow(window));
        for (const char* name : {"quorel.columns", "quorel.sidebar", "quorel.gridAndMedia"}) {
            QSplitter* splitter = nullptr;
            // The assignment is part of the condition, so the search runs again at each retry and
            // the pointer holds the splitter once the wait succeeds.
            QTRY_VERIFY((splitter = window.findChild<QSplitter*>(QString::fromLatin1(name))));
            QVERIFY2(splitter->handleWidth() >= 5, name);
            // QSplitter keeps a hidden handle at index 0; index 1 is the first divider one can
            // see, between the first two widgets.
            QSplitterHandle* handle = splitter->handle(1);
            QVERIFY(handle->isVisible());
            // The thickness runs across the divider: width where the panes stand side by side,
            // height where they lie one above the other.
            QCOMPARE(splitter->orientation() == Qt::Horizontal ? handle->width() : handle->height(),
                     splitter->handleWidth());
            // Something is drawn on it: more than one colour.
            const QImage drawn = handle->grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    colours.insert(drawn.pixel(x, y));
            // A handle painted in one flat colour would give a set of size 1, so a second colour
            // shows that a line or grip is drawn on it.
            QVERIFY2(colours.size() >= 2, name);
        }
    }
};

// Provides the QApplication and runs the slots in their declared order. A test with a matching
// `_data` slot runs once for each row, with init() before each run.
QTEST_MAIN(tst_ControlWindowLayout)
#include "tst_ControlWindowLayout.moc"

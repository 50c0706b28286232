// The shared view kit: hairlines, cards, pane headers, song dividers, the
// window dress and pop-up menus built from entry lists.
#include <Vesperon/Widgets/AppKitMenu.h>
#include <Vesperon/Widgets/AppPalette.h>
#include <Vesperon/Widgets/Hairline.h>
#include <Vesperon/Widgets/PaneHeader.h>
#include <Vesperon/Widgets/SectionCard.h>
#include <Vesperon/Widgets/SongDivider.h>
#include <Vesperon/Widgets/WindowBackdrop.h>
#include <Vesperon/Widgets/WidgetDefaults.h>
#include <Vesperon/Widgets/WindowBackground.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace vesperon;

// Drives the view kit's widgets and helpers directly and checks what a user would see: sizes,
// visibility, palette colours and painted pixels. QtTest runs the private slots as separate tests,
// and each builds its own windows or widgets on the stack, so they share no members. Where layout
// or painting matters, the slot shows the widget and waits for exposure before measuring. The
// palette of the application outlives a slot, so the theme test saves it and puts it back.
class tst_ViewKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hairlinesAreOnePointThick()
    {
        // The horizontal line gets the window's width and the vertical one a row that takes the
        // remaining height, so each has room along its length while its thickness must stay fixed.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* across = new Hairline(Hairline::Orientation::horizontal);
        auto* row = new QHBoxLayout;
        auto* upright = new Hairline(Hairline::Orientation::vertical);
        row->addWidget(upright);
        // The stretch absorbs the rest of the row's width, leaving the upright line at the width
        // it asks for.
        row->addStretch(1);
        layout->addWidget(across);
        layout->addLayout(row, 1);
        window.resize(300, 200);
        window.show();
        // The layout settles sizes when the window is shown, so measuring before this point could
        // read default geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(across->height(), 1);
        // The bounds sit well below the 300 by 200 window so that the style's own layout margins
        // and spacing do not matter.
        QVERIFY(across->width() > 200);
        QCOMPARE(upright->width(), 1);
        QVERIFY(upright->height() > 100);
    }

    // Passing std::nullopt as the third argument makes the card fixed; the next test passes false,
    // which gives a collapsible card that starts closed.
    void aFixedCardAlwaysShowsItsContent()
    {
        SectionCard card(QStringLiteral("음악"), QIcon(), std::nullopt);
        auto* content = new QLabel(QStringLiteral("내용"));
        card.setContent(content);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(!card.isCollapsible());
        QVERIFY(card.isExpanded());
        QVERIFY(content->isVisible());
        // A fixed card has no toggle at all, rather than a hidden one, so the lookup by object
        // name finds nothing.
        QCOMPARE(card.findChild<QToolButton*>(QStringLiteral("sectionCardToggle")), nullptr);
        // Collapsing a fixed card has no effect: the content must still be visible after the
        // request.
        card.setExpanded(false);
        QVERIFY(content->isVisible());
    }

    void aCollapsibleCardFlipsFromItsHeaderOnly()
    {
        SectionCard card(QStringLiteral("시계"), QIcon(), false);
        auto* content = new QLabel(QStringLiteral("내용"));
        card.setContent(content);
        auto* trailing = new QPushButton(QStringLiteral("+"));
        // This spy proves that the click below really reached the button; without it, zero flips
        // could simply mean a missed click.
        QSignalSpy trailingClicks(trailing, &QPushButton::clicked);
        card.setTrailing(trailing);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Created before the first click, so its count covers each report made from here on.
        QSignalSpy flips(&card, &SectionCard::expandedChanged);
        QVERIFY(!content->isVisible());

        // The trailing button stays clickable and leaves the card closed.
        QTest::mouseClick(trailing, Qt::LeftButton);
        QCOMPARE(trailingClicks.count(), 1);
        QCOMPARE(flips.count(), 0);
        QVERIFY(!content->isVisible());

        auto* toggle = card.findChild<QToolButton*>(QStringLiteral("sectionCardToggle"));
        QVERIFY(toggle);
        // The arrow mirrors the state: right while closed, down once open.
        QCOMPARE(toggle->arrowType(), Qt::RightArrow);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(flips.count(), 1);
        // The signal's first argument carries the new state, here true for opened.
        QCOMPARE(flips.at(0).at(0).toBool(), true);
        QVERIFY(content->isVisible());
        QCOMPARE(toggle->arrowType(), Qt::DownArrow);

        // The caller's value changing sets the card without a report back.
        card.setExpanded(false);
        QVERIFY(!content->isVisible());
        // Still one: the content closed, but a change made through setExpanded() is not reported,
        // so a caller that reacts to expandedChanged is not called back for its own change.
        QCOMPARE(flips.count(), 1);

        // The title is part of the header and flips it too.
        QLabel* title = nullptr;
        // The content is a label inside the card as well, so the title is picked out by its text.
        for (QLabel* label : card.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("시계"))
                title = label;
        QVERIFY(title);
        QTest::mouseClick(title, Qt::LeftButton);
        // Two flips in total: one from the toggle and one from the title, with none from the
        // setExpanded() call between them.
        QCOMPARE(flips.count(), 2);
        QVERIFY(content->isVisible());
    }

    // The title carries markup on purpose. It must be kept and displayed as typed, tags included.
    void headersAndDividersShowTheirTitlesVerbatim()
    {
        const PaneHeader header(QStringLiteral("<b>재생목록</b>"), QIcon());
        QCOMPARE(header.title(), QStringLiteral("<b>재생목록</b>"));
        // QLabel guesses the format by default and would render the tags as bold text, so
        // comparing title() alone would not show what appears on screen.
        QCOMPARE(header.findChild<QLabel*>()->textFormat(), Qt::PlainText);
        QVERIFY(header.findChild<Hairline*>());

        // The second argument changes the title's colour. Both dividers stay hidden, since the
        // colours are read from the labels' palettes and not from pixels.
        const SongDivider open(QStringLiteral("주 은혜임을"), true);
        const SongDivider other(QStringLiteral("나 같은 죄인"), false);
        QCOMPARE(open.title(), QStringLiteral("주 은혜임을"));
        const QColor openColour = open.findChild<QLabel*>()->palette().color(QPalette::WindowText);
        const QColor otherColour = other.findChild<QLabel*>()->palette().color(QPalette::WindowText);
        QCOMPARE(otherColour, AppPalette::secondaryText());
        QVERIFY(openColour != otherColour);
    }

    void aDressedWindowIsDark()
    {
        QWidget window;
        WindowBackground::apply(&window);
        auto* layout = new QVBoxLayout(&window);
        // With no margins the backdrop fills the 200 by 300 window, so x = 100 in the picture lies
        // inside it and its first and last rows are the window's edges.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* backdrop = new WindowBackdrop;
        layout->addWidget(backdrop);
        window.resize(200, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.palette().color(QPalette::Window), AppPalette::windowColor());
        const QImage picture = backdrop->grab().toImage();
        // Lighter at the top than at the bottom, dark throughout.
        const QColor top = picture.pixelColor(100, 1);
        // Sampled one row in from the edge, as the top is: in a 300 pixel high picture this is row
        // 298.
        const QColor bottom = picture.pixelColor(100, picture.height() - 2);
        // The tolerance of 2 allows for rounding in the gradient. The accepted ranges, 33 to 37
        // here and 19 to 23 at the bottom, cannot overlap, so passing both also proves the top is
        // lighter.
        QVERIFY(qAbs(top.red() - 35) <= 2);
        QVERIFY(qAbs(bottom.red() - 21) <= 2);
        QVERIFY(top.blue() > top.red());
    }

    // On the dark window a disabled button's text is visibly dimmer than an
    // enabled one's, as it is in the light look.
    // The settings store gives the program its look through the views' default.
    void theStoredThemeGivesTheApplicationTheDarkLook()
    {
        const QPalette before = QApplication::palette();
        // A failing QVERIFY returns from the slot at once; the guard still restores the palette
        // then, so later tests do not inherit the dark look.
        const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
        SettingsStore settings;
        WidgetDefaults::install(settings);
        QVERIFY(settings.logoChooser);
        settings.load();
        // The dark look: dark window behind light text.
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 80);
        // Lightness runs from 0 to 255, so the two bounds leave more than 100 levels between
        // window and text.
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 180);
        // Menus take the application's palette: their disabled items must look disabled.
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            QVERIFY(QApplication::palette().color(QPalette::Disabled, role).lightness() + 60 <
                    QApplication::palette().color(QPalette::Active, role).lightness());
        // The platform's own look stays for the themes that ask for it.
        QApplication::setPalette(before);
        // The saved palette is put back first, so this shows that the light theme leaves the
        // platform's window colour as it was.
        WidgetDefaults::applyTheme(SettingsStore::Theme::light);
        QCOMPARE(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
    }

    // Both buttons carry the same caption, so the enabled state is what sets their pictures apart.
    // The painted pixels are checked first, then the palette behind them.
    void aDisabledButtonLooksDisabled()
    {
        QWidget window;
        WindowBackground::apply(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* enabled = new QPushButton(QStringLiteral("종료"));
        auto* disabled = new QPushButton(QStringLiteral("종료"));
        disabled->setEnabled(false);
        layout->addWidget(enabled);
        layout->addWidget(disabled);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Returns the highest grey level, 0 to 255, found in the widget's picture. On a dark
        // button that is the text, so it stands for how bright the caption looks.
        const auto brightest = [](QWidget* widget) {
            const QImage picture = widget->grab().toImage();
            int most = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    most = std::max(most, qGray(picture.pixel(x, y)));
            return most;
        };
        // For example, if the enabled caption peaks at 230, the disabled one must stay below 170.
        // The message prints both peaks on failure.
        QVERIFY2(brightest(disabled) + 60 < brightest(enabled),
                 qPrintable(QStringLiteral("%1 against %2").arg(brightest(disabled)).arg(brightest(enabled))));
        const QPalette palette = window.palette();
        QVERIFY(palette.color(QPalette::Disabled, QPalette::ButtonText).lightness() + 60 <
                palette.color(QPalette::Active, QPalette::ButtonText).lightness());
    }

    // The background dresses the window that contains its parent, so reparenting it must dress the
    // new window even when the new parent is a widget deeper inside.
    void aBackgroundMovedToAnotherWindowDressesItToo()
    {
        QWidget first;
        QWidget second;
        const QColor plain = second.palette().color(QPalette::Window);
        auto* dress = new WindowBackground(&first);
        QCOMPARE(first.palette().color(QPalette::Window), AppPalette::windowColor());
        // Dressing the first window must leave the second alone; otherwise the last check would
        // pass without the move having done anything.
        QCOMPARE(second.palette().color(QPalette::Window), plain);
        auto* inner = new QWidget(&second);
        dress->setParent(inner);
        QCOMPARE(second.palette().color(QPalette::Window), AppPalette::windowColor());
    }

    void menusAreBuiltExactlyFromTheirEntries()
    {
        // Each callback adds its own decimal digit, so the total tells which entries ran and how
        // often: 1 for the first item, 10 for the second, 100 for the disabled one.
        int chosen = 0;
        const std::vector<AppKitMenu::Entry> entries{
            AppKitMenu::Header{QStringLiteral("곡")},
            AppKitMenu::Item{QStringLiteral("열기"), {}, true, false, false, [&] { chosen += 1; }},
            AppKitMenu::Separator{},
            AppKitMenu::Item{QStringLiteral("삭제"), {}, true, true, true, [&] { chosen += 10; }},
            AppKitMenu::Item{QStringLiteral("잠김"), {}, false, false, false, [&] { chosen += 100; }},
        };
        // The caller owns the built menu. The callbacks hold a reference to chosen, which is
        // declared earlier and so outlives the menu.
        std::unique_ptr<QMenu> menu(AppKitMenu::build(entries));
        const QList<QAction*> actions = menu->actions();
        // Headers and separators take up one action each, so an action's index equals its entry's
        // index.
        QCOMPARE(actions.size(), 5);
        QVERIFY(actions.at(0)->isSeparator()); // a section header
        QCOMPARE(actions.at(0)->text(), QStringLiteral("곡"));
        QVERIFY(actions.at(2)->isSeparator());
        QVERIFY(!actions.at(1)->isChecked());
        QVERIFY(actions.at(3)->isChecked());
        QVERIFY(!actions.at(4)->isEnabled());

        actions.at(1)->trigger();
        actions.at(3)->trigger();
        actions.at(4)->trigger(); // a disabled item cannot be chosen
        // 11 is 1 + 10: both enabled items ran once and the disabled one added nothing.
        QCOMPARE(chosen, 11);

        // An empty list still gives a menu object, one without actions, and not a null pointer.
        std::unique_ptr<QMenu> empty(AppKitMenu::build({}));
        QVERIFY(empty->actions().isEmpty());
    }
};

// Supplies main() and creates the application object, which must exist before a slot constructs
// its first widget.
QTEST_MAIN(tst_ViewKit)
#include "tst_ViewKit.moc"

// The settings window's frame and its General tab: the nine tabs in order at
// a fixed size, the logo chosen, cancelled and cleared and handed to the
// outputs, and the quit button.
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Settings/MediaMove.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <ServiceKit/Library/SongImporter.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <ServiceKit/Stage/StageLayoutStore.h>
#include <ServiceKit/Updates/UpdateController.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Library/FileSettingsView.h>
#include <Vesperon/Settings/AboutSettingsView.h>
#include <Vesperon/Settings/GeneralSettings.h>
#include <Vesperon/Settings/SettingsForm.h>
#include <Vesperon/Settings/SettingsIcons.h>
#include <Vesperon/Settings/SettingsView.h>
#include <Vesperon/Stage/StageLayoutEditor.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesperon;

namespace {

// Owns everything a SettingsView needs and gathers it in stores. The entries are mostly pointers
// to the rig's own members and onQuit captures this, so a rig must not be copied or moved and has
// to outlive the view built from it. The tests declare the rig first, and the view is then
// destroyed before it.
struct SettingsRig {
    SettingsRig()
    {
        stores.settings = &settings;
        stores.live = rig.live.get();
        stores.library = &library;
        stores.importer = &importer;
        stores.media = &media;
        stores.mediaMove = &move;
        stores.stageLayouts = &stageLayouts;
        stores.shortcuts = &shortcuts;
        stores.updates = &UpdateController::shared();
        // Counts instead of quitting, so a test can press the quit button and go on.
        stores.onQuit = [this] { ++quits; };
    }

    test::LiveRig rig{-1};
    SettingsStore settings;
    LibraryStore library{VesperonStore::songs()};
    // Members are constructed in the order they are declared. The importer takes the library and
    // the media move takes the address of the media library, so each must stay below what it
    // refers to.
    SongImporter importer{library, [] { return VesperonStore::slideImages().toLocalFile(); }};
    MediaLibrary media;
    MediaMove move{&media, [] { return false; }};
    StageLayoutStore stageLayouts;
    ShortcutStore shortcuts;
    SettingsView::Stores stores;
    int quits = 0;
};

// Writes a small red PNG and returns its path, or an empty string if saving failed. Callers that
// depend on the file should check for the empty string.
QString pngIn(const QTemporaryDir& dir, const QString& name)
{
    QImage image(32, 18, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(name);
    return image.save(path, "PNG") ? path : QString();
}

} // namespace

// Each test builds its own rig. What could leak from one to the next is the stored settings, so
// init resets the sandbox before every test function and every data row.
class SettingsViewTest : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { m_settings.reset(); }

    void nineTabsInOrderAtAFixedSize();
    void everyTabAndTheStageEditorFit();
    void everySymbolHasAnIcon();
    void generalTabWithoutALogo();
    void choosingALogo_data();
    void choosingALogo();
    void clearingTheLogoRemovesItEverywhere();
    void quitButtonQuits();
};

void SettingsViewTest::nineTabsInOrderAtAFixedSize()
{
    SettingsRig rig;
    SettingsView view(rig.stores);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QStringList titles{QStringLiteral("일반"), QStringLiteral("라이브러리"), QStringLiteral("파일"),
                             QStringLiteral("출력"), QStringLiteral("스테이지"),   QStringLiteral("단축키"),
                             QStringLiteral("그룹"), QStringLiteral("백업"),       QStringLiteral("정보")};
    QCOMPARE(view.tabs().count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(view.tabs().tabText(i), titles[i]);
    // Never smaller than the size it was drawn for; wider fonts make it larger.
    const QSize fixed = view.size();
    QVERIFY(fixed.width() >= 600 && fixed.height() >= 470);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(view.minimumSize(), view.maximumSize());

    // The tabs whose subsystems are not built say so; the About tab is the real one.
    const QList<int> placeholders{6, 7};
    QVERIFY(qobject_cast<FileSettingsView*>(view.tabs().widget(2)));
    // Compares both ways: tabs 6 and 7 must be placeholders, and a placeholder at any other index
    // fails too. A tab that gets its real view has to leave the list above.
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(qobject_cast<SettingsPlaceholderTab*>(view.tabs().widget(i)) != nullptr, placeholders.contains(i));
    // about() must return the very widget in the last tab, since callers reach the page through it
    // without going through the tab index.
    QCOMPARE(view.tabs().widget(8), view.about());
    const auto* bibleCredit = view.about()->findChild<QLabel*>(QStringLiteral("bibleCredit"));
    QVERIFY(bibleCredit);
    for (const QString& part :
         {QStringLiteral("성경전서 개역한글판"), QStringLiteral("1961"), QStringLiteral("대한성서공회")})
        QVERIFY2(bibleCredit->text().contains(part), qPrintable(part));
    QVERIFY(qobject_cast<GeneralSettings*>(view.tabs().widget(0)));

    // Every tab can be shown, one after another, without growing the window.
    for (int i = 0; i < titles.size(); ++i) {
        view.tabs().setCurrentIndex(i);
        QVERIFY(view.tabs().widget(i)->isVisible());
    }
    // Showing a page may trigger a new layout, so the size is compared again after all nine have
    // been current.
    QCOMPARE(view.size(), fixed);
}

// In the fonts this system draws: every tab title whole in the tab bar with no
// scroll arrows, and the stage tab's layout editor given at least its minimum.
void SettingsViewTest::everyTabAndTheStageEditorFit()
{
    SettingsRig rig;
    SettingsView view(rig.stores);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A tab that is cut off or scrolled out has a rectangle reaching past the bar's own, which the
    // containment check catches tab by tab and reports by title.
    QTabBar* bar = view.tabs().tabBar();
    QCOMPARE(bar->count(), 9);
    for (int i = 0; i < bar->count(); ++i)
        QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(bar->tabText(i)));
    // QTabBar keeps its scroll arrows as tool button children even when they are not needed, so
    // the test asks whether they are visible, not whether they exist.
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
        QVERIFY(!arrow->isVisible());

    // Index 4 is the stage tab in the order checked by nineTabsInOrderAtAFixedSize.
    view.tabs().setCurrentIndex(4);
    QWidget* page = view.tabs().currentWidget();
    auto* editor = page->findChild<StageLayoutEditor*>();
    QVERIFY(editor && editor->isVisible());
    // Lets pending layout events run, since the page became current only just now and the sizes
    // read below could otherwise be old ones.
    QCoreApplication::processEvents();
    // expandedTo takes the larger value for width and height separately: a hint of 400x300 with a
    // set minimum of 0x350 gives 400x350. The editor has to satisfy both limits.
    const QSize wanted = editor->minimumSizeHint().expandedTo(editor->minimumSize());
    QVERIFY2(editor->width() >= wanted.width() && editor->height() >= wanted.height(),
             qPrintable(QStringLiteral("%1x%2 < %3x%4")
                            .arg(editor->width())
                            .arg(editor->height())
                            .arg(wanted.width())
                            .arg(wanted.height())));
    // Being large enough does not prove that the editor is visible in full, so its rectangle is
    // moved into the page's coordinates and must lie inside the page.
    const QRect shown(editor->mapTo(page, QPoint(0, 0)), editor->size());
    QVERIFY(page->rect().contains(shown));
    QVERIFY(page->width() >= page->minimumSizeHint().width() && page->height() >= page->minimumSizeHint().height());
}

void SettingsViewTest::everySymbolHasAnIcon()
{
    const QStringList symbols = SettingsView::tabSymbols();
    QCOMPARE(symbols.size(), 9);
    // The two added symbols are not among the tab symbols, so they are named here to be covered by
    // the same checks.
    for (const QString& symbol :
         symbols + QStringList{QStringLiteral("arrow.uturn.backward"), QStringLiteral("externaldrive.badge.xmark")}) {
        // The bundled picture is there for desktops whose theme lacks the icon.
        QVERIFY2(QFile::exists(SettingsIcons::bundledPath(symbol)), qPrintable(symbol));
        // A file that exists may still fail to load, so a pixmap is actually drawn at 16 by 16.
        QVERIFY2(!SettingsIcons::icon(symbol).pixmap(16, 16).isNull(), qPrintable(symbol));
    }
    // An unknown symbol yields an empty path rather than the path of a file that is not there.
    QVERIFY(SettingsIcons::bundledPath(QStringLiteral("no.such.symbol")).isEmpty());
}

void SettingsViewTest::generalTabWithoutALogo()
{
    SettingsRig rig;
    GeneralSettings tab(rig.settings, *rig.rig.live);
    tab.show();
    auto* name = tab.findChild<QLabel*>(QStringLiteral("logoName"));
    QVERIFY(name);
    // The name is read from the tool tip, which the tests use as the full text of the label.
    QCOMPARE(name->toolTip(), QStringLiteral("지정 안 됨"));
    QCOMPARE(SettingsForm::tone(name), SettingsForm::Tone::secondary);
    // isHidden reports the widget's own hidden state. isVisible would also be false when just a
    // parent is not shown, and would prove less here.
    QVERIFY(tab.findChild<QLabel*>(QStringLiteral("logoPreview"))->isHidden());
    QVERIFY(tab.findChild<QPushButton*>(QStringLiteral("clearLogo"))->isHidden());
}

// An empty choice stands for a cancelled dialog. notes.png has a picture's suffix but plain text
// inside, so it can be refused only by its content. Both failures must leave the tab as if nothing
// had been chosen.
void SettingsViewTest::choosingALogo_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("expectLogo");
    QTest::addColumn<QString>("expectName");
    QTest::newRow("a picture") << "logo.png" << true << "logo.png";
    QTest::newRow("cancelled") << "" << false << "지정 안 됨";
    QTest::newRow("not a picture") << "notes.png" << false << "지정 안 됨";
}

void SettingsViewTest::choosingALogo()
{
    QFETCH(QString, choice);
    QFETCH(bool, expectLogo);
    QFETCH(QString, expectName);
    QTemporaryDir dir;
    QVERIFY(pngIn(dir, QStringLiteral("logo.png")).size());
    QFile notes(dir.filePath(QStringLiteral("notes.png")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    SettingsRig rig;
    // Replaces the file dialog, so the click below returns at once with the row's choice. It
    // captures choice and dir by reference, which both live until the end of the test. It must be
    // set before the click.
    rig.settings.logoChooser = [&]() -> std::optional<QUrl> {
        if (choice.isEmpty())
            return std::nullopt;
        return QUrl::fromLocalFile(dir.filePath(choice));
    };
    GeneralSettings tab(rig.settings, *rig.rig.live);
    tab.show();
    tab.findChild<QPushButton*>(QStringLiteral("chooseLogo"))->click();

    // From here on the store, the tab, the outputs and the saved settings are compared with the
    // same expectation, so a logo accepted in one place and dropped in another fails.
    QCOMPARE(rig.settings.logoImage().has_value(), expectLogo);
    QCOMPARE(tab.findChild<QLabel*>(QStringLiteral("logoName"))->toolTip(), expectName);
    QCOMPARE(!tab.findChild<QLabel*>(QStringLiteral("logoPreview"))->isHidden(), expectLogo);
    QCOMPARE(!tab.findChild<QPushButton*>(QStringLiteral("clearLogo"))->isHidden(), expectLogo);
    QCOMPARE(SettingsForm::tone(tab.findChild<QLabel*>(QStringLiteral("logoName"))),
             expectLogo ? SettingsForm::Tone::primary : SettingsForm::Tone::secondary);
    // Chosen or cancelled, the outputs are handed the store's picture at once.
    QCOMPARE(rig.rig.outputs->logos.size(), 1);
    QCOMPARE(rig.rig.outputs->logos.last().has_value(), expectLogo);
    // Reads the stored setting directly: a refused or cancelled choice must not leave a path
    // behind for the next start.
    QCOMPARE(QSettings().contains(QStringLiteral("logoPath")), expectLogo);
}

void SettingsViewTest::clearingTheLogoRemovesItEverywhere()
{
    QTemporaryDir dir;
    const QString path = pngIn(dir, QStringLiteral("logo.png"));
    SettingsRig rig;
    // Set before the tab exists, so the tab has to pick up the logo from the store when it is
    // built and not from a change it was told about.
    rig.settings.setLogo(QUrl::fromLocalFile(path), SettingsStore::Persist::yes);
    GeneralSettings tab(rig.settings, *rig.rig.live);
    tab.show();
    auto* clear = tab.findChild<QPushButton*>(QStringLiteral("clearLogo"));
    QVERIFY(!clear->isHidden());
    QCOMPARE(tab.findChild<QLabel*>(QStringLiteral("logoName"))->toolTip(), QStringLiteral("logo.png"));

    clear->click();
    QVERIFY(!rig.settings.logoImage());
    QVERIFY(!rig.settings.logoURL());
    QVERIFY(!QSettings().contains(QStringLiteral("logoPath")));
    // The list holds exactly one entry, an empty picture. That shows that clearing reached the
    // outputs, and that neither setLogo nor building the tab had sent them anything before. The
    // outer parentheses keep the macro from splitting its argument at commas inside the template
    // and braces.
    QCOMPARE(rig.rig.outputs->logos, (QList<std::optional<QImage>>{std::nullopt}));
    QVERIFY(clear->isHidden());
    QVERIFY(tab.findChild<QLabel*>(QStringLiteral("logoPreview"))->isHidden());
    QCOMPARE(tab.findChild<QLabel*>(QStringLiteral("logoName"))->toolTip(), QStringLiteral("지정 안 됨"));
}

void SettingsViewTest::quitButtonQuits()
{
    SettingsRig rig;
    SettingsView view(rig.stores);
    view.findChild<QPushButton*>(QStringLiteral("quitApp"))->click();
    // The rig's onQuit raises the count, so 1 means the button ran the callback once.
    QCOMPARE(rig.quits, 1);
}

QTEST_MAIN(SettingsViewTest)
#include "tst_SettingsView.moc"

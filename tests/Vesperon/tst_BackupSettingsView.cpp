// The backup tab over a real backup service whose account and drive are held
// by the test: the two forms of the account section, client-ID editing, the
// plan toggles, progress while a run is held open, failures, the folder
// sizes, the restore sheet and the setup guide.
#include <Backup/BackupService.h>
#include <Backup/DriveClient.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Support/SettingsSandbox.h>
#include <Support/TestFiles.h>
#include <Vesperon/Backup/BackupSettingsView.h>
#include <Vesperon/Settings/SettingsForm.h>

#include <Platform/Settings/Settings.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace vesperon;

namespace {

// Stands in for the signed-in account and answers through zero-delay timers, so a callback arrives
// from the event loop and not inside the call that asked. Tests therefore wait with QTRY_VERIFY
// after a sign-in or sign-out. The timers capture this, so the account has to outlive the service
// that uses it.
class FakeAccount : public BackupAccount {
public:
    // What status() reports. A test that wants to start signed in sets it before makeTab(),
    // because makeTab() has the service read it once before the tab is built.
    Status stored;
    DriveResult<QString> signInAnswer;

    void status(std::function<void(Status)> done) override
    {
        // stored is read when the timer fires, so a change made between the call and the answer is
        // the one reported.
        QTimer::singleShot(0, [this, done] { done(stored); });
    }
    void signIn(const QString&, std::function<void(DriveResult<QString>)> done) override
    {
        QTimer::singleShot(0, [this, done] {
            // stored changes before done runs, so a status query made from the callback already
            // sees the new sign-in. A failed answer has no value to read and leaves stored as it
            // was. An empty address becomes nullopt: "" gives {true, nullopt}, signed in with no
            // known address.
            if (signInAnswer.ok())
                stored = {true, signInAnswer.value->isEmpty() ? std::nullopt : signInAnswer.value};
            done(signInAnswer);
        });
    }
    void signOut(std::function<void()> done) override
    {
        // The account is signed out at once; only the notice that it happened waits for the event
        // loop.
        stored = {};
        QTimer::singleShot(0, done);
    }
};

// A drive whose listings and uploads wait until the test lets them go, so
// the tab can be seen while the service runs.
struct HeldDrive {
    // Handed out for each list request, whatever folder it names. Paths are kept here without the
    // request's prefix.
    QList<DriveEntry> listing;
    // Requests waiting for release(), in the order they came in. A non-empty list tells a test
    // that the service has reached the drive and is now waiting for it.
    QList<std::function<void()>> held;
    // File IDs in the order they were requested, noted before the file is written.
    QStringList downloaded;

    void release()
    {
        // The list is emptied before the callbacks run, because a callback may lead the service to
        // ask for more and append to held. Those new requests land in the fresh list and wait for
        // the next release(), instead of changing the list being walked.
        const auto waiting = std::exchange(held, {});
        for (const auto& go : waiting)
            go();
    }
};

// Only listings and uploads are held; folders and downloads answer by themselves. A backup can
// thus be stopped midway, while a restore's downloads run through without release(). The state
// lives in HeldDrive, so it survives whichever transport the service creates or drops.
class HeldTransport : public DriveTransport {
public:
    explicit HeldTransport(HeldDrive& drive) : m_drive(drive) {}

    void folder(const QString& name, const std::optional<QString>&, Done<QString> done) override
    {
        // The ID depends on the name alone, so asking for the same name twice gives the same
        // folder; the parent is ignored.
        QTimer::singleShot(0, [done, name] { done({QStringLiteral("f") + QString::number(qHash(name)), {}}); });
    }
    void upload(const QString&, const QString& name, const QString&, const std::optional<QString>&,
                Done<QString> done) override
    {
        m_drive.held.append([done, name] { done({QStringLiteral("u") + QString::number(qHash(name)), {}}); });
    }
    void list(const QString&, const QString& prefix, Done<QList<DriveEntry>> done) override
    {
        // The lambda reads the listing through this when it is released, not when it is queued. A
        // test may still change listing while the request waits, but the transport must be alive
        // at release.
        m_drive.held.append([this, done, prefix] {
            // Works on a copy, so the prefix is not added to the stored listing again by the next
            // request. With prefix "x/" the path "a.json" is answered as "x/a.json".
            QList<DriveEntry> entries = m_drive.listing;
            for (DriveEntry& entry : entries)
                entry.path = prefix + entry.path;
            done({entries, {}});
        });
    }
    void download(const QString& fileID, const QString& destination, Done<bool> done) override
    {
        m_drive.downloaded << fileID;
        // Writes a real file, so a test can check where the service meant it to go. The result
        // handed on is that of the write itself.
        QTimer::singleShot(0, [done, destination] { done({test::writeFile(destination, "restored"), {}}); });
    }

private:
    HeldDrive& m_drive;
};

// A label's whole text, also of one that draws it shortened.
QString shown(const BackupSettingsView& tab, const char* name)
{
    auto* label = tab.findChild<QLabel*>(QString::fromLatin1(name));
    if (auto* elided = qobject_cast<ElidedLabel*>(label))
        return elided->fullText();
    return label ? label->text() : QStringLiteral("<none>");
}

// Asks whether the widget would show if the tab did, so the answer doesn't depend on the tab's
// window being on screen. A hidden section hides what is inside it. A widget that isn't found
// counts as not visible.
bool visible(const BackupSettingsView& tab, const char* name)
{
    auto* widget = tab.findChild<QWidget*>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(const_cast<BackupSettingsView*>(&tab));
}

// Takes any parent, so it serves the restore sheet as well as the tab. A widget inside a disabled
// parent counts as disabled, and so does one that isn't found.
bool enabled(const QObject& parent, const char* name)
{
    auto* widget = parent.findChild<QWidget*>(QString::fromLatin1(name));
    return widget && widget->isEnabled();
}

} // namespace

class tst_BackupSettingsView : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

    FakeAccount m_account;
    HeldDrive m_drive;
    // Declared before the service and the tab, so it is destroyed after them and their paths stay
    // valid while they live.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BackupService> m_service;
    std::unique_ptr<BackupSettingsView> m_tab;
    // Filled by the tab's openUrl hook, which keeps tests from starting a browser.
    QList<QUrl> m_opened;

    // The service knows its account before the tab shows, as after any earlier look at the tab.
    void makeTab(bool show = true)
    {
        // The support folder is only named here, not created. eachPartRowShowsItsMeasuredFolder
        // counts on that when it expects an empty size for the settings row.
        BackupService::Setup setup;
        setup.account = &m_account;
        setup.settingsFolder = m_dir->filePath(QStringLiteral("support"));
        setup.manifestPath = m_dir->filePath(QStringLiteral("support/backup-manifest.json"));
        setup.makeTransport = [this] { return std::make_unique<HeldTransport>(m_drive); };
        m_service = std::make_unique<BackupService>(setup);
        bool known = false;
        // The account answers from a timer, so the wait below has to run the event loop before
        // known turns true.
        m_service->refreshConnection([&] { known = true; });
        QTRY_VERIFY(known);
        m_tab = std::make_unique<BackupSettingsView>(*m_service);
        m_tab->openUrl = [this](const QUrl& url) { m_opened << url; };
        // With show off, a test can connect to the tab's signals before showing it sets off any
        // work.
        if (show) {
            m_tab->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_tab.get()));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt builds the default QSettings store and the application's standard folders from these
        // two names, so they are set before the first test runs.
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("BackupSettingsView"));
    }

    void init()
    {
        // Settings are reset first, so each test starts without a client ID and with the default
        // plan.
        m_settings.reset();
        m_account.stored = {};
        m_account.signInAnswer = {QStringLiteral("church@example.org"), {}};
        // Requests a previous test left held are dropped here without being run; their service is
        // already gone.
        m_drive = {};
        m_opened.clear();
        m_dir = std::make_unique<QTemporaryDir>();
        // Clears the song folder as it resolves after the reset and before the new media root is
        // set. Tests rely on knowing exactly which songs exist, such as the single file behind "1개
        // · ".
        QDir(VesperonStore::songs().toLocalFile()).removeRecursively();
        QVERIFY(VesperonStore::setMediaRoot(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("media")))));
    }

    void cleanup()
    {
        // The tab goes first because it was built on a reference to the service. Left to the next
        // makeTab(), the order would be reversed: assigning the new service would destroy the old
        // one under a tab still using it.
        m_tab.reset();
        m_service.reset();
    }

    void withoutClientIDOnlyTheAccountSectionShows()
    {
        makeTab();
        QVERIFY(visible(*m_tab, "needsClientID"));
        QVERIFY(visible(*m_tab, "showGuide"));
        QCOMPARE(shown(*m_tab, "clientID"), QStringLiteral("없음"));
        QCOMPARE(m_tab->findChild<QPushButton*>(QStringLiteral("editClientID"))->text(), QStringLiteral("입력…"));
        QVERIFY(!enabled(*m_tab, "connect"));
        // QVERIFY2 puts the section's name into the failure message, which a plain check in a loop
        // would not show.
        for (const char* section : {"parts", "triggers", "run"})
            QVERIFY2(!visible(*m_tab, section), section);
        QVERIFY(!visible(*m_tab, "signedIn"));
    }

    void savingTheClientIDTrimsItAndABlankOneBringsTheNoteBack()
    {
        makeTab();
        m_tab->beginClientIDEdit();
        QVERIFY(m_tab->isEditingClientID());
        auto* field = m_tab->findChild<QLineEdit*>(QStringLiteral("clientIDField"));
        QVERIFY(field->isVisible());
        QCOMPARE(field->placeholderText(), QStringLiteral("….apps.googleusercontent.com"));
        field->clear();
        // The leading blanks must not reach the service: "  123-abc…" is stored as "123-abc…".
        // Return saves and ends editing in the same step, so the checks that follow need no wait.
        QTest::keyClicks(field, QStringLiteral("  123-abc.apps.googleusercontent.com\t"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!m_tab->isEditingClientID());
        QCOMPARE(m_service->clientID(), QStringLiteral("123-abc.apps.googleusercontent.com"));
        QCOMPARE(m_tab->findChild<QPushButton*>(QStringLiteral("editClientID"))->text(), QStringLiteral("변경…"));
        QVERIFY(enabled(*m_tab, "connect"));
        QVERIFY(!visible(*m_tab, "needsClientID"));
        QVERIFY(!visible(*m_tab, "showGuide"));

        // Editing starts from the stored ID; a blank draft stores the empty ID.
        m_tab->beginClientIDEdit();
        QCOMPARE(field->text(), QStringLiteral("123-abc.apps.googleusercontent.com"));
        m_tab->setClientIDDraft(QStringLiteral(" \n "));
        // The first save went through Return and this one goes through the button; both have to
        // reach the same stored ID.
        m_tab->findChild<QPushButton*>(QStringLiteral("saveClientID"))->click();
        QCOMPARE(m_service->clientID(), QString());
        QVERIFY(visible(*m_tab, "needsClientID"));
        QVERIFY(!enabled(*m_tab, "connect"));
    }

    void signingInShowsTheSectionsAndAFailureItsMessage()
    {
        makeTab();
        m_tab->beginClientIDEdit();
        m_tab->setClientIDDraft(QStringLiteral("id.apps.googleusercontent.com"));
        m_tab->saveClientID();
        // The fake leaves its stored status signed out on a failure, so the parts section has to
        // stay hidden while the message shows.
        m_account.signInAnswer = DriveResult<QString>::failure({QStringLiteral("토큰을 받지 못했습니다: 거부됨"), 0});
        m_tab->findChild<QPushButton*>(QStringLiteral("connect"))->click();
        QTRY_VERIFY(visible(*m_tab, "failure"));
        QCOMPARE(shown(*m_tab, "failureText"), QStringLiteral("토큰을 받지 못했습니다: 거부됨"));
        QVERIFY(!visible(*m_tab, "parts"));

        // A sign-in without a known address reads "연결됨"; the failure goes with the new operation.
        m_account.signInAnswer = {QString(), {}};
        m_tab->signIn();
        QTRY_VERIFY(visible(*m_tab, "signedIn"));
        QCOMPARE(shown(*m_tab, "accountEmail"), QStringLiteral("연결됨"));
        QVERIFY(!visible(*m_tab, "failure"));
        QVERIFY(!visible(*m_tab, "signedOut"));
        for (const char* section : {"parts", "triggers", "run"})
            QVERIFY2(visible(*m_tab, section), section);

        // The sign-out notice comes from a timer, hence the wait before the sections are checked.
        m_tab->findChild<QPushButton*>(QStringLiteral("disconnect"))->click();
        QTRY_VERIFY(!visible(*m_tab, "signedIn"));
        QVERIFY(visible(*m_tab, "signedOut"));
        QVERIFY(!visible(*m_tab, "run"));
    }

    // A failure text carries what a server said: it shows as written, markup
    // and all, never as rich text (a link, a picture, a page's layout).
    void aFailureShowsAsPlainText()
    {
        makeTab();
        m_tab->beginClientIDEdit();
        m_tab->setClientIDDraft(QStringLiteral("id.apps.googleusercontent.com"));
        m_tab->saveClientID();
        const QString text = QStringLiteral("토큰을 받지 못했습니다: <h1>Sign in</h1><img src=\"https://x/y.png\">");
        m_account.signInAnswer = DriveResult<QString>::failure({text, 0});
        m_tab->signIn();
        QTRY_VERIFY(visible(*m_tab, "failure"));
        auto* label = m_tab->findChild<QLabel*>(QStringLiteral("failureText"));
        QVERIFY(label);
        // Compares the label's own text rather than shown(), so a label that shortened the message
        // would fail here too.
        QCOMPARE(label->text(), text);
        // QLabel's default format guesses from the content and would render text with an <h1> in
        // it as rich text. The format must therefore be set explicitly, which comparing the text
        // alone would not reveal.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void togglesEditThePlanAndAnEmptyPlanCannotRun()
    {
        m_account.stored = {true, QStringLiteral("church@example.org")};
        makeTab();
        QCOMPARE(shown(*m_tab, "accountEmail"), QStringLiteral("church@example.org"));
        auto* video = m_tab->findChild<QCheckBox*>(QStringLiteral("part-video"));
        // Video is off in the default plan, so the click below turns it on.
        QVERIFY(!video->isChecked());
        video->click();
        QVERIFY(m_service->plan().parts.contains(BackupPlan::Part::video));
        // The stored plan is checked next to the service's own: a toggle has to be saved at once,
        // without a separate save step.
        QVERIFY(BackupPlan::stored().parts.contains(BackupPlan::Part::video));
        auto* onSave = m_tab->findChild<QCheckBox*>(QStringLiteral("trigger-onSongSave"));
        onSave->click();
        // The default plan already has onQuit, so ticking onSongSave gives a set of two instead of
        // replacing it.
        QCOMPARE(BackupPlan::stored().triggers,
                 (QSet<BackupPlan::Trigger>{BackupPlan::Trigger::onQuit, BackupPlan::Trigger::onSongSave}));

        // Songs and settings are on by default and video was switched on above, so one click on
        // each empties the plan.
        for (const char* part : {"part-songs", "part-settings", "part-video"})
            m_tab->findChild<QCheckBox*>(QString::fromLatin1(part))->click();
        QVERIFY(m_service->plan().parts.isEmpty());
        QVERIFY(!enabled(*m_tab, "backUpNow"));
        // Restoring reads what is already on the drive, so it stays available when nothing is
        // chosen for backup.
        QVERIFY(enabled(*m_tab, "openRestore"));
        QVERIFY(visible(*m_tab, "never"));
        QVERIFY(!visible(*m_tab, "last"));
    }

    void aRunningBackupShowsItsProgressAndDisablesTheButtons()
    {
        m_account.stored = {true, QStringLiteral("church@example.org")};
        // Gives the songs part a file to back up; init() has emptied the folder.
        QVERIFY(test::writeFile(VesperonStore::songs().toLocalFile() + QStringLiteral("/주일/a.json"), "a"));
        makeTab();
        BackupPlan plan;
        plan.parts = {BackupPlan::Part::songs};
        m_service->setPlan(plan);
        m_tab->findChild<QPushButton*>(QStringLiteral("backUpNow"))->click();
        // Folder requests answer by themselves, so the run goes on until its first listing or
        // upload and then stands still. All checks up to release() see the same moment of the run.
        QTRY_VERIFY(!m_drive.held.isEmpty());
        QVERIFY(m_service->isRunning());
        QVERIFY(!enabled(*m_tab, "backUpNow"));
        QVERIFY(!enabled(*m_tab, "openRestore"));
        QVERIFY(visible(*m_tab, "spinner"));
        QVERIFY(visible(*m_tab, "progress"));
        const BackupService::State& state = m_service->state();
        QCOMPARE(shown(*m_tab, "progressText"), BackupSettingsView::progressText(state));
        // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator. The
        // lower bound of 1 keeps it a normal bar: a total of 0 gives a maximum of 1, a total of 40
        // gives 40.
        QCOMPARE(m_tab->findChild<QProgressBar*>(QStringLiteral("progressBar"))->maximum(), std::max(state.total, 1));

        m_drive.release();
        QTRY_VERIFY(!m_service->isRunning());
        QVERIFY(visible(*m_tab, "last"));
        QVERIFY(!visible(*m_tab, "never"));
        QVERIFY(!visible(*m_tab, "progress"));
        QCOMPARE(shown(*m_tab, "lastSummary"), *m_service->lastSummary());
    }

    // The texts are made by static functions while the rows are built, so these cases need neither
    // a tab nor a service.
    void progressAndSummaryTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("running") << BackupSettingsView::progressText(
                                        BackupService::State::running(QStringLiteral("곡/주일/a.json"), 3, 40))
                                 << QStringLiteral("3/40 · 곡/주일/a.json");
        // A total of zero is written as it is; the lower bound used for the bar doesn't apply to
        // the text.
        QTest::newRow("total of zero") << BackupSettingsView::progressText(BackupService::State::running({}, 0, 0))
                                       << QStringLiteral("0/0 · ");
        // kListing stands in the place of a file path and comes out as the listing message.
        QTest::newRow("listing") << BackupSettingsView::progressText(
                                        BackupService::State::running(BackupService::kListing, 0, 1))
                                 << QStringLiteral("0/1 · 목록 읽는 중…");
        // The three lists are restored, skipped and failed, and only their lengths count: 3, 2 and
        // 1.
        BackupService::RestoreResult mixed{{"a", "b", "c"}, {"d", "e"}, {{"f", "x"}}};
        QTest::newRow("with failures") << BackupSettingsView::restoreSummaryText(mixed)
                                       << QStringLiteral("3개 복원 · 2개 건너뜀 · 1개 실패");
        // Without failures the last part is left out altogether, while a zero count of restored
        // files is still written.
        BackupService::RestoreResult skipped{{}, {"a", "b", "c", "d", "e"}, {}};
        QTest::newRow("no failures") << BackupSettingsView::restoreSummaryText(skipped)
                                     << QStringLiteral("0개 복원 · 5개 건너뜀");
    }
    void progressAndSummaryTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void folderSizeText()
    {
        const QString root = m_dir->filePath(QStringLiteral("sizes"));
        // No path and a path with no folder behind it both give an empty text, unlike an existing
        // folder without files, which reads "비어 있음".
        QCOMPARE(BackupSettingsView::folderSizeText(std::nullopt), QString());
        QCOMPARE(BackupSettingsView::folderSizeText(root), QString());

        QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/deeper")));
        // Three kinds of hidden content that must not count: a dot file at the top, a visible name
        // inside a dot folder, and a dot file in a subfolder. Counting them would add 3 files and
        // 12 bytes to the total checked below.
        QVERIFY(test::writeFile(root + QStringLiteral("/.hidden"), "xxxx"));
        QVERIFY(test::writeFile(root + QStringLiteral("/.cache/inside.json"), "xxxx"));
        QVERIFY(test::writeFile(root + QStringLiteral("/sub/.DS_Store"), "xxxx"));
        QCOMPARE(BackupSettingsView::folderSizeText(root), QStringLiteral("비어 있음"));

        // The two files sit at different depths and add up to 1500 + 500 = 2000 bytes, so the sum
        // has to cover subfolders. The expected text uses fileSizeText(), which leaves the number
        // format open.
        QVERIFY(test::writeFile(root + QStringLiteral("/a.json"), QByteArray(1500, 'a')));
        QVERIFY(test::writeFile(root + QStringLiteral("/sub/deeper/b.json"), QByteArray(500, 'b')));
        QCOMPARE(BackupSettingsView::folderSizeText(root),
                 QStringLiteral("2개 · ") + BackupSettingsView::fileSizeText(2000));
    }

    void eachPartRowShowsItsMeasuredFolder()
    {
        m_account.stored = {true, {}};
        QVERIFY(test::writeFile(VesperonStore::songs().toLocalFile() + QStringLiteral("/a.json"), "12345"));
        makeTab(false);
        // The spy is attached while the tab is still hidden; showing the tab starts the measuring,
        // and a signal sent before the spy existed would be lost.
        QSignalSpy measured(m_tab.get(), &BackupSettingsView::folderMeasured);
        // Nothing is measured before the tab is shown: the rows wait with "…".
        QCOMPARE(shown(*m_tab, "size-settings"), QStringLiteral("…"));
        m_tab->show();
        QTRY_COMPARE(measured.size(), 7);
        QCOMPARE(shown(*m_tab, "size-songs"), BackupSettingsView::folderSizeText(VesperonStore::songs().toLocalFile()));
        QVERIFY(shown(*m_tab, "size-songs").startsWith(QStringLiteral("1개 · ")));
        QCOMPARE(m_tab->folderSizes().value(QStringLiteral("settings"), QStringLiteral("<none>")), QString());
        QCOMPARE(shown(*m_tab, "size-settings"), QString());
    }

    void restoreSheetListsRestoresAndKeepsItsSummary()
    {
        m_account.stored = {true, QStringLiteral("church@example.org")};
        makeTab();
        m_drive.listing = {{QStringLiteral("id1"), QStringLiteral("a.json"), QStringLiteral("곡/a.json"), 1200},
                           {QStringLiteral("id2"), QStringLiteral("b.json"), QStringLiteral("곡/주일/b.json"), 30}};
        // The click has to return with the sheet still open, so the sheet can't run its own
        // blocking loop; the test drives it from here on.
        m_tab->findChild<QPushButton*>(QStringLiteral("openRestore"))->click();
        QDialog* sheet = m_tab->restoreSheet();
        QVERIFY(sheet);
        // The listing is now held, which keeps the sheet in its reading state long enough to check
        // it.
        QTRY_VERIFY(!m_drive.held.isEmpty());
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("reading"))->isVisible());
        QVERIFY(!enabled(*sheet, "restore"));

        m_drive.release();
        QTRY_VERIFY(!m_service->isRunning());
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("restoreCount"))->text(), QStringLiteral("2개 파일"));
        auto* list = sheet->findChild<QTreeWidget*>(QStringLiteral("restoreList"));
        QCOMPARE(list->topLevelItemCount(), 2);
        // The transport puts the requested prefix in front of each path, so seeing the path
        // unchanged also shows that the whole backup was listed with an empty prefix.
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("곡/주일/b.json"));
        QCOMPARE(list->topLevelItem(0)->text(1), BackupSettingsView::fileSizeText(1200));
        QVERIFY(enabled(*sheet, "restore"));

        auto* note = sheet->findChild<QLabel*>(QStringLiteral("overwriteNote"));
        QCOMPARE(note->text(), QStringLiteral("지금 컴퓨터에 있는 파일은 건드리지 않고, 없는 것만 가져옵니다."));
        sheet->findChild<QCheckBox*>(QStringLiteral("overwrite"))->click();
        QVERIFY(m_tab->overwriteOnRestore());
        QCOMPARE(note->text(), QStringLiteral("지금 컴퓨터에 있는 같은 이름의 파일이 백업본으로 바뀝니다."));
        QCOMPARE(SettingsForm::tone(note), SettingsForm::Tone::warning);

        // Downloads answer by themselves, so the restore needs no release() and its end is awaited
        // through this signal.
        QSignalSpy finished(m_tab.get(), &BackupSettingsView::restoreFinished);
        sheet->findChild<QPushButton*>(QStringLiteral("restore"))->click();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_drive.downloaded, (QStringList{QStringLiteral("id1"), QStringLiteral("id2")}));
        // The leading "곡" stands for the song folder: "곡/주일/b.json" on the drive lands at
        // "주일/b.json" below songs().
        QVERIFY(QFile::exists(VesperonStore::songs().toLocalFile() + QStringLiteral("/주일/b.json")));
        QCOMPARE(m_tab->restoreSummary(), std::optional<QString>(QStringLiteral("2개 복원 · 0개 건너뜀")));
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("restoreSummary"))->text(),
                 QStringLiteral("2개 복원 · 0개 건너뜀"));
        // Still true after the restore has finished: it follows the open sheet, not the running
        // work, and turns false only when the sheet is closed below.
        QVERIFY(m_tab->isRestoring());

        // Closed and opened again: the summary stays while the folder is read anew.
        sheet->findChild<QPushButton*>(QStringLiteral("closeRestore"))->click();
        QVERIFY(!m_tab->isRestoring());
        // Emptied before the next listing is released, so the reopened sheet finds no files while
        // the earlier summary is still there.
        m_drive.listing.clear();
        m_tab->openRestoreSheet();
        QTRY_VERIFY(!m_drive.held.isEmpty());
        m_drive.release();
        QTRY_VERIFY(!m_service->isRunning());
        // Asked for again, because the pointer from the first opening belongs to a sheet that has
        // been closed.
        sheet = m_tab->restoreSheet();
        QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("emptyBackup"))->isVisible());
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("restoreSummary"))->text(),
                 QStringLiteral("2개 복원 · 0개 건너뜀"));
        QVERIFY(!enabled(*sheet, "restore"));
    }

    void setupGuideOpensTheConsoleAndCloses()
    {
        makeTab();
        // The button shows only while no client ID is stored, which is how init() leaves the
        // settings.
        m_tab->findChild<QPushButton*>(QStringLiteral("showGuide"))->click();
        QDialog* guide = m_tab->setupGuide();
        QVERIFY(guide);
        QCOMPARE(guide->findChild<QLabel*>(QStringLiteral("step-1"))->text(),
                 QStringLiteral("console.cloud.google.com 에서 새 프로젝트를 만듭니다."));
        // This step is set as Markdown on purpose, in contrast to the failure label, whose text
        // comes from outside.
        QCOMPARE(guide->findChild<QLabel*>(QStringLiteral("step-3"))->textFormat(), Qt::MarkdownText);
        guide->findChild<QPushButton*>(QStringLiteral("openConsole"))->click();
        // Exactly one address, caught by the openUrl hook. Opening the console must leave the
        // guide on screen, since its further steps are followed there.
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://console.cloud.google.com/"))});
        QVERIFY(m_tab->showsSetupGuide());
        guide->findChild<QPushButton*>(QStringLiteral("closeGuide"))->click();
        QVERIFY(!m_tab->showsSetupGuide());
    }
};

QTEST_MAIN(tst_BackupSettingsView)
#include "tst_BackupSettingsView.moc"

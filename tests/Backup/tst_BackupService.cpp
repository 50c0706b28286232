// The backup service against a fake Drive on 127.0.0.1 through the real
// Drive client: the requests of a first and of an incremental run, replacing
// and new uploads, a failure in the middle of a run, the checks before a run,
// the listing and the restore.
#include "FakeDrive.h"

#include <Backup/BackupService.h>
#include <Backup/DriveClient.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Settings/Settings.h>
#include <Support/FileSizeLimit.h>
#include <Support/SettingsSandbox.h>
#include <Support/TestFiles.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vesperon;
using test::FakeDrive;
using test::FakeGoogle;
using test::FakeRequest;
using test::FakeResponse;

namespace {

// Stands in for the sign-in. Each answer comes from a zero-delay timer, so the service gets it
// from the event loop and not inside its own call. The timers capture this; the account is a
// member of the test class and so outlives the services that tests make.
class FakeAccount : public BackupAccount {
public:
    Status stored;
    // A good answer with an empty string stands for a sign-in whose address is not known.
    DriveResult<QString> signInAnswer;
    QStringList clientIDs;

    void status(std::function<void(Status)> done) override
    {
        QTimer::singleShot(0, [this, done] { done(stored); });
    }
    // Notes the client ID at once, but changes the stored status only when the answer is
    // delivered, as a sign-in that takes time would.
    void signIn(const QString& clientID, std::function<void(DriveResult<QString>)> done) override
    {
        clientIDs << clientID;
        QTimer::singleShot(0, [this, done] {
            // A failed answer leaves the stored status alone, so an account that was connected
            // stays so. A good one connects, and an empty address becomes no address: {true,
            // nullopt}.
            if (signInAnswer.ok())
                stored = {true, signInAnswer.value->isEmpty() ? std::nullopt : signInAnswer.value};
            done(signInAnswer);
        });
    }
    void signOut(std::function<void()> done) override
    {
        stored = {};
        QTimer::singleShot(0, done);
    }
};

// Runs one operation of the service to its end.
void await(const std::function<void(std::function<void()>)>& start)
{
    // The loop runs nested in the test function, so the fake server, the network manager and the
    // timers of this thread go on working while the test waits.
    QEventLoop loop;
    bool ended = false;
    // Ends the wait after 60 seconds. The loop is the timer's context object, so a timer still
    // pending when await() returns is dropped with it.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    start([&] {
        ended = true;
        loop.quit();
    });
    // An operation may call done inside start(). quit() on a loop that is not running has no
    // effect, so without this check exec() would then wait for the whole 60 seconds.
    if (!ended)
        loop.exec();
    // On a timeout the macro marks the test failed and returns from this helper; the calling test
    // function goes on with its next line.
    QVERIFY2(ended, "the operation did not end");
}

} // namespace

class tst_BackupService : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;
    QNetworkAccessManager m_network;
    // The server that records the requests. The drive below is built on it, so init() has to make
    // the server first.
    std::unique_ptr<FakeGoogle> m_google;
    std::unique_ptr<FakeDrive> m_drive;
    FakeAccount m_account;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The songs folder comes from VesperonStore and is not inside m_dir, which is why init()
    // empties it by hand.
    QString m_songs;

    QString settingsFolder() const { return m_dir->filePath(QStringLiteral("support")); }
    // The manifest lies inside the settings folder, so it is itself a file to back up once a run
    // has written it. With the default plan a first run uploads four files and a later one meets a
    // fifth.
    QString manifestPath() const { return settingsFolder() + QStringLiteral("/backup-manifest.json"); }

    // Builds the service on the fixture's account and folders. A second service made in the same
    // test finds the same settings and manifest, which is how tests check what outlives a service.
    std::unique_ptr<BackupService> makeService()
    {
        BackupService::Setup setup;
        setup.account = &m_account;
        setup.settingsFolder = settingsFolder();
        setup.manifestPath = manifestPath();
        // The service calls this when it needs a transport, and the endpoints are put together at
        // that moment from the current server's address.
        setup.makeTransport = [this]() -> std::unique_ptr<DriveTransport> {
            return std::make_unique<GoogleDriveClient>(
                m_network,
                [](auto answer) {
                    // The token is given at once and without a request, so the traces hold Drive
                    // calls and no token traffic.
                    answer(DriveResult<QString>{QStringLiteral("token"), {}});
                },
                GoogleDriveClient::Endpoints{m_google->url(QStringLiteral("/drive/v3/files")),
                                             m_google->url(QStringLiteral("/upload/drive/v3/files")),
                                             GoogleHosts::google().including(m_google->url())});
        };
        auto service = std::make_unique<BackupService>(setup);
        // The service learns the account's status here. A test that wants to start signed out has
        // to change m_account.stored before makeService(), or call refreshConnection() again as
        // checksBeforeARun() does.
        await([&](auto done) { service->refreshConnection(done); });
        return service;
    }

    // Leaves out the settings part, so the counts stay at the three song files and the manifest is
    // not among the uploads.
    static BackupPlan songsOnly()
    {
        BackupPlan plan;
        plan.parts = {BackupPlan::Part::songs};
        return plan;
    }

    // The requests as method and path, upload sessions as one.
    QStringList trace() const
    {
        QStringList lines = m_google->trace();
        for (QString& line : lines) {
            // What follows /upload/session/ differs from one upload to the next and can't be
            // compared with a fixed text.
            if (line.contains(QLatin1String("/upload/session/")))
                line = QStringLiteral("PUT /upload/session");
        }
        return lines;
    }

    // The upload starts of the trace, as method and name or replaced id.
    QStringList uploads() const
    {
        QStringList lines;
        for (const FakeRequest& r : m_google->requests) {
            // Matches the POST or PATCH that opens an upload but not the PUT to /upload/session/
            // that carries the bytes, so an upload counts once.
            if (r.path().startsWith("/upload/drive"))
                lines << r.line();
        }
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt derives the default places of QSettings and of application data from these two names,
        // so they are set before the first test runs.
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("BackupService"));
    }

    // Runs before each test function and each data row, and gives it a new server, an empty drive,
    // a connected account and the same four files.
    void init()
    {
        m_settings.reset();
        m_google = std::make_unique<FakeGoogle>();
        QVERIFY(m_google->listening);
        m_drive = std::make_unique<FakeDrive>(*m_google);
        m_account.stored = {true, QStringLiteral("church@example.org")};
        m_account.signInAnswer = {QStringLiteral("church@example.org"), {}};
        m_account.clientIDs.clear();
        m_dir = std::make_unique<QTemporaryDir>();
        m_songs = VesperonStore::songs().toLocalFile();
        // A new temporary folder doesn't clear the songs, so files of the previous test, such as
        // the 22 in many/, would otherwise change the counts of this one.
        QDir(m_songs).removeRecursively();
        // The media root goes under m_dir, where destinations() expects the shelves and slide
        // images.
        QVERIFY(VesperonStore::setMediaRoot(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("media")))));
        // Three songs, two of them in a sub-folder, and one settings file below: 3 uploads for
        // songsOnly() and 4 for the default plan.
        QVERIFY(test::writeFile(m_songs + QStringLiteral("/a.json"), "a"));
        QVERIFY(test::writeFile(m_songs + QStringLiteral("/주일/b.json"), "b"));
        QVERIFY(test::writeFile(m_songs + QStringLiteral("/주일/c.json"), "c"));
        QVERIFY(test::writeFile(settingsFolder() + QStringLiteral("/x.json"), "x"));
    }

    void firstAndIncrementalRuns()
    {
        const std::unique_ptr<BackupService> service = makeService();
        service->setPlan(songsOnly());
        await([&](auto done) { service->backUpNow(done); });
        QCOMPARE(service->state(), BackupService::State{});
        QCOMPARE(service->lastSummary(), std::optional<QString>(QStringLiteral("3개 올림 · 0개 그대로")));
        // Making a folder takes a GET that looks for it and a POST when it is not there; a new
        // file takes a POST that opens the session and a PUT with its content.
        const QStringList folderMade{QStringLiteral("GET /drive/v3/files"), QStringLiteral("POST /drive/v3/files")};
        const QStringList fileUp{QStringLiteral("POST /upload/drive/v3/files"), QStringLiteral("PUT /upload/session")};
        // In order: the backup folder, 곡, a.json, then 주일, b.json and c.json. The folder 주일 is
        // made when its first file needs it, and c.json reuses it without another GET.
        QCOMPARE(trace(), folderMade + folderMade + fileUp + folderMade + fileUp + fileUp);
        QCOMPARE(m_drive->items.value(m_drive->idAt(QStringLiteral("Vesperon 백업/곡/주일/b.json"))).content,
                 QByteArray("b"));
        const BackupManifest manifest = BackupManifest::load(manifestPath());
        QCOMPARE(manifest.records.size(), std::size_t(3));
        // The manifest keeps the ID of the backup folder, which lets a later run tell whether its
        // records belong to the folder it finds.
        QCOMPARE(manifest.rootFolderID, std::optional<QString>(m_drive->idAt(QStringLiteral("Vesperon 백업"))));
        QVERIFY(manifest.lastCompleted);

        // A changed file replaces its copy; its folders are found, not made.
        m_google->requests.clear();
        // One file of three changes, so the summary below has to read 1 up and 2 unchanged.
        QVERIFY(test::writeFile(m_songs + QStringLiteral("/주일/b.json"), "b changed"));
        await([&](auto done) { service->backUpNow(done); });
        QCOMPARE(service->lastSummary(), std::optional<QString>(QStringLiteral("1개 올림 · 2개 그대로")));
        const QString b = m_drive->idAt(QStringLiteral("Vesperon 백업/곡/주일/b.json"));
        // Three GETs find the backup folder, 곡 and 주일. The PATCH names the existing file's ID, so
        // the copy is replaced in place and no second b.json appears.
        QCOMPARE(trace(), (QStringList{QStringLiteral("GET /drive/v3/files"), QStringLiteral("GET /drive/v3/files"),
                                       QStringLiteral("GET /drive/v3/files"),
                                       QStringLiteral("PATCH /upload/drive/v3/files/") + b,
                                       QStringLiteral("PUT /upload/session")}));
        QCOMPARE(m_drive->items.value(b).content, QByteArray("b changed"));

        // Unchanged files ask Drive for the plan's folder only.
        m_google->requests.clear();
        const QDateTime before = *service->lastCompleted();
        // Times are compared with a strict greater-than at millisecond resolution, so two runs
        // within one millisecond would look equal.
        QTest::qWait(5);
        await([&](auto done) { service->backUpNow(done); });
        QCOMPARE(trace(), QStringList{QStringLiteral("GET /drive/v3/files")});
        QCOMPARE(service->lastSummary(), std::optional<QString>(QStringLiteral("0개 올림 · 3개 그대로")));
        // A run with nothing to upload still counts as completed and moves the time on.
        QVERIFY(*service->lastCompleted() > before);
    }

    void aCopyDeletedOnTheDriveIsUploadedAnew()
    {
        const std::unique_ptr<BackupService> service = makeService();
        service->setPlan(songsOnly());
        await([&](auto done) { service->backUpNow(done); });
        const QString a = m_drive->idAt(QStringLiteral("Vesperon 백업/곡/a.json"));
        // The copy goes from the drive while the manifest still holds its ID, so the record now
        // points at nothing.
        m_drive->items.remove(a);
        // The local file has to change as well: an unchanged file is not uploaded, and the lost
        // copy would go unnoticed.
        QVERIFY(test::writeFile(m_songs + QStringLiteral("/a.json"), "a2"));
        m_google->requests.clear();
        await([&](auto done) { service->backUpNow(done); });
        QCOMPARE(service->state(), BackupService::State{});
        // The run first tries to replace the recorded ID, and when the drive doesn't know it,
        // uploads the file as new within the same run instead of failing.
        QCOMPARE(uploads(), (QStringList{QStringLiteral("PATCH /upload/drive/v3/files/") + a,
                                         QStringLiteral("POST /upload/drive/v3/files")}));
        const QString again = m_drive->idAt(QStringLiteral("Vesperon 백업/곡/a.json"));
        // The record must move to the new ID, or the next change of a.json would go through the
        // failed PATCH again.
        QCOMPARE(BackupManifest::load(manifestPath()).fileID(QStringLiteral("곡/a.json")),
                 std::optional<QString>(again));
    }

    void anotherBackupFolderStartsFromNoRecords()
    {
        const std::unique_ptr<BackupService> service = makeService();
        await([&](auto done) { service->backUpNow(done); });
        // Someone renamed the backup folder on the drive: a new one is made,
        // and nothing may be written over the files under the old one.
        m_drive->items[m_drive->idAt(QStringLiteral("Vesperon 백업"))].name = QStringLiteral("예전 백업");
        m_google->requests.clear();
        await([&](auto done) { service->backUpNow(done); });
        QCOMPARE(service->state(), BackupService::State{});
        // The four files and the manifest the first run wrote.
        QCOMPARE(uploads().size(), 5);
        // A PATCH here would mean that an ID recorded under the renamed folder was used again, and
        // that the old backup was being overwritten.
        QVERIFY(!uploads().join(QLatin1Char(' ')).contains(QLatin1String("PATCH")));
    }

    void aFailureKeepsTheRecordsOfWhatWentUp()
    {
        const std::unique_ptr<BackupService> service = makeService();
        service->setPlan(songsOnly());
        // Adds many/00.json to many/21.json, which makes 25 songs with the three from init().
        for (int i = 0; i < 22; ++i)
            QVERIFY(test::writeFile(m_songs + QStringLiteral("/many/%1.json").arg(i, 2, 10, QLatin1Char('0')), "m"));
        int puts = 0;
        m_drive->intercept = [&](const FakeRequest& r) -> std::optional<FakeResponse> {
            // Only the 24th content upload is refused, so a repeated try would succeed. The failed
            // state below shows that the run stops at this error.
            if (r.method == "PUT" && ++puts == 24)
                return FakeResponse::json("{\"error\":\"backendError\"}", 503);
            return std::nullopt;
        };
        QSignalSpy states(service.get(), &BackupService::stateChanged);
        await([&](auto done) { service->backUpNow(done); });
        QCOMPARE(service->state(),
                 BackupService::State::failed(QStringLiteral("Drive 오류 503 {\"error\":\"backendError\"}")));
        // A failed run leaves neither a summary nor a completion time, although 23 files did go
        // up.
        QCOMPARE(service->lastSummary(), std::optional<QString>());
        QCOMPARE(service->lastCompleted(), std::optional<QDateTime>());
        const BackupManifest saved = BackupManifest::load(manifestPath());
        // The 23 files before the refused one are on record, so the manifest is saved for a run
        // that breaks off too.
        QCOMPARE(saved.records.size(), std::size_t(23));
        // The state changes as the run moves through its files; a service that reported just the
        // start and the end would stay far below 20.
        QCOMPARE(states.count() > 20, true);
        QVERIFY(!saved.lastCompleted);

        // Takes away the function that captures this test's local counter and lets the second run
        // through.
        m_drive->intercept = nullptr;
        m_google->requests.clear();
        await([&](auto done) { service->backUpNow(done); });
        // 25 files less the 23 on record leave 2: the refused one and the one after it.
        QCOMPARE(service->lastSummary(), std::optional<QString>(QStringLiteral("2개 올림 · 23개 그대로")));
    }

    void aFileGoneBeforeItsUploadIsSkipped()
    {
        const std::unique_ptr<BackupService> service = makeService();
        service->setPlan(songsOnly());
        // Removed when the first upload starts, after the listing.
        m_drive->intercept = [&](const FakeRequest& r) -> std::optional<FakeResponse> {
            // The first upload to open is that of a.json, so b.json is already listed but not yet
            // read. At later uploads the removal finds no file and does nothing. The empty return
            // value passes the request on to the fake drive.
            if (r.method == "POST" && r.path() == "/upload/drive/v3/files")
                QFile::remove(m_songs + QStringLiteral("/주일/b.json"));
            return std::nullopt;
        };
        await([&](auto done) { service->backUpNow(done); });
        QCOMPARE(service->state(), BackupService::State{});
        QCOMPARE(uploads().size(), 2);
        // The vanished file is in neither number: 2 up and 0 unchanged out of 3 listed.
        QCOMPARE(service->lastSummary(), std::optional<QString>(QStringLiteral("2개 올림 · 0개 그대로")));
        // Without a record, the file would go up as new if it came back.
        QVERIFY(!BackupManifest::load(manifestPath()).fileID(QStringLiteral("곡/주일/b.json")));
    }

    void aFileChangedDuringItsUploadGoesUpAgain()
    {
        const std::unique_ptr<BackupService> service = makeService();
        service->setPlan(songsOnly());
        bool edited = false;
        m_drive->intercept = [&](const FakeRequest& r) -> std::optional<FakeResponse> {
            // The songs differ in content, so the body "a" picks out the upload of a.json. The
            // drive still receives the old byte while the disk already has the new text.
            if (r.method == "PUT" && r.body == "a")
                edited = test::writeFile(m_songs + QStringLiteral("/a.json"), "a, edited while it went up");
            return std::nullopt;
        };
        await([&](auto done) { service->backUpNow(done); });
        QVERIFY(edited);
        m_drive->intercept = nullptr;
        m_google->requests.clear();
        await([&](auto done) { service->backUpNow(done); });
        // The record has to describe the file as it was uploaded. Were it taken from the disk
        // after the upload, the edited file would count as unchanged and the edit would not reach
        // the drive.
        QCOMPARE(service->lastSummary(), std::optional<QString>(QStringLiteral("1개 올림 · 2개 그대로")));
        QCOMPARE(m_drive->items.value(m_drive->idAt(QStringLiteral("Vesperon 백업/곡/a.json"))).content,
                 QByteArray("a, edited while it went up"));
    }

    void checksBeforeARun()
    {
        const std::unique_ptr<BackupService> service = makeService();
        BackupPlan none;
        none.parts.clear();
        service->setPlan(none);
        // Both conditions are broken at once, no account and no parts, to show that the account is
        // checked first.
        m_account.stored = {};
        await([&](auto done) { service->refreshConnection(done); });
        await([&](auto done) { service->backUpNow(done); });
        QCOMPARE(service->state(), BackupService::State::failed(BackupService::kNotConnected));
        // Connected without a known address is enough to pass the account check, so the next run
        // fails on the empty plan.
        m_account.stored = {true, {}};
        await([&](auto done) { service->refreshConnection(done); });
        await([&](auto done) { service->backUpNow(done); });
        QCOMPARE(service->state(), BackupService::State::failed(QStringLiteral("백업할 항목을 하나 이상 골라주세요.")));
        // Both refusals come before any request is sent.
        QVERIFY(m_google->requests.isEmpty());

        // A second request while the first is being prepared changes nothing.
        service->setPlan(BackupPlan{});
        bool firstEnded = false;
        bool secondEnded = false;
        // Called without await(), so the second request arrives before the event loop has run and
        // the first is still under way.
        service->backUpNow([&] { firstEnded = true; });
        service->backUpNow([&] { secondEnded = true; });
        // The refused request must still call its done, or its caller would wait for good.
        QTRY_VERIFY(secondEnded);
        // The plain macro gives up after five seconds by default; a whole run gets more time.
        QTRY_VERIFY_WITH_TIMEOUT(firstEnded, 30000);
        // Four uploads are the files of one run; a second run side by side would add its own.
        QCOMPARE(uploads().size(), 4);
    }

    void triggeredRunsNeedTheTriggerAndAnAccount()
    {
        const std::unique_ptr<BackupService> service = makeService();
        BackupPlan plan;
        plan.triggers = {BackupPlan::Trigger::onSongSave};
        service->setPlan(plan);
        // A trigger that the plan does not hold ends quietly: done is called, nothing is sent and
        // the state stays as it was.
        await([&](auto done) { service->runIfTriggered(BackupPlan::Trigger::onQuit, done); });
        QVERIFY(m_google->requests.isEmpty());
        QCOMPARE(service->state(), BackupService::State{});
        await([&](auto done) { service->runIfTriggered(BackupPlan::Trigger::onSongSave, done); });
        QCOMPARE(uploads().size(), 4);
        m_google->requests.clear();
        await([&](auto done) { service->signOut(done); });
        // Signed out, a triggered run is silent, whereas backUpNow() fails with kNotConnected. A
        // user who did not ask for the run sees no error.
        await([&](auto done) { service->runIfTriggered(BackupPlan::Trigger::onSongSave, done); });
        QVERIFY(m_google->requests.isEmpty());
        QCOMPARE(service->state(), BackupService::State{});
    }

    void thePlanIsStoredAndReadBack()
    {
        BackupPlan plan;
        plan.parts = {BackupPlan::Part::video};
        plan.folderName = QStringLiteral("교회");
        {
            // The inner block destroys this service before the next is made, so the plan compared
            // below can only come from the settings.
            const std::unique_ptr<BackupService> service = makeService();
            QSignalSpy changed(service.get(), &BackupService::planChanged);
            service->setPlan(plan);
            service->setPlan(plan);
            // Setting an equal plan again gives no second signal.
            QCOMPARE(changed.count(), 1);
        }
        QCOMPARE(makeService()->plan(), plan);
        // A stored plan with a part the program doesn't know is read as the default plan as a
        // whole.
        QVERIFY(Settings::set(QStringLiteral("backupPlan"), QByteArray("{\"parts\":[\"fonts\"]}")));
        QCOMPARE(makeService()->plan(), BackupPlan{});
        // Reading must not write the default back: the stored bytes stay as they were until a plan
        // is set.
        QCOMPARE(Settings::value(QStringLiteral("backupPlan")).toByteArray(), QByteArray("{\"parts\":[\"fonts\"]}"));
    }

    void signInAndOut()
    {
        // Has to come before makeService(), which reads the status.
        m_account.stored = {};
        const std::unique_ptr<BackupService> service = makeService();
        QVERIFY(!service->isConnected());
        service->setClientID(QStringLiteral("123.apps.googleusercontent.com"));
        // A good answer with an empty address: the service is connected, but accountEmail() gives
        // none.
        m_account.signInAnswer = {QString(), {}};
        await([&](auto done) { service->signIn(done); });
        QCOMPARE(m_account.clientIDs, QStringList{QStringLiteral("123.apps.googleusercontent.com")});
        QVERIFY(service->isConnected());
        QCOMPARE(service->accountEmail(), std::optional<QString>());

        m_account.signInAnswer = DriveResult<QString>::failure({QStringLiteral("로그인이 취소되었습니다."), 0});
        await([&](auto done) { service->signIn(done); });
        QCOMPARE(service->state(), BackupService::State::failed(QStringLiteral("로그인이 취소되었습니다.")));
        // A cancelled sign-in shows its message as the state but doesn't end the connection made
        // before.
        QVERIFY(service->isConnected());

        // The fake drive holds no backup at this point; the call just has to end.
        await([&](auto done) { service->loadAvailableBackup(done); });
        await([&](auto done) { service->signOut(done); });
        QVERIFY(!service->isConnected());
        // The client ID outlives the sign-out, so it needn't be entered again.
        QCOMPARE(service->clientID(), QStringLiteral("123.apps.googleusercontent.com"));
    }

    // The first piece of a path picks the target. 설정 is replaced by the settings folder, while a
    // shelf such as 영상 keeps its name below the media root. A path without a usable target gives
    // none.
    void destinations_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // relative to the test folder; empty: none
        QTest::newRow("settings, sub-folders kept") << "설정/Thumbnails/1.png"
                                                    << "support/Thumbnails/1.png";
        QTest::newRow("a shelf below the media root") << "영상/주일/clip.mp4"
                                                      << "media/영상/주일/clip.mp4";
        QTest::newRow("slide images") << "슬라이드 이미지/a.png"
                                      << "media/슬라이드 이미지/a.png";
        QTest::newRow("empty pieces dropped") << "//설정//a.json/"
                                              << "support/a.json";
        QTest::newRow("one piece") << "a.json"
                                   << "";
        QTest::newRow("unknown top folder") << "폰트/a.ttf"
                                            << "";
        // Such a path is refused as a whole and not shortened to something inside the folder, so a
        // name from the drive can't lead a restore out of it.
        QTest::newRow("up and out") << "설정/../../.bashrc"
                                    << "";
        QTest::newRow("a dot piece") << "설정/./a"
                                     << "";
        // Joined from pieces, because a plain string literal would end at the NUL when turned into
        // a QString.
        QTest::newRow("NUL in a piece") << QStringLiteral("설정/a") + QChar(0) + QStringLiteral("b") << "";
    }

    void destinations()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const std::unique_ptr<BackupService> service = makeService();
        QCOMPARE(service->destination(path),
                 expected.isEmpty() ? std::optional<QString>() : std::optional<QString>(m_dir->filePath(expected)));
        // The songs folder is outside m_dir and can't be written as a row relative to it, so it is
        // checked here.
        QCOMPARE(service->destination(QStringLiteral("곡/a/b.json")),
                 std::optional<QString>(m_songs + QStringLiteral("/a/b.json")));
    }

    void restoresSkipsAndOverwrites()
    {
        const std::unique_ptr<BackupService> service = makeService();
        await([&](auto done) { service->backUpNow(done); });
        await([&](auto done) { service->loadAvailableBackup(done); });
        QList<DriveEntry> entries = service->available();
        QCOMPARE(entries.size(), 4);
        // The path is fine but the drive has no such ID, so this one fails at the download with a
        // 404.
        entries.append({QStringLiteral("nope"), QStringLiteral("z"), QStringLiteral("설정/z"), 1});
        // This one has no destination, and its failure names the place and not the download.
        entries.append({QStringLiteral("id1"), QStringLiteral(".."), QStringLiteral("설정/.."), 1});
        // Changed on disk, and b.json is removed below: with overwriting off, only the missing
        // file may be written.
        QVERIFY(test::writeFile(m_songs + QStringLiteral("/a.json"), "local"));
        QVERIFY(QFile::remove(m_songs + QStringLiteral("/주일/b.json")));

        BackupService::RestoreResult result;
        await([&](auto done) {
            service->restore(entries, false, [&, done](BackupService::RestoreResult r) {
                // The result is copied out before done() ends the wait, as the checks run right
                // after it.
                result = r;
                done();
            });
        });
        QCOMPARE(result.restored, (QStringList{QStringLiteral("곡/주일/b.json")}));
        QCOMPARE(result.skipped.size(), 3);
        // A failed entry doesn't stop the others, and the failures keep the order of the entries.
        QCOMPARE(result.failed, (QList<BackupService::RestoreFailure>{
                                    {QStringLiteral("설정/z"), QStringLiteral("Drive 오류 404 ")},
                                    {QStringLiteral("설정/.."), QStringLiteral("복원할 위치를 알 수 없음")}}));
        QCOMPARE(service->lastSummary(), std::optional<QString>(QStringLiteral("1개 복원 · 3개 건너뜀")));
        QCOMPARE(test::readFile(m_songs + QStringLiteral("/a.json")), QByteArray("local"));
        QCOMPARE(test::readFile(m_songs + QStringLiteral("/주일/b.json")), QByteArray("b"));

        await([&](auto done) {
            // The first four entries are the real ones, without the two added above. With
            // overwriting on, all four are written, and a.json goes from "local" back to "a".
            service->restore(entries.mid(0, 4), true, [&, done](BackupService::RestoreResult r) {
                result = r;
                done();
            });
        });
        QCOMPARE(result.restored.size(), 4);
        QCOMPARE(test::readFile(m_songs + QStringLiteral("/a.json")), QByteArray("a"));
        QCOMPARE(service->state(), BackupService::State{});
    }

    // A disk that fills up during a restore: the file that did not fit keeps
    // its old content and the failure says why; the others are restored.
    void aRestoreThatCannotWriteEveryByteKeepsTheOldFile()
    {
        // 61440 bytes against a limit of 24576 below: a.json can't be written in full, while the
        // other two songs are a single byte each.
        const QByteArray large(61440, 'L');
        QVERIFY(test::writeFile(m_songs + QStringLiteral("/a.json"), large));
        const std::unique_ptr<BackupService> service = makeService();
        await([&](auto done) { service->backUpNow(done); });
        await([&](auto done) { service->loadAvailableBackup(done); });
        QList<DriveEntry> entries;
        for (const DriveEntry& entry : service->available()) {
            if (entry.path.startsWith(QStringLiteral("곡/")))
                entries << entry;
        }
        QCOMPARE(entries.size(), 3);
        // Short contents that differ from the backup show which files the restore has replaced.
        QVERIFY(test::writeFile(m_songs + QStringLiteral("/a.json"), "old"));
        QVERIFY(test::writeFile(m_songs + QStringLiteral("/주일/b.json"), "old b"));

        BackupService::RestoreResult result;
        {
            // The limit lives in this block, around the restore alone, so the files above are
            // written without it.
            const test::FileSizeLimit limit(24576);
            // Without a working limit a.json would fit, and the test would not reach the case it
            // is for.
            QVERIFY(limit.isActive());
            await([&](auto done) {
                service->restore(entries, true, [&, done](BackupService::RestoreResult r) {
                    result = r;
                    done();
                });
            });
        }
        QCOMPARE(result.restored.size(), 2);
        QCOMPARE(result.failed.size(), 1);
        QCOMPARE(result.failed[0].name, QStringLiteral("곡/a.json"));
        // Only the start is fixed; the rest of the reason is left open.
        QVERIFY2(result.failed[0].reason.startsWith(QStringLiteral("파일을 끝까지 쓰지 못했습니다: ")),
                 qPrintable(result.failed[0].reason));
        QCOMPARE(test::readFile(m_songs + QStringLiteral("/a.json")), QByteArray("old"));
        QCOMPARE(test::readFile(m_songs + QStringLiteral("/주일/b.json")), QByteArray("b"));
        // Hidden files are listed too, so a partly written temporary file left beside a.json would
        // show up here.
        QCOMPARE(QDir(m_songs).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.json")});
    }

    void listingFollowsPages()
    {
        const std::unique_ptr<BackupService> service = makeService();
        await([&](auto done) { service->backUpNow(done); });
        // The second run finds the manifest the first one wrote.
        await([&](auto done) { service->backUpNow(done); });
        // Set after both runs, so that just the listing is split. With one item to a page, a
        // listing that stopped at its first answer would miss files.
        m_drive->pageSize = 1;
        await([&](auto done) { service->loadAvailableBackup(done); });
        QStringList paths;
        for (const DriveEntry& entry : service->available())
            paths << entry.path;
        // The order of the listing is not part of what is tested, so the paths are sorted before
        // they are compared.
        paths.sort();
        QCOMPARE(paths, (QStringList{QStringLiteral("곡/a.json"), QStringLiteral("곡/주일/b.json"),
                                     QStringLiteral("곡/주일/c.json"), QStringLiteral("설정/backup-manifest.json"),
                                     QStringLiteral("설정/x.json")}));
    }
};

// Runs the tests with a QCoreApplication, which gives the timers and sockets their event loop
// without a display.
QTEST_GUILESS_MAIN(tst_BackupService)
#include "tst_BackupService.moc"

// The backup run that finds nothing to upload, as every quit starts it:
// listing 10,000 song files in three levels of folders, testing each against
// its manifest record on a worker, then asking the drive for the plan's
// folder once (against a fake drive on 127.0.0.1). And the manifest's save
// with 10,000 records. Targets: the run within 250 ms with one request, the
// save within 20 ms.

#include "BenchMain.h"

#include "Backup/FakeDrive.h"

#include <Backup/BackupService.h>
#include <Backup/DriveClient.h>
#include <MediaKit/MediaBin/VesperonStore.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>

using namespace vesperon;

namespace {

constexpr int fileCount = 10'000;

// Answers later, on the main thread, as the real sign-in does: an answer
// given inside the call would come before the caller waits for it.
class StoredAccount : public BackupAccount {
public:
    void status(std::function<void(Status)> done) override
    {
        QTimer::singleShot(0, [done] { done({true, QStringLiteral("church@example.org")}); });
    }
    void signIn(const QString&, std::function<void(DriveResult<QString>)> done) override
    {
        QTimer::singleShot(0, [done] { done({QStringLiteral("church@example.org"), {}}); });
    }
    void signOut(std::function<void()> done) override { QTimer::singleShot(0, done); }
};

// 곡/<10 folders>/<10 folders>/<100 files>: three levels below the songs folder.
BackupManifest buildSongs(const QString& songs)
{
    BackupManifest manifest;
    for (int i = 0; i < fileCount; ++i) {
        const QString relative = QStringLiteral("%1주일/%2부/찬양 %3.json").arg(i / 1000).arg(i / 100 % 10).arg(i);
        const QString path = songs + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("{\"title\":\"주 은혜\"}");
        file.close();
        manifest.record(QStringLiteral("곡/") + relative, FileStamp::of(path), QStringLiteral("drive-%1").arg(i));
    }
    return manifest;
}

void BM_NothingToUpload(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString songs = VesperonStore::songs().toLocalFile();
    QDir(songs).removeRecursively();
    BackupManifest manifest = buildSongs(songs);
    test::FakeGoogle google;
    test::FakeDrive drive(google);
    manifest.rootFolderID = drive.add(QStringLiteral("Vesperon 백업"), QStringLiteral("root"), true);
    const QString manifestPath = dir.filePath(QStringLiteral("backup-manifest.json"));
    QNetworkAccessManager network;
    StoredAccount account;
    BackupService::Setup setup;
    setup.account = &account;
    setup.settingsFolder = dir.filePath(QStringLiteral("support"));
    setup.manifestPath = manifestPath;
    setup.makeTransport = [&]() -> std::unique_ptr<DriveTransport> {
        return std::make_unique<GoogleDriveClient>(
            network,
            [](auto answer) {
                answer(DriveResult<QString>{QStringLiteral("token"), {}});
            },
            GoogleDriveClient::Endpoints{google.url(QStringLiteral("/drive/v3/files")),
                                         google.url(QStringLiteral("/upload/drive/v3/files"))});
    };
    BackupService service(setup);
    BackupPlan plan;
    plan.parts = {BackupPlan::Part::songs};
    service.setPlan(plan);
    QEventLoop loop;
    service.refreshConnection([&] { loop.quit(); });
    loop.exec();
    qsizetype requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        manifest.save(manifestPath);
        google.requests.clear();
        state.ResumeTiming();
        service.backUpNow([&] { loop.quit(); });
        loop.exec();
        requests = google.requests.size();
    }
    state.counters["requests"] = double(requests);
    state.counters["files"] = double(fileCount);
    if (service.lastSummary() != QStringLiteral("0개 올림 · 10000개 그대로") || requests != 1)
        state.SkipWithError(qPrintable(QStringLiteral("the run uploaded or asked more: ") +
                                       service.lastSummary().value_or(service.state().message)));
}
BENCHMARK(BM_NothingToUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveManifest(benchmark::State& state)
{
    QTemporaryDir dir;
    BackupManifest manifest;
    const QDateTime when = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < fileCount; ++i)
        manifest.record(QStringLiteral("곡/%1주일/%2부/찬양 %3.json").arg(i / 1000).arg(i / 100 % 10).arg(i),
                        {qint64(1000 + i), when.addSecs(-i)}, QStringLiteral("1AbCdEfGhIjKlMnOpQrStUv%1").arg(i));
    manifest.lastCompleted = when;
    const QString path = dir.filePath(QStringLiteral("backup-manifest.json"));
    for (auto _ : state)
        benchmark::DoNotOptimize(manifest.save(path));
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_SaveManifest)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::core);

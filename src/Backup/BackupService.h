#pragma once

#include "BackupManifest.h"
#include "BackupPlan.h"
#include "DriveClient.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

// The Google sign-in as the backup service uses it. Every answer comes on the
// main thread, later than the call.
class BackupAccount {
public:
    struct Status {
        bool connected = false;
        std::optional<QString> email;
    };
    virtual ~BackupAccount() = default;

    // Whether a sign-in is stored, and its account's address.
    virtual void status(std::function<void(Status)> done) = 0;
    // Signs in with the client ID; answers the address (possibly empty) or
    // the error the user reads.
    virtual void signIn(const QString& clientID, std::function<void(DriveResult<QString>)> done) = 0;
    // Forgets the cached token and the stored sign-in.
    virtual void signOut(std::function<void()> done) = 0;
};

// The cloud backup: owns the plan (stored under "backupPlan") and the OAuth
// client ID ("backupClientID"), knows the signed-in account, uploads what
// changed since the manifest's records, lists the backup folder on the drive
// and restores from it. Talks to the drive only through a transport it asks
// the factory for, once per run, listing or restore. Lives on the main
// thread; the listing of local files and their comparison with the manifest
// run on a worker.
class BackupService : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind { idle, running, failed };
        Kind kind = Kind::idle;
        // running: the file being handled, how many before it, of how many.
        QString file;
        int done = 0;
        int total = 0;
        // failed: what the user reads.
        QString message;

        bool operator==(const State&) const = default;
        static State running(QString file, int done, int total) { return {Kind::running, file, done, total, {}}; }
        static State failed(QString message) { return {Kind::failed, {}, 0, 0, message}; }
    };

    struct RestoreFailure {
        QString name;
        QString reason;
        bool operator==(const RestoreFailure&) const = default;
    };
    struct RestoreResult {
        QStringList restored;
        QStringList skipped;
        QList<RestoreFailure> failed;
    };

    using TransportFactory = std::function<std::unique_ptr<DriveTransport>()>;

    struct Setup {
        BackupAccount* account = nullptr;
        TransportFactory makeTransport;
        // The settings part's folder and the manifest's file; the program's
        // support folder and "backup-manifest.json" in it when empty.
        QString settingsFolder;
        QString manifestPath;
    };

    static inline const QString kNotConnected = QStringLiteral("구글 계정이 연결되지 않았습니다.");
    static inline const QString kNothingChosen = QStringLiteral("백업할 항목을 하나 이상 골라주세요.");
    static inline const QString kListing = QStringLiteral("목록 읽는 중…");
    static inline const QString kNoPlace = QStringLiteral("복원할 위치를 알 수 없음");

    // Without an account nothing can be signed in, so no run starts.
    explicit BackupService(QObject* parent = nullptr);
    BackupService(Setup setup, QObject* parent = nullptr);
    ~BackupService() override;

    const State& state() const { return m_state; }
    bool isRunning() const { return m_state.kind == State::Kind::running; }
    const std::optional<QDateTime>& lastCompleted() const { return m_lastCompleted; }
    const std::optional<QString>& lastSummary() const { return m_lastSummary; }
    const BackupPlan& plan() const { return m_plan; }
    // Stores the plan when it differs from the current one.
    void setPlan(const BackupPlan& plan);
    bool isConnected() const { return m_connected; }
    const std::optional<QString>& accountEmail() const { return m_email; }
    const QList<DriveEntry>& available() const { return m_available; }
    QString clientID() const;
    void setClientID(const QString& id);
    const QString& settingsFolder() const { return m_settingsFolder; }

    // Each operation calls finished on the main thread when it has ended,
    // whatever its outcome, never before it returns.
    void refreshConnection(std::function<void()> finished = {});
    void signIn(std::function<void()> finished = {});
    void signOut(std::function<void()> finished = {});
    void backUpNow(std::function<void()> finished = {});
    void loadAvailableBackup(std::function<void()> finished = {});
    void restore(const QList<DriveEntry>& entries, bool overwrite, std::function<void(RestoreResult)> finished);
    // Runs backUpNow when the plan holds the trigger and an account is signed
    // in; otherwise only calls finished.
    void runIfTriggered(BackupPlan::Trigger trigger, std::function<void()> finished);

    // Where a backed-up path goes back to; none for a path with no place (one
    // piece, an unknown top folder, a "." or ".." piece).
    std::optional<QString> destination(const QString& relativePath) const;

signals:
    void stateChanged();
    void connectionChanged();
    void planChanged();
    void availableChanged();
    void lastChanged();

private:
    struct Run;
    struct RestoreJob;

    void setState(State state);
    void later(std::function<void()> f);
    void startRun(std::shared_ptr<Run> run);
    void nextFile(std::shared_ptr<Run> run);
    void uploadFile(std::shared_ptr<Run> run, const QString& folderID);
    void folderOf(std::shared_ptr<Run> run, const QString& directory, std::function<void(QString)> found);
    void endRun(std::shared_ptr<Run> run, std::optional<DriveError> error);
    void restoreNext(std::shared_ptr<RestoreJob> job);

    Setup m_setup;
    QString m_settingsFolder;
    QString m_manifestPath;
    State m_state;
    std::optional<QDateTime> m_lastCompleted;
    std::optional<QString> m_lastSummary;
    BackupPlan m_plan;
    bool m_connected = false;
    std::optional<QString> m_email;
    QList<DriveEntry> m_available;
    // Set from the moment a run has passed its checks until it has ended.
    bool m_runActive = false;
};

} // namespace vesperon

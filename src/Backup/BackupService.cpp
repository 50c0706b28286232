/*
 * Runs the cloud backup and the restore as chains of callbacks over a drive transport, one file at
 * a time. A backup goes from backUpNow to a worker that lists the files and compares them with the
 * manifest, then back to the main thread, where startRun finds the root folder and nextFile,
 * folderOf and uploadFile take turns until endRun. The shared Run carries the data between these
 * steps and keeps it alive while an answer is awaited. A restore loops in restoreNext with a
 * RestoreJob in the same role. Callbacks hold the service through a QPointer and test it before
 * touching its members.
 */
#include "BackupService.h"

#include "BackupKeys.h"
#include "BackupLog.h"

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Processes/ProcessPools.h>
#include <Platform/Settings/Settings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <map>

namespace vesperon {

// One backup run: the copies it works from, the prepared list and where it is.
struct BackupService::Run {
    // Copies of the service's plan and paths, so the worker never reads the service's members and
    // a plan changed during the run takes effect only in the next one.
    BackupPlan plan;
    QString settingsFolder;
    QString manifestPath;
    QList<BackupFile> files;
    BackupManifest manifest;
    // Parallel to files by index: true where the file must go up. Filled on the worker, and set to
    // true throughout by startRun when the root folder has changed.
    std::vector<bool> needs;
    std::unique_ptr<DriveTransport> transport;
    // Drive folder IDs by relative directory, for this run only. The empty key holds the root
    // folder, where the recursion in folderOf ends.
    std::map<QString, QString> folders;
    QString root;
    // The file in hand. It moves on only when that file is unchanged, gone or recorded, so
    // uploadFile can rely on it to name the file nextFile chose.
    qsizetype index = 0;
    int uploaded = 0;
    int unchanged = 0;
    std::function<void()> finished;
};

// One restore under way; index already points past the entry being downloaded, so the callback
// simply resumes the loop.
struct BackupService::RestoreJob {
    QList<DriveEntry> entries;
    bool overwrite = false;
    std::unique_ptr<DriveTransport> transport;
    qsizetype index = 0;
    BackupService::RestoreResult result;
    std::function<void(BackupService::RestoreResult)> finished;
};

BackupService::BackupService(QObject* parent) : BackupService(Setup{}, parent) {}

BackupService::BackupService(Setup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup))
{
    // The two fallbacks are independent: a setup that names only a settings folder still gets its
    // manifest in the program's support folder.
    m_settingsFolder =
        m_setup.settingsFolder.isEmpty() ? VesperonStore::support().toLocalFile() : m_setup.settingsFolder;
    m_manifestPath = m_setup.manifestPath.isEmpty()
                         ? VesperonStore::support().toLocalFile() + QStringLiteral("/backup-manifest.json")
                         : m_setup.manifestPath;
    // Bytes that hold no readable plan leave the default plan in place. A readable plan that
    // differs from the default passes through setPlan and is therefore written back once.
    if (const std::optional<QByteArray> stored = Settings::find(BackupKeys::plan)) {
        if (const std::optional<BackupPlan> plan = BackupPlan::fromJson(*stored))
            setPlan(*plan);
    }
}

BackupService::~BackupService() = default;

// Runs f from the event loop, which is how the early exits keep the promise that finished never
// comes before the call returns. An empty f is accepted, so callers pass on an optional callback
// untested. With this as the timer's context, f is dropped if the service is destroyed first.
void BackupService::later(std::function<void()> f)
{
    QTimer::singleShot(0, this, [f = std::move(f)] {
        if (f)
            f();
    });
}

void BackupService::setState(State state)
{
    // Equal states raise no signal. The comparison covers the file and the counts too, so progress
    // within a run still gets through.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void BackupService::setPlan(const BackupPlan& plan)
{
    if (plan == m_plan)
        return;
    m_plan = plan;
    // The new plan stays in force for this session even when storing it fails; only a warning is
    // logged.
    if (!Settings::set(BackupKeys::plan, m_plan.toJson()))
        qCWarning(lcBackup) << "backup plan not stored";
    emit planChanged();
}

QString BackupService::clientID() const
{
    return Settings::get(BackupKeys::clientID);
}

void BackupService::setClientID(const QString& id)
{
    if (!Settings::set(BackupKeys::clientID, id))
        qCWarning(lcBackup) << "client ID not stored";
}

void BackupService::refreshConnection(std::function<void()> finished)
{
    const auto apply = [this, finished = std::move(finished)](BackupAccount::Status status) {
        if (status.connected != m_connected || status.email != m_email) {
            m_connected = status.connected;
            m_email = status.email;
            emit connectionChanged();
        }
        // Read from the manifest file at each refresh, whatever the sign-in status, since the date
        // of the last completed backup is kept there.
        const std::optional<QDateTime> last = BackupManifest::load(m_manifestPath).lastCompleted;
        if (last != m_lastCompleted) {
            m_lastCompleted = last;
            emit lastChanged();
        }
        if (finished)
            finished();
    };
    // Without an account the default status is applied, which means not connected and no address.
    if (!m_setup.account) {
        later([apply] { apply({}); });
        return;
    }
    QPointer<BackupService> self(this);
    m_setup.account->status([self, apply](BackupAccount::Status status) {
        if (self)
            apply(status);
    });
}

void BackupService::signIn(std::function<void()> finished)
{
    if (!m_setup.account) {
        setState(State::failed(kNotConnected));
        later(std::move(finished));
        return;
    }
    QPointer<BackupService> self(this);
    m_setup.account->signIn(clientID(), [self, finished = std::move(finished)](DriveResult<QString> email) {
        if (!self)
            return;
        if (email.ok()) {
            // An empty address counts as none, so m_email never holds an empty string after a
            // sign-in.
            const std::optional<QString> address = email.value->isEmpty() ? std::nullopt : email.value;
            // Signing in again with another address is also a change, even though the connected
            // flag stays true.
            if (!self->m_connected || self->m_email != address) {
                self->m_connected = true;
                self->m_email = address;
                emit self->connectionChanged();
            }
            // Success returns the state to idle, which also clears the message of an earlier
            // failure.
            self->setState({});
        } else {
            self->setState(State::failed(email.error.message));
        }
        if (finished)
            finished();
    });
}

void BackupService::signOut(std::function<void()> finished)
{
    // Runs only after the account has answered, so the service reports itself connected until the
    // sign-out is through.
    const auto apply = [this, finished = std::move(finished)] {
        if (m_connected || m_email) {
            m_connected = false;
            m_email.reset();
            emit connectionChanged();
        }
        if (finished)
            finished();
    };
    if (!m_setup.account) {
        later(apply);
        return;
    }
    QPointer<BackupService> self(this);
    m_setup.account->signOut([self, apply] {
        if (self)
            apply();
    });
}

// Both paths lead to finished, so a caller that waits for the backup before going on is answered
// even when nothing is to be done.
void BackupService::runIfTriggered(BackupPlan::Trigger trigger, std::function<void()> finished)
{
    if (!m_plan.triggers.contains(trigger) || !m_connected) {
        later(std::move(finished));
        return;
    }
    qCInfo(lcBackup) << "backup started for" << BackupTriggers::table.word(trigger);
    backUpNow(std::move(finished));
}

void BackupService::backUpNow(std::function<void()> finished)
{
    // The two tests cover different spans: m_runActive covers the listing on the worker, when the
    // state is not yet running, while isRunning also covers a listing of the drive or a restore.
    // The request is dropped, not queued; finished is still called.
    if (m_runActive || isRunning()) {
        later(std::move(finished));
        return;
    }
    if (!m_connected || !m_setup.makeTransport) {
        setState(State::failed(kNotConnected));
        later(std::move(finished));
        return;
    }
    if (m_plan.isEmpty()) {
        setState(State::failed(kNothingChosen));
        later(std::move(finished));
        return;
    }
    // Set before the first hop: a second request arriving while the files are
    // listed must find the run already under way.
    m_runActive = true;
    auto run = std::make_shared<Run>();
    run->plan = m_plan;
    run->settingsFolder = m_settingsFolder;
    run->manifestPath = m_manifestPath;
    run->finished = std::move(finished);
    QPointer<BackupService> self(this);
    // Listing folders blocks, so it is done off the main thread. The lambda touches only run here
    // and merely carries self along.
    ProcessPools::background().start([self, run] {
        run->files = run->plan.files(run->settingsFolder);
        run->manifest = BackupManifest::load(run->manifestPath);
        run->needs.reserve(std::size_t(run->files.size()));
        for (const BackupFile& file : run->files)
            run->needs.push_back(run->manifest.needsUpload(file.relativePath, file.listed));
        // Posted to the application object because the service may be gone by now. Whether it
        // still exists is tested on the main thread, where it lives; a test on the worker could be
        // outdated at once.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, run] {
                if (self)
                    self->startRun(run);
            },
            Qt::QueuedConnection);
    });
}

void BackupService::startRun(std::shared_ptr<Run> run)
{
    run->transport = m_setup.makeTransport();
    setState(State::running({}, 0, int(run->files.size())));
    QPointer<BackupService> self(this);
    // With no parent given, this asks for the plan's folder at the top level; the folders below it
    // are asked for with their parent's ID.
    run->transport->folder(run->plan.folderName, std::nullopt, [self, run](DriveResult<QString> root) {
        if (!self)
            return;
        if (!root.ok()) {
            self->endRun(run, root.error);
            return;
        }
        run->root = *root.value;
        // Ids recorded under another folder name files that are not in this
        // one: replacing them would write outside the backup or fail.
        if (run->manifest.rootFolderID && *run->manifest.rootFolderID != run->root) {
            qCInfo(lcBackup) << "backup folder changed on the drive; every file is uploaded anew";
            run->manifest.records.clear();
            std::fill(run->needs.begin(), run->needs.end(), true);
        }
        run->manifest.rootFolderID = run->root;
        // Must be in place before nextFile, since folderOf would otherwise find no end to its
        // recursion.
        run->folders[QString()] = run->root;
        self->nextFile(run);
    });
}

// Passes over unchanged files in a loop and leaves at the first one that needs an upload;
// uploadFile calls back in here once that file is dealt with. An empty list goes straight to
// endRun as a success.
void BackupService::nextFile(std::shared_ptr<Run> run)
{
    const int total = int(run->files.size());
    while (run->index < run->files.size()) {
        const qsizetype i = run->index;
        const BackupFile& file = run->files.at(i);
        if (run->needs[std::size_t(i)]) {
            setState(State::running(file.relativePath, int(i), total));
            const qsizetype slash = file.relativePath.lastIndexOf(QLatin1Char('/'));
            const QString directory = slash < 0 ? QString() : file.relativePath.left(slash);
            QPointer<BackupService> self(this);
            // With a cached folder the callback runs before folderOf returns, and index may have
            // moved by then. Nothing may follow this call but the return.
            folderOf(run, directory, [self, run](QString folderID) {
                if (self)
                    self->uploadFile(run, folderID);
            });
            return;
        }
        ++run->unchanged;
        // Unchanged files pass quickly, so only those at index 0, 50, 100 and so on announce
        // themselves, which spares the listeners a signal per file.
        if (i % 50 == 0)
            setState(State::running(file.relativePath, int(i), total));
        ++run->index;
    }
    endRun(run, std::nullopt);
}

// Hands the drive ID of a directory to found, at once when it is cached. For "곡/주일" it first asks
// for "곡", whose parent is the empty key and thus the root, then for "주일" below the ID it got. If
// the drive refuses a folder, endRun ends the whole run and found is never called.
void BackupService::folderOf(std::shared_ptr<Run> run, const QString& directory, std::function<void(QString)> found)
{
    const auto cached = run->folders.find(directory);
    if (cached != run->folders.end()) {
        found(cached->second);
        return;
    }
    // The parent first, so folders are made top-down, each once per run.
    const qsizetype slash = directory.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash < 0 ? QString() : directory.left(slash);
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole text as the name.
    const QString name = directory.mid(slash + 1);
    QPointer<BackupService> self(this);
    folderOf(run, parent, [self, run, directory, name, found = std::move(found)](QString parentID) {
        if (!self)
            return;
        run->transport->folder(name, parentID, [self, run, directory, found](DriveResult<QString> id) {
            if (!self)
                return;
            if (!id.ok()) {
                self->endRun(run, id.error);
                return;
            }
            // Cached before found is called, so the next file of the same directory needs no
            // request.
            run->folders[directory] = *id.value;
            found(*id.value);
        });
    });
}

void BackupService::uploadFile(std::shared_ptr<Run> run, const QString& folderID)
{
    // A copy, because the callbacks below still need the file after this method has returned.
    const BackupFile file = run->files.at(run->index);
    // A file deleted since the listing is no reason to stop the others.
    if (!QFileInfo(file.source).isFile()) {
        qCInfo(lcBackup) << "file gone before its upload, skipped:" << file.relativePath;
        // Counted neither as uploaded nor as unchanged, so the two sums can fall short of the
        // number of files.
        ++run->index;
        nextFile(run);
        return;
    }
    // Read before the bytes leave: a change made during the upload then
    // differs from the record and goes up next time.
    const FileStamp stamp = FileStamp::of(file.source);
    const QString name = file.relativePath.mid(file.relativePath.lastIndexOf(QLatin1Char('/')) + 1);
    // The ID of the copy recorded earlier, if there is one; the upload then replaces that copy
    // instead of adding a second file of the same name.
    const std::optional<QString> existing = run->manifest.fileID(file.relativePath);
    QPointer<BackupService> self(this);
    // The common end of both upload attempts. An error ends the run; a success stores the stamp
    // with the ID the drive answered, which after a fresh upload differs from the old one.
    auto recorded = [self, run, file, stamp](DriveResult<QString> id) {
        if (!self)
            return;
        if (!id.ok()) {
            self->endRun(run, id.error);
            return;
        }
        run->manifest.record(file.relativePath, stamp, *id.value);
        ++run->uploaded;
        // Saved after the 10th, 20th, 30th upload and so on, so that a program stopped in mid-run
        // does not lose the record of everything it sent.
        if (run->uploaded % 10 == 0)
            run->manifest.save(run->manifestPath);
        ++run->index;
        self->nextFile(run);
    };
    run->transport->upload(
        file.source, name, folderID, existing,
        [self, run, file, name, folderID, replacing = existing.has_value(), recorded](DriveResult<QString> id) {
            if (!self)
                return;
            // Only a replacement is tried again. A 404 for a new file cannot mean a missing old
            // copy, and the second attempt goes directly to recorded, so a file is sent at most
            // twice.
            if (!id.ok() && replacing && id.error.status == 404) {
                // The copy was deleted on the drive: upload it as a new file.
                run->transport->upload(file.source, name, folderID, std::nullopt, recorded);
                return;
            }
            recorded(std::move(id));
        });
}

// The common end of a run, reached from each step. With an error the manifest is still saved, so
// files already sent are not sent again, but the completion date and the summary stay as they
// were.
void BackupService::endRun(std::shared_ptr<Run> run, std::optional<DriveError> error)
{
    if (error) {
        run->manifest.save(run->manifestPath);
        setState(State::failed(error->message));
    } else {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Set before the save so that the date reaches the file, where refreshConnection reads it.
        run->manifest.lastCompleted = now;
        run->manifest.save(run->manifestPath);
        m_lastCompleted = now;
        m_lastSummary = QStringLiteral("%1개 올림 · %2개 그대로").arg(run->uploaded).arg(run->unchanged);
        emit lastChanged();
        setState({});
    }
    qCInfo(lcBackup) << "backup ended:" << run->uploaded << "uploaded," << run->unchanged << "unchanged"
                     << (error ? error->message : QString());
    // Cleared before finished is called, so that the callback may itself start the next backup.
    m_runActive = false;
    run->transport.reset();
    if (run->finished)
        run->finished();
}

void BackupService::loadAvailableBackup(std::function<void()> finished)
{
    if (!m_connected || !m_setup.makeTransport) {
        later(std::move(finished));
        return;
    }
    setState(State::running(kListing, 0, 1));
    // Shared so that the callbacks can keep the transport alive until the listing has arrived; no
    // member of the service holds it.
    std::shared_ptr<DriveTransport> transport = m_setup.makeTransport();
    QPointer<BackupService> self(this);
    // Kept behind a shared pointer because both nested callbacks need the same ending. It calls
    // finished after the state has been set, for success and error alike.
    auto end = std::make_shared<std::function<void(std::optional<DriveError>)>>(
        [self, finished = std::move(finished)](std::optional<DriveError> error) {
            if (self && error)
                self->setState(State::failed(error->message));
            if (finished)
                finished();
        });
    transport->folder(m_plan.folderName, std::nullopt, [self, transport, end](DriveResult<QString> root) {
        if (!self)
            return;
        if (!root.ok()) {
            (*end)(root.error);
            return;
        }
        transport->list(*root.value, QString(), [self, transport, end](DriveResult<QList<DriveEntry>> entries) {
            if (!self)
                return;
            if (!entries.ok()) {
                (*end)(entries.error);
                return;
            }
            // Replaced only by a complete listing; after an error the previous list stays.
            self->m_available = *entries.value;
            emit self->availableChanged();
            self->setState({});
            (*end)(std::nullopt);
        });
    });
}

// The reverse of the backup's naming: the first piece picks the local folder and the rest is
// appended. "설정/a.json" goes to a.json in the settings folder, while a shelf folder's name is kept
// below the media root. Empty pieces are dropped, so a doubled slash changes nothing.
std::optional<QString> BackupService::destination(const QString& relativePath) const
{
    const QStringList pieces = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    // A ".." piece would lead out of the folder the rest is appended to, and file-system calls end
    // a path at a null character.
    for (const QString& piece : pieces) {
        if (piece == QLatin1String(".") || piece == QLatin1String("..") || piece.contains(QChar(0)))
            return std::nullopt;
    }
    const QString& top = pieces.first();
    const QString rest = pieces.mid(1).join(QLatin1Char('/'));
    const QString media = VesperonStore::mediaRoot().toLocalFile();
    if (top == QStringLiteral("설정"))
        return m_settingsFolder + QLatin1Char('/') + rest;
    const QString songs = VesperonStore::songs().toLocalFile();
    if (top == QFileInfo(songs).fileName())
        return songs + QLatin1Char('/') + rest;
    if (top == QStringLiteral("슬라이드 이미지") || VesperonStore::shelfFolderNames().contains(top))
        return media + QLatin1Char('/') + top + QLatin1Char('/') + rest;
    return std::nullopt;
}

void BackupService::restore(const QList<DriveEntry>& entries, bool overwrite,
                            std::function<void(RestoreResult)> finished)
{
    // The caller gets an empty result and the state is left alone, so no failure message appears.
    if (!m_connected || entries.isEmpty() || !m_setup.makeTransport) {
        later([finished = std::move(finished)] {
            if (finished)
                finished({});
        });
        return;
    }
    auto job = std::make_shared<RestoreJob>();
    job->entries = entries;
    job->overwrite = overwrite;
    job->transport = m_setup.makeTransport();
    job->finished = std::move(finished);
    setState(State::running({}, 0, int(entries.size())));
    restoreNext(job);
}

// Entries without a place and existing files that must stay are settled within the loop; a
// download leaves it, and its callback calls this method again. Unlike a backup, a restore goes on
// after an error and collects it in the result.
void BackupService::restoreNext(std::shared_ptr<RestoreJob> job)
{
    while (job->index < job->entries.size()) {
        const DriveEntry& entry = job->entries.at(job->index);
        setState(State::running(entry.path, int(job->index), int(job->entries.size())));
        // Advanced before any outcome is known, so that each continue and the download callback
        // move on to the next entry.
        ++job->index;
        // A name holding "/" would read as more pieces of the path than the
        // drive has folders: it has no place here.
        const std::optional<QString> target =
            entry.name.contains(QLatin1Char('/')) ? std::nullopt : destination(entry.path);
        if (!target) {
            job->result.failed.append({entry.path, kNoPlace});
            continue;
        }
        if (QFileInfo::exists(*target) && !job->overwrite) {
            job->result.skipped.append(entry.path);
            continue;
        }
        QPointer<BackupService> self(this);
        // The path is copied into the callback because the reference to the entry belongs to this
        // call's loop.
        job->transport->download(entry.id, *target, [self, job, path = entry.path](DriveResult<bool> done) {
            if (!self)
                return;
            if (done.ok())
                job->result.restored.append(path);
            else
                job->result.failed.append({path, done.error.message});
            self->restoreNext(job);
        });
        return;
    }
    // The same field the backup fills, so the latest of the two operations shows. The text counts
    // restored and skipped files; failures reach the caller through the result alone, and the
    // state ends idle even when there were some.
    m_lastSummary =
        QStringLiteral("%1개 복원 · %2개 건너뜀").arg(job->result.restored.size()).arg(job->result.skipped.size());
    emit lastChanged();
    setState({});
    job->transport.reset();
    if (job->finished)
        job->finished(job->result);
}

} // namespace vesperon

#include "moc_BackupService.cpp"

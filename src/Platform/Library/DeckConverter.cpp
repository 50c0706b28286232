#include "DeckConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace vesperon {

namespace {

constexpr int kPollMs = 100;

// Keeps the newest output up to the cap: a program that floods a channel
// costs no more memory than that, and the end of its error output says most.
void drain(QByteArray& kept, const QByteArray& more)
{
    kept += more;
    if (kept.size() > DeckConverter::kOutputCap)
        kept.remove(0, kept.size() - DeckConverter::kOutputCap);
}

void signalGroup(qint64 pid, int signal)
{
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), signal);
}

// LibreOffice warns on every run of a Java helper it lacks, which says
// nothing about the deck; the rest of its error output is the reason.
QString reasonFrom(const QByteArray& errorOutput)
{
    QStringList lines;
    for (const QString& line : QString::fromUtf8(errorOutput).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QStringLiteral("Warning: failed to launch javaldx")))
            lines.append(trimmed);
    }
    return lines.join(u'\n');
}

// Writes all of `text` to a file of /proc; between fork and exec, so only
// system calls and nothing that allocates.
bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
    ::close(fd);
    return written == ssize_t(text.size());
}

// Between fork and exec: a network of its own with nothing in it but a
// loopback that is down, so no request can leave, whatever the deck names.
// An unprivileged user gets it inside a user namespace of its own that maps
// the same user, so the files it reads and writes stay the operator's. Where
// the system allows neither, the child keeps the network and the profile's
// settings alone keep links from being fetched.
void cutOffNetwork(const QByteArray& uidMap, const QByteArray& gidMap)
{
    if (::unshare(CLONE_NEWNET) == 0)
        return;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return;
    // A map left unwritten would show every file as owned by nobody.
    writeProcFile("/proc/self/setgroups", QByteArrayLiteral("deny"));
    writeProcFile("/proc/self/uid_map", uidMap);
    writeProcFile("/proc/self/gid_map", gidMap);
}

QString gigabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024 * 1024), 'g', 3);
}

} // namespace

QByteArray DeckConverter::lockedDownSettings()
{
    // The names are LibreOffice's configuration schema (officecfg). Calc counts
    // "never" as 1, Writer as 0: embedded spreadsheets and texts with links.
    const auto item = [](const char* path, const char* name, const char* value) {
        return QByteArrayLiteral("<item oor:path=\"") + path + QByteArrayLiteral("\"><prop oor:name=\"") + name +
               QByteArrayLiteral("\" oor:op=\"fuse\"><value>") + value + QByteArrayLiteral("</value></prop></item>\n");
    };
    const char* scripting = "/org.openoffice.Office.Common/Security/Scripting";
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                             "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n") +
           // Very high: only macros from trusted places, and there are none.
           item(scripting, "MacroSecurityLevel", "3") + item(scripting, "DisableMacrosExecution", "true") +
           // No trusted places either: every picture or object a deck links to
           // by address, on the web or on this computer, stays unloaded.
           item(scripting, "BlockUntrustedRefererLinks", "true") +
           item("/org.openoffice.Office.Calc/Content/Update", "Link", "1") +
           item("/org.openoffice.Office.Writer/Content/Update", "Link", "0") +
           item("/org.openoffice.Office.Common/Misc", "FirstRun", "false") + QByteArrayLiteral("</oor:items>\n");
}

QString DeckConverter::Error::description() const
{
    switch (m_case) {
    case Case::notInstalled:
        return QStringLiteral("LibreOffice이(가) 설치되어 있지 않습니다.");
    case Case::couldNotStart:
        return QStringLiteral("LibreOffice를 실행하지 못했습니다: ") + m_detail;
    case Case::timedOut:
        return QStringLiteral("LibreOffice가 문서를 열지 못했습니다");
    case Case::noOutput:
        return m_detail.isEmpty() ? QStringLiteral("LibreOffice가 이미지를 만들지 못했습니다") : m_detail;
    case Case::cancelled:
        return QStringLiteral("변환을 취소했습니다");
    case Case::crashed:
        return QStringLiteral("LibreOffice가 문서를 변환하다 멈췄습니다. 덱이 변환에 쓸 수 있는 메모리 %1GB를 "
                              "넘었을 수 있습니다")
            .arg(gigabytes(m_addressSpaceBytes));
    }
    return {};
}

DeckConverter::DeckConverter(QString program) : m_program(std::move(program)) {}

DeckConverter::DeckConverter(QString program, Limits limits) : m_program(std::move(program)), m_limits(limits) {}

bool DeckConverter::isInstalled() const
{
    const QFileInfo info(m_program);
    return info.isFile() && info.isExecutable();
}

QString DeckConverter::convertToPDF(const QString& deckPath, const QString& outputFolder, std::stop_token stop) const
{
    if (!isInstalled())
        throw Error(Error::Case::notInstalled);

    // The profile LibreOffice would otherwise share with the operator's own
    // sessions: a running LibreOffice there would take the job over and
    // return at once without a file.
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/vesperon-soffice-XXXXXX"));
    if (!profile.isValid())
        throw Error(Error::Case::couldNotStart, profile.errorString());
    // LibreOffice keeps its settings in the profile's "user" folder and takes
    // what it finds there on its first start.
    QFile settings(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
    if (!QDir().mkpath(profile.filePath(QStringLiteral("user"))) || !settings.open(QIODevice::WriteOnly) ||
        settings.write(lockedDownSettings()) != lockedDownSettings().size() || !settings.flush())
        throw Error(Error::Case::couldNotStart, settings.errorString());
    settings.close();

    QProcess process;
    process.setProgram(m_program);
    process.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                          outputFolder, deckPath});
    process.setWorkingDirectory(profile.path());
    process.setStandardInputFile(QProcess::nullDevice());
    // Made before the fork: the child may not allocate.
    const QByteArray uidMap = QByteArray::number(::getuid()) + ' ' + QByteArray::number(::getuid()) + " 1\n";
    const QByteArray gidMap = QByteArray::number(::getgid()) + ' ' + QByteArray::number(::getgid()) + " 1\n";
    const rlim_t addressSpace = m_limits.addressSpaceBytes > 0 ? rlim_t(m_limits.addressSpaceBytes) : RLIM_INFINITY;
    process.setChildProcessModifier([uidMap, gidMap, addressSpace] {
        // Inherited by everything it starts: a deck that asks for more fails
        // in LibreOffice instead of taking the memory the service needs.
        const rlimit limit{addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
        cutOffNetwork(uidMap, gidMap);
        // A group of its own, so that what the launcher starts ends with it;
        // and gone when this thread ends with the program (asked for after
        // the namespaces, whose change of credentials may clear it).
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process.start();
    if (!process.waitForStarted(-1))
        throw Error(Error::Case::couldNotStart, process.errorString());
    const qint64 pid = process.processId();

    QByteArray out;
    QByteArray err;
    const auto readChannels = [&] {
        drain(out, process.readAllStandardOutput());
        drain(err, process.readAllStandardError());
    };
    const auto endGroup = [&](std::chrono::milliseconds grace) {
        if (grace.count() > 0) {
            signalGroup(pid, SIGTERM);
            QElapsedTimer waited;
            waited.start();
            while (process.state() != QProcess::NotRunning && waited.elapsed() < grace.count()) {
                process.waitForFinished(kPollMs);
                readChannels();
            }
        }
        signalGroup(pid, SIGKILL);
        process.waitForFinished(-1);
    };

    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = (m_limits.open + m_limits.exportTime).count();
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(kPollMs);
        readChannels();
        if (process.state() == QProcess::NotRunning)
            break;
        if (stop.stop_requested()) {
            endGroup(std::chrono::milliseconds(0));
            throw Error(Error::Case::cancelled);
        }
        if (clock.elapsed() >= limitMs) {
            endGroup(m_limits.quit);
            throw Error(Error::Case::timedOut);
        }
    }
    readChannels();
    // The launcher may have left a helper behind in its group.
    signalGroup(pid, SIGKILL);

    const QStringList made =
        QDir(outputFolder).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files, QDir::Name);
    if (process.exitStatus() == QProcess::NormalExit && !made.isEmpty())
        return QDir(outputFolder).filePath(made.first());
    // Killed by a signal, or the launcher passing on the status of a
    // soffice.bin that aborted (at the address-space limit it dies of an
    // allocation it cannot make); its error output is then a stack trace.
    if (process.exitStatus() == QProcess::CrashExit || process.exitCode() >= 128)
        throw Error(Error::Case::crashed, reasonFrom(err), m_limits.addressSpaceBytes);
    throw Error(Error::Case::noOutput, reasonFrom(err));
}

} // namespace vesperon

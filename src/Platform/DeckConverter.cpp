#include "DeckConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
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

} // namespace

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

    QProcess process;
    process.setProgram(m_program);
    process.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                          outputFolder, deckPath});
    process.setWorkingDirectory(profile.path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] {
        // A group of its own, so that what the launcher starts ends with it;
        // and gone when this thread ends with the program.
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
    throw Error(Error::Case::noOutput, reasonFrom(err));
}

} // namespace vesperon

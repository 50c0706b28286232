#include "DeckConverter.h"

#include <Platform/Processes/ConfinedChild.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace vesperon {

namespace {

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

    ConfinedChild child;
    ConfinedChild::Bounds bounds;
    bounds.addressSpaceBytes = m_limits.addressSpaceBytes;
    bounds.withoutNetwork = true;
    if (!child.start(m_program,
                     {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                      QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                      QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outputFolder,
                      deckPath},
                     profile.path(), bounds))
        throw Error(Error::Case::couldNotStart, child.errorString());

    const QDeadlineTimer deadline(m_limits.open + m_limits.exportTime);
    for (bool running = true; running;) {
        switch (child.wait(deadline, stop)) {
        case ConfinedChild::Event::output:
        case ConfinedChild::Event::overMemory:
            break;
        case ConfinedChild::Event::ended:
            running = false;
            break;
        case ConfinedChild::Event::stopRequested:
            child.end();
            throw Error(Error::Case::cancelled);
        case ConfinedChild::Event::deadlinePassed:
            child.end(m_limits.quit);
            throw Error(Error::Case::timedOut);
        }
    }
    // The launcher may have left a helper behind in its group.
    child.end();

    const QStringList made =
        QDir(outputFolder).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files, QDir::Name);
    if (!child.endedBySignal() && !made.isEmpty())
        return QDir(outputFolder).filePath(made.first());
    // Killed by a signal, or the launcher passing on the status of a
    // soffice.bin that aborted (at the address-space limit it dies of an
    // allocation it cannot make); its error output is then a stack trace.
    if (child.endedBySignal() || child.exitCode() >= 128)
        throw Error(Error::Case::crashed, reasonFrom(child.errorOutput()), m_limits.addressSpaceBytes);
    throw Error(Error::Case::noOutput, reasonFrom(child.errorOutput()));
}

} // namespace vesperon

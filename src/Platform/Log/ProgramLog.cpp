#include "ProgramLog.h"

#include "LogFile.h"

#include <QDir>
#include <QtGlobal>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace vesperon::ProgramLog {

namespace {

// Made once and never destroyed: messages may come from threads that outlive
// main(), and the reader thread writes until the process ends.
struct State {
    LogFile* file = nullptr;
    int terminal = -1; // a duplicate of the standard error the program started with
    bool terminalShowsAll = false;
    std::future<void> readerDone;
};

State& state()
{
    static State* shared = new State;
    return *shared;
}

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

// The C library's clock, not QDateTime: the reader thread stamps while other
// threads log their first lines and while the process ends. Qt 6.4's calendar
// crashed when two threads formatted their first date at once, and it is torn
// down among the statics at exit.
QByteArray stamp()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    ::gmtime_r(&now.tv_sec, &parts);
    char text[40];
    const int length =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, int(now.tv_nsec / 1000000));
    return QByteArray(text, qBound(0, length, int(sizeof text) - 1));
}

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += written;
    }
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    State& s = state();
    const char* category = context.category ? context.category : "default";
    s.file->append(stamp() + ' ' + levelName(type) + ' ' + category + ": " + message.toUtf8());
    if (s.terminalShowsAll || type == QtCriticalMsg || type == QtFatalMsg)
        writeAll(s.terminal, qFormatLogMessage(type, context, message).toUtf8() + '\n');
}

// Lines that libraries wrote to standard error themselves, into the log.
void drain(int fd, std::promise<void> done)
{
    LineCutter lines([](const QByteArray& line) { state().file->append(stamp() + " stderr: " + line); });
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        lines.append(buffer, got);
    }
    lines.finish();
    ::close(fd);
    done.set_value();
}

// At exit standard error is given back to the terminal, which ends the pipe
// unless a child process still holds it; the reader gets a moment to write
// the last lines.
void flushAtExit()
{
    State& s = state();
    std::fflush(stderr);
    ::dup2(s.terminal, STDERR_FILENO);
    if (s.readerDone.valid())
        s.readerDone.wait_for(std::chrono::milliseconds(500));
}

bool redirectStandardError()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    std::fflush(stderr);
    // fd 2 itself is inherited, as it always was: children's lines land in the log too.
    if (::dup2(ends[1], STDERR_FILENO) < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    ::close(ends[1]);
    std::promise<void> done;
    state().readerDone = done.get_future();
    std::thread(drain, ends[0], std::move(done)).detach();
    std::atexit(flushAtExit);
    return true;
}

} // namespace

QString defaultFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base =
        !state.isEmpty() && QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/vesperon");
}

QString install(Options options)
{
    State& s = state();
    if (s.file)
        return s.file->path();
    const QString folder = options.folder.isEmpty() ? defaultFolder() : options.folder;
    s.file = new LogFile(folder + QStringLiteral("/vesperon.log"), options.maxBytes, options.keptFiles);
    s.terminalShowsAll = options.terminalShowsAll || qEnvironmentVariableIntValue("VESPERON_LOG_STDERR") == 1;
    s.terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (s.terminal < 0)
        s.terminal = STDERR_FILENO;
    qInstallMessageHandler(handleMessage);
    if (!s.terminalShowsAll && s.terminal != STDERR_FILENO && !redirectStandardError())
        s.file->append(stamp() + " warning: standard error not redirected into the log");
    return s.file->path();
}

void LineCutter::append(const char* bytes, qsizetype size)
{
    m_pending.append(bytes, size);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = m_pending.indexOf('\n', start);
        const qsizetype length = (end >= 0 ? end : m_pending.size()) - start;
        if (length > maxLineBytes) {
            m_line(m_pending.mid(start, maxLineBytes));
            start += maxLineBytes;
            continue;
        }
        if (end < 0)
            break;
        m_line(m_pending.mid(start, length));
        start = end + 1;
    }
    m_pending.remove(0, start);
}

void LineCutter::finish()
{
    if (!m_pending.isEmpty())
        m_line(m_pending);
    m_pending.clear();
}

} // namespace vesperon::ProgramLog

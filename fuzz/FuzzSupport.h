#pragma once

#include <Platform/Storage/FileIO.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the libFuzzer targets share. A target reads one input per call and
// checks more than "no crash": what it writes must read back the same, and
// the only exceptions it may see are the project's own error types named at
// the call. Anything else escapes to libFuzzer, which keeps the input.
namespace vesperon::fuzz {

// The stores log every file they refuse; millions of such lines would only
// slow the run down. Fatal messages still end it.
inline void quietQt()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
}

// A Qt application without a display, so that readers which ask for fonts
// find the machine's fonts as the program does. Made once, never destroyed.
inline void startQt()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* application = new QGuiApplication(argc, argv);
    (void)application;
    quietQt();
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken promise of the code under test: the input is a finding.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

// A writer and its reader agree: `written`, what the writer made of a value,
// is read back with `read`, and what was read is written again to the same
// bytes. Answers what was read, for the target's own checks of it.
template <typename Read, typename Write>
auto readsBack(const QByteArray& written, Read&& read, Write&& write, const char* finding)
{
    auto again = read(written);
    check(write(again) == written, finding);
    return again;
}

// The song file's reader and writer, as readsBack() takes them.
inline SongPtr readSong(const QByteArray& bytes)
{
    return SongCodec::decode(bytes);
}

inline QByteArray writeSong(const SongPtr& song)
{
    return SongCodec::encode(*song);
}

// Runs body. An exception of one of the Allowed types is an ordinary answer to
// bad input (false); any other exception escapes as a finding.
template <typename Body> bool attempt(Body&& body)
{
    body();
    return true;
}

template <typename First, typename... Rest, typename Body> bool attempt(Body&& body)
{
    try {
        return attempt<Rest...>(body);
    } catch (const First&) {
        return false;
    }
}

// The input written as a store's file `name`, in a scratch folder kept for the
// whole run; answers the file's path.
inline QString storeFileWith(const QByteArray& input, const QString& name)
{
    static auto* folder = new QTemporaryDir;
    const QString path = folder->filePath(name);
    FileIO::writeAtomically(path, input);
    return path;
}

// What a store left in its file.
inline QByteArray storedBytes(const QString& path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly), "the store file went missing");
    return file.readAll();
}

} // namespace vesperon::fuzz

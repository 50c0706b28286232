#pragma once

#include <Platform/Core/Error.h>

#include <QString>

#include <chrono>
#include <stop_token>

namespace vesperon {

// Turns a Keynote or PowerPoint deck into a PDF with LibreOffice Impress run
// headless as a child process: an argument list, never a shell; a profile of
// its own in a private temporary folder, so an open LibreOffice of the
// operator is neither used nor disturbed; its error output read and capped,
// its standard output thrown away.
// A deck is untrusted: the profile keeps macros from running and linked
// pictures, OLE links and other remote content from being fetched or copied
// in, and the child runs without a network where the system allows a network
// namespace of its own (the profile alone holds where it does not). Its
// address space and its time are bounded, so a small hostile deck cannot take
// the machine's memory or run for half an hour.
// The child runs as a ConfinedChild: it and everything it starts are in a
// process group of their own, which a timeout or a cancellation ends as a
// whole; the child is also killed when the thread that started it dies with
// the program. Blocks the calling thread for as long as the conversion takes:
// any thread but the main one.
class DeckConverter {
public:
    class Error : public vesperon::Error {
    public:
        enum class Case {
            notInstalled,  // no program at the converter's path
            couldNotStart, // the system refused to start it; `detail` says why
            timedOut,      // no PDF within the time limit; the program was ended
            noOutput,      // it ended without a PDF; `detail` is its error output, maybe empty
            cancelled,     // the caller asked to stop; the program was ended
            crashed,       // it died without a PDF, most likely at the memory limit
        };

        Error(Case errorCase, QString detail = {}, qint64 addressSpaceBytes = 0)
            : m_case(errorCase), m_detail(std::move(detail)), m_addressSpaceBytes(addressSpaceBytes)
        {
        }
        Case errorCase() const { return m_case; }
        const QString& detail() const { return m_detail; }
        QString description() const override;

    private:
        Case m_case;
        QString m_detail;
        qint64 m_addressSpaceBytes;
    };

    struct Limits {
        // LibreOffice gives no sign between opening a deck and writing the PDF,
        // so both allowances add up to one deadline: five minutes, ample for a
        // long sermon deck and short of what a deck built to stall would take.
        std::chrono::milliseconds open = std::chrono::seconds(60);
        std::chrono::milliseconds exportTime = std::chrono::seconds(240);
        // How long a program asked to end may take before it is killed.
        std::chrono::milliseconds quit = std::chrono::seconds(10);
        // The address space of the converter and each process it starts
        // (RLIMIT_AS). An ordinary deck converts in well under a gigabyte;
        // decks of a few hundred kilobytes of shapes have been seen to take 8.
        qint64 addressSpaceBytes = 2LL * 1024 * 1024 * 1024;
    };

    // Debian's launcher at its packaged place; never looked up on PATH, where
    // anything of that name could stand.
    static QString defaultProgram() { return QStringLiteral("/usr/lib/libreoffice/program/soffice"); }

    // The settings the private profile starts with (its registrymodifications.xcu):
    // macros never run; linked pictures and other content a deck names outside
    // itself are never loaded, nor links to other documents updated.
    static QByteArray lockedDownSettings();

    explicit DeckConverter(QString program = defaultProgram());
    DeckConverter(QString program, Limits limits);

    const QString& program() const { return m_program; }
    const Limits& limits() const { return m_limits; }
    // An executable file at the program's path. Any thread.
    bool isInstalled() const;

    // Converts `deckPath` (absolute) into a PDF inside `outputFolder`, which
    // must exist and should be empty, and answers the PDF's path. Throws Error.
    QString convertToPDF(const QString& deckPath, const QString& outputFolder, std::stop_token stop = {}) const;

private:
    QString m_program;
    Limits m_limits;
};

} // namespace vesperon

#pragma once

#include "Error.h"

#include <QString>

#include <chrono>
#include <stop_token>

namespace vesperon {

// Turns a Keynote or PowerPoint deck into a PDF with LibreOffice Impress run
// headless as a child process: an argument list, never a shell; a profile of
// its own in a private temporary folder, so an open LibreOffice of the
// operator is neither used nor disturbed; both output channels read and capped.
// The child and everything it starts run in a process group of their own,
// which a timeout or a cancellation ends as a whole; the child is also killed
// when the thread that started it dies with the program. Blocks the calling
// thread for as long as the conversion takes: any thread but the main one.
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
        };

        Error(Case errorCase, QString detail = {}) : m_case(errorCase), m_detail(std::move(detail)) {}
        Case errorCase() const { return m_case; }
        const QString& detail() const { return m_detail; }
        QString description() const override;

    private:
        Case m_case;
        QString m_detail;
    };

    struct Limits {
        // LibreOffice gives no sign between opening a deck and writing the PDF,
        // so both allowances add up to one deadline.
        std::chrono::milliseconds open = std::chrono::seconds(300);
        std::chrono::milliseconds exportTime = std::chrono::seconds(1800);
        // How long a program asked to end may take before it is killed.
        std::chrono::milliseconds quit = std::chrono::seconds(10);
    };

    // Debian's launcher at its packaged place; never looked up on PATH, where
    // anything of that name could stand.
    static QString defaultProgram() { return QStringLiteral("/usr/lib/libreoffice/program/soffice"); }
    // The most of each output channel that is kept.
    static constexpr qint64 kOutputCap = 64 * 1024;

    explicit DeckConverter(QString program = defaultProgram());
    DeckConverter(QString program, Limits limits);

    const QString& program() const { return m_program; }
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

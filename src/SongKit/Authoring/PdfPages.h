#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// The drawing of a PDF's pages into picture files, and the reports that the
// program doing it (vesperon-pdf-pages) writes for DeckImporter, one line
// each on its standard output. A page is untrusted and Qt Pdf cannot be
// interrupted while it draws one, so only that program calls draw(): there a
// deadline, a memory limit and a cancellation can end the drawing by ending
// the process. Single-threaded; draw() blocks for as long as the drawing takes.
namespace PdfPages {

// One line of the drawing program's output, without its line feed:
//   "pages N"              the PDF opened and is within the limits; N pages
//   "page I"               page I (from 1) is being drawn
//   "wrote I"              page I was written as pageFileName(I)
//   "done"                 every page was drawn; nothing follows
//   "failed noPages"       DeckImporter::Failure::Case::noPages
//   "failed conversion T"  DeckImporter::Failure::Case::conversionFailed, payload T
//   "failed write T"       a page could not be written, for the system's reason T
// T is UTF-8, percent-encoded, so that it holds no space and no line feed.
struct Report {
    enum class Kind { pages, page, wrote, done, noPages, conversionFailed, writeFailed };

    Kind kind = Kind::done;
    int number = 0; // pages, page, wrote
    QString text;   // conversionFailed, writeFailed

    bool operator==(const Report&) const = default;
};

// The longest line a report takes; anything longer is no report.
inline constexpr qsizetype maxReportBytes = 8 * 1024;

QByteArray encode(const Report& report);
// Nothing for a line that is not exactly one report.
std::optional<Report> decode(QByteArrayView line);

// "page-001.png", "page-002.png", … for page 1, 2, …
QString pageFileName(int page);

// Opens `pdf`, checks it against DeckImporter's limits, then draws each page
// `pageWidth` pixels wide with its ratio kept, on white, and writes it
// atomically into `imageFolder` before the next page is drawn, reporting each
// step as it happens (the last report is done). Throws DeckImporter::Failure
// and FileSystemError as DeckImporter::renderPDF describes.
void draw(const QString& pdf, const QString& imageFolder, int pageWidth,
          const std::function<void(const Report&)>& report);

} // namespace PdfPages
} // namespace vesperon

#pragma once

#include <SongKit/Model/SongTypes.h>

#include <Platform/Library/DeckConverter.h>
#include <Platform/Core/Error.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <stop_token>

namespace vesperon {

// Turns a slide deck into a picture song: every page becomes one PNG file on
// disk and one slide showing it, on a 1920 × 1080 song of category
// "Presentation". PDF pages are drawn with Qt Pdf by a program of their own
// (vesperon-pdf-pages, see PageDrawing); Keynote and PowerPoint decks are first
// turned into a PDF by LibreOffice (DeckConverter) in a private temporary
// folder; a folder of slide images is used where it lies. Knows
// nothing of the library or of views. Stateless; blocks the calling thread for
// as long as the conversion takes, so it belongs on a worker, never the main thread.
namespace DeckImporter {

class Failure : public vesperon::Error {
public:
    enum class Case {
        unsupportedType,  // payload: the lower-cased extension
        appNotInstalled,  // payload: the converter's name
        conversionFailed, // payload: the detail
        noPages,
    };

    Failure(Case failureCase, QString payload = {}) : m_case(failureCase), m_payload(std::move(payload)) {}
    Case failureCase() const { return m_case; }
    const QString& payload() const { return m_payload; }
    QString description() const override;

private:
    Case m_case;
    QString m_payload;
};

// The caller stopped the import; nothing for the operator to read.
class Cancelled : public vesperon::Error {
public:
    QString description() const override;
};

struct Result {
    SongPtr song;
    int pageCount = 0;
};

// A deck is untrusted: more pages than this are refused before any is drawn.
inline constexpr int maxPageCount = 500;
// The most pixels one page's picture may have (64 MB drawn): a page is drawn
// at the width asked, so a page far taller than wide is refused by its area.
inline constexpr qint64 maxPagePixels = 16'000'000;

// How the pages of a PDF are drawn: by vesperon-pdf-pages, a program of its
// own, never in this one. What a page costs to draw shows only while it is
// drawn (a file of 50 KB can hold 20 MB of strokes that take a quarter of an
// hour and more), and Qt Pdf cannot be stopped in the middle of a page; a
// process can. So the program runs as a ConfinedChild and is ended at once
// when the import is cancelled, when a step takes longer than `stepTime`, the
// whole PDF longer than `deckTime`, or its memory grows past `memoryBytes`
// (which is also, with room for its libraries, its address-space limit).
struct PageDrawing {
    // Empty: vesperon-pdf-pages beside this program's executable.
    QString program;
    // From one report of the program to the next: opening the PDF, or
    // drawing, encoding and writing one page. A dense page of text 1920
    // pixels wide takes a fifth of a second, a page of maxPagePixels a little
    // over one; a hundred times that leaves room for a slow, busy computer.
    std::chrono::milliseconds stepTime = std::chrono::seconds(30);
    // All pages: maxPageCount dense pages take under two minutes.
    std::chrono::milliseconds deckTime = std::chrono::minutes(15);
    // The program's resident memory: 80 MB at most for pages of text 1920
    // pixels wide, 150 MB for a page of maxPagePixels.
    qint64 memoryBytes = 1024LL * 1024 * 1024;
};

// "key", "pptx", "ppt", "pdf".
const QSet<QString>& supportedExtensions();
// "png", "jpg", "jpeg", "tif", "tiff".
const QSet<QString>& imageExtensions();

// A supported extension in any case, or a slide-image folder. Any thread.
bool canImport(const QUrl& url);
// An existing folder with at least one image among its direct entries,
// hidden ones included.
bool isSlideImageFolder(const QUrl& url);

// The folder's visible images in the file manager's order: numbers inside
// names compare by value (2.png before 10.png). Throws FileSystemError when
// the folder cannot be listed.
QList<QUrl> imagePages(const QString& folder);

// Draws each page `pageWidth` pixels wide with its ratio kept and writes it
// atomically as "page-001.png", "page-002.png", … into `imageFolder`, one page
// at a time, before the next is drawn, as `drawing` says. Throws
// Failure::noPages for a PDF without pages, Failure::conversionFailed naming
// the reason for a damaged or locked one and naming the limit for one over
// maxPageCount or with a page over maxPagePixels (nothing is written then),
// or over a limit of `drawing`, or when the drawing program is missing, fails
// or answers nonsense; FileSystemError when a page cannot be written;
// Cancelled, within a tenth of a second of the request. Whatever it throws,
// the drawing program has ended and the pages it wrote are removed again;
// every other file of the folder, and one that was there before and was not
// written over, is left.
QList<QUrl> renderPDF(const QString& pdf, const QString& imageFolder, int pageWidth, std::stop_token stop = {},
                      const PageDrawing& drawing = {});

// Converts the deck as above, writing page images into `imageFolder` (made
// when missing; an image folder is left untouched). Throws Failure,
// FileSystemError or Cancelled.
Result importDeck(const QUrl& url, const QString& imageFolder, int pageWidth, const DeckConverter& converter,
                  std::stop_token stop = {}, const PageDrawing& drawing = {});

} // namespace DeckImporter
} // namespace vesperon

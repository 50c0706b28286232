#pragma once

#include <SongKit/Model/SongTypes.h>

#include <Platform/Library/DeckConverter.h>
#include <Platform/Core/Error.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <stop_token>

namespace vesperon {

// Turns a slide deck into a picture song: every page becomes one PNG file on
// disk and one slide showing it, on a 1920 × 1080 song of category
// "Presentation". PDF pages are drawn with Qt Pdf; Keynote and PowerPoint decks
// are first turned into a PDF by LibreOffice (DeckConverter) in a private
// temporary folder; a folder of slide images is used where it lies. Knows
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
// at a time, before the next is drawn. Throws Failure::noPages for a PDF
// without pages, Failure::conversionFailed naming the reason for a damaged or
// locked one and naming the limit for one over maxPageCount or with a page
// over maxPagePixels (nothing is written then), FileSystemError when a page
// cannot be written, Cancelled.
QList<QUrl> renderPDF(const QString& pdf, const QString& imageFolder, int pageWidth, std::stop_token stop = {});

// Converts the deck as above, writing page images into `imageFolder` (made
// when missing; an image folder is left untouched). Throws Failure,
// FileSystemError or Cancelled.
Result importDeck(const QUrl& url, const QString& imageFolder, int pageWidth, const DeckConverter& converter,
                  std::stop_token stop = {});

} // namespace DeckImporter
} // namespace vesperon

/*
 * Draws the pages of a PDF into PNG files and translates progress reports to and from single text
 * lines. draw() opens and measures the whole document first, then takes each page through
 * rendering, flattening onto white, PNG encoding and an atomic write, calling the report callback
 * between steps. It throws its failures; turning them into reports is left to the caller. encode()
 * and decode() share the same word tables and argument rules, so a change to a report's form
 * reaches both directions. Nothing is kept between calls.
 */
#include "PdfPages.h"

#include "DeckImporter.h"

#include <Platform/Storage/FileIO.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>

namespace vesperon::PdfPages {

namespace {

// Every Report::Kind needs a row in exactly one of the two tables below: encode() returns an empty
// line for a kind without one, and decode() can never produce it.
struct Word {
    Report::Kind kind;
    const char* text;
};

// The report words, and the second word of the failures.
constexpr Word kWords[] = {
    {Report::Kind::pages, "pages"},
    {Report::Kind::page, "page"},
    {Report::Kind::wrote, "wrote"},
    {Report::Kind::done, "done"},
};
constexpr Word kFailures[] = {
    {Report::Kind::noPages, "noPages"},
    {Report::Kind::conversionFailed, "conversion"},
    {Report::Kind::writeFailed, "write"},
};
constexpr char kFailed[] = "failed";

// Asked by both encode() and decode(), so the writer and the reader agree on which lines have a
// number.
bool carriesNumber(Report::Kind kind)
{
    return kind == Report::Kind::pages || kind == Report::Kind::page || kind == Report::Kind::wrote;
}

bool carriesText(Report::Kind kind)
{
    return kind == Report::Kind::conversionFailed || kind == Report::Kind::writeFailed;
}

// The text becomes the payload of conversionFailed. It holds spaces and non-ASCII letters, which
// is why encode() percent-encodes it.
QString pdfFailureReason(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("PDF 파일을 찾을 수 없습니다");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("PDF 파일이 손상되었거나 PDF가 아닙니다");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("암호로 잠긴 PDF입니다");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("지원하지 않는 방식으로 보호된 PDF입니다");
    default:
        return QStringLiteral("PDF를 열지 못했습니다");
    }
}

// Page images must not show what lay behind a transparent page: the slide
// is drawn on white, as the page is on paper.
QImage onWhite(const QImage& page)
{
    // A null image from a failed render has no alpha channel either, so it passes through here and
    // is caught by pngBytes().
    if (!page.hasAlphaChannel())
        return page;
    QImage flat(page.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, page);
    painter.end();
    return flat;
}

// Encodes in memory, so a file is only begun once its bytes are complete. An empty result means
// the image could not be encoded, as with a null one.
QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

// A page's picture size at the given width, kept in floating point: a page
// thousands of times taller than wide would overflow an int.
QSizeF pagePixels(const QSizeF& points, int pageWidth)
{
    // A page of 960 × 540 points at width 1920 has scale 2 and gives 1920 × 1080. The lower bound
    // of 1 keeps a very flat page drawable: 10000 × 1 points would otherwise round to a height of
    // 0.
    const double scale = points.width() > 0 ? pageWidth / points.width() : 1.0;
    return {std::max(1.0, std::round(points.width() * scale)), std::max(1.0, std::round(points.height() * scale))};
}

// Every page is measured before the first is drawn, so a deck over a limit
// leaves no half-written folder behind and costs no memory.
void checkLimits(const QPdfDocument& document, int pageWidth)
{
    using DeckImporter::Failure;
    if (document.pageCount() > DeckImporter::maxPageCount)
        throw Failure(Failure::Case::conversionFailed,
                      QStringLiteral("페이지가 너무 많습니다: %1쪽 (덱 하나는 %2쪽까지 가져올 수 있습니다)")
                          .arg(document.pageCount())
                          .arg(DeckImporter::maxPageCount));
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        // draw() passes over pages without an area too, so they need no measuring.
        if (points.isEmpty())
            continue;
        const QSizeF pixels = pagePixels(points, pageWidth);
        // The product is taken in double, where it cannot overflow as an int would. At width 1920
        // a height of 8333 passes (15,999,360) and 8334 is refused (16,001,280).
        if (pixels.width() * pixels.height() > double(DeckImporter::maxPagePixels))
            throw Failure(Failure::Case::conversionFailed,
                          QStringLiteral("%1쪽이 너무 큽니다: %2 × %3 화소 (한 쪽은 %4만 화소까지 그릴 수 있습니다)")
                              .arg(i + 1)
                              .arg(qint64(pixels.width()))
                              .arg(qint64(pixels.height()))
                              .arg(DeckImporter::maxPagePixels / 10000));
    }
}

} // namespace

QByteArray encode(const Report& report)
{
    for (const Word& word : kWords) {
        // The inner parentheses matter: they build a QByteArray first, whereas word.text + ' '
        // would be arithmetic on a char pointer.
        if (word.kind == report.kind)
            return carriesNumber(report.kind) ? word.text + (' ' + QByteArray::number(report.number))
                                              : QByteArray(word.text);
    }
    for (const Word& word : kFailures) {
        if (word.kind != report.kind)
            continue;
        QByteArray line = QByteArray(kFailed) + ' ' + word.text;
        if (carriesText(report.kind))
            line += ' ' + report.text.toUtf8().toPercentEncoding();
        return line;
    }
    return {};
}

std::optional<Report> decode(QByteArrayView line)
{
    // Checked before the line is copied and split, so an overlong one costs nothing more.
    if (line.size() > maxReportBytes)
        return std::nullopt;
    // Splitting keeps empty parts: an empty line gives one empty word that matches no table, and a
    // doubled or trailing space adds a word that the count below has to account for.
    const QList<QByteArray> words = line.toByteArray().split(' ');
    const auto find = [](const auto& table, const QByteArray& text) -> std::optional<Report::Kind> {
        for (const Word& word : table) {
            if (text == word.text)
                return word.kind;
        }
        return std::nullopt;
    };
    const bool failure = words.first() == kFailed;
    const qsizetype kindAt = failure ? 1 : 0;
    if (words.size() <= kindAt)
        return std::nullopt;
    const std::optional<Report::Kind> kind = failure ? find(kFailures, words[1]) : find(kWords, words[0]);
    if (!kind)
        return std::nullopt;
    Report report;
    report.kind = *kind;
    const bool hasArgument = carriesNumber(*kind) || carriesText(*kind);
    // The count must match exactly: "wrote 3" needs 0 + 1 + 1 = 2 words, "failed noPages" 1 + 1 +
    // 0 = 2. An empty text still counts as a word, so "failed write " with its trailing space is
    // read back as encode() wrote it.
    if (words.size() != kindAt + 1 + (hasArgument ? 1 : 0))
        return std::nullopt;
    if (carriesNumber(*kind)) {
        const QByteArray& digits = words.last();
        bool ok = false;
        report.number = digits.toInt(&ok);
        // Digits only: no sign, no space, no second spelling of one number.
        if (!ok || report.number < 0 || digits != QByteArray::number(report.number))
            return std::nullopt;
    } else if (carriesText(*kind)) {
        const QByteArray text = QByteArray::fromPercentEncoding(words.last());
        report.text = QString::fromUtf8(text);
        // fromUtf8() replaces malformed bytes instead of failing, so only text that converts back
        // to the same bytes was valid UTF-8.
        if (report.text.toUtf8() != text)
            return std::nullopt;
    }
    return report;
}

QString pageFileName(int page)
{
    // Three digits suffice for maxPageCount pages and keep the names in page order when sorted as
    // text.
    return QString::asprintf("page-%03d.png", page);
}

void draw(const QString& pdf, const QString& imageFolder, int pageWidth,
          const std::function<void(const Report&)>& report)
{
    using DeckImporter::Failure;
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(pdf);
    if (error != QPdfDocument::Error::None)
        throw Failure(Failure::Case::conversionFailed, pdfFailureReason(error));
    if (document.pageCount() <= 0)
        throw Failure(Failure::Case::noPages);
    // Must come before the first report, since "pages" tells the reader that the limits were met.
    checkLimits(document, pageWidth);
    report({Report::Kind::pages, document.pageCount(), {}});

    const QDir folder(imageFolder);
    int written = 0;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF bounds = document.pagePointSize(i);
        if (bounds.isEmpty())
            continue;
        report({Report::Kind::page, i + 1, {}});
        // The conversion to int is in range: checkLimits() bounded the area and each side is at
        // least 1, so neither side exceeds maxPagePixels.
        const QSize pixels = pagePixels(bounds, pageWidth).toSize();
        // One page in memory at a time: drawn, encoded, written, dropped.
        const QByteArray png = pngBytes(onWhite(document.render(i, pixels)));
        // A page that gave no picture is passed over without a "wrote" report. Later pages keep
        // their own numbers, so the file names may have gaps.
        if (png.isEmpty())
            continue;
        FileIO::writeAtomically(folder.filePath(pageFileName(i + 1)), png);
        ++written;
        // Sent only after the write returned, so a reported page is already on disk. If the write
        // throws, earlier pages stay; draw() removes nothing.
        report({Report::Kind::wrote, i + 1, {}});
    }
    // Reached when every page was passed over, so a "pages" report can still be followed by this
    // failure.
    if (written == 0)
        throw Failure(Failure::Case::noPages);
    report({Report::Kind::done, 0, {}});
}

} // namespace vesperon::PdfPages

#include "DeckImporter.h"

#include "SongBuilder.h"

#include <Platform/Storage/PathName.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Log/SystemErrorText.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace vesperon::DeckImporter {

namespace {

const QSizeF kDocumentSize(1920, 1080);

QString presentationCategory()
{
    return QStringLiteral("Presentation");
}

QString lowerSuffix(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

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
    if (!page.hasAlphaChannel())
        return page;
    QImage flat(page.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, page);
    painter.end();
    return flat;
}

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
    const double scale = points.width() > 0 ? pageWidth / points.width() : 1.0;
    return {std::max(1.0, std::round(points.width() * scale)), std::max(1.0, std::round(points.height() * scale))};
}

// Every page is measured before the first is drawn, so a deck over a limit
// leaves no half-written folder behind and costs no memory.
void checkLimits(const QPdfDocument& document, int pageWidth)
{
    if (document.pageCount() > maxPageCount)
        throw Failure(Failure::Case::conversionFailed,
                      QStringLiteral("페이지가 너무 많습니다: %1쪽 (덱 하나는 %2쪽까지 가져올 수 있습니다)")
                          .arg(document.pageCount())
                          .arg(maxPageCount));
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        if (points.isEmpty())
            continue;
        const QSizeF pixels = pagePixels(points, pageWidth);
        if (pixels.width() * pixels.height() > double(maxPagePixels))
            throw Failure(Failure::Case::conversionFailed,
                          QStringLiteral("%1쪽이 너무 큽니다: %2 × %3 화소 (한 쪽은 %4만 화소까지 그릴 수 있습니다)")
                              .arg(i + 1)
                              .arg(qint64(pixels.width()))
                              .arg(qint64(pixels.height()))
                              .arg(maxPagePixels / 10000));
    }
}

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw Cancelled();
}

Failure fromConverter(const DeckConverter::Error& error)
{
    using Case = DeckConverter::Error::Case;
    switch (error.errorCase()) {
    case Case::notInstalled:
        return Failure(Failure::Case::appNotInstalled, QStringLiteral("LibreOffice"));
    case Case::couldNotStart:
    case Case::timedOut:
    case Case::noOutput:
    case Case::cancelled:
    case Case::crashed:
        break;
    }
    return Failure(Failure::Case::conversionFailed, error.description());
}

} // namespace

QString Failure::description() const
{
    switch (m_case) {
    case Case::unsupportedType:
        return QStringLiteral("지원하지 않는 형식입니다: .") + m_payload;
    case Case::appNotInstalled:
        return m_payload + QStringLiteral("이(가) 설치되어 있지 않습니다.\n덱은 ") + m_payload +
               QStringLiteral("에게 그리게 해서 가져오므로 ") + m_payload +
               QStringLiteral(" 없이는 변환할 수 없습니다.\n패키지 관리자에서 ") + m_payload +
               QStringLiteral("을(를) 설치하거나, 원본에서 PDF로 내보낸 뒤 그 PDF를 가져오세요.");
    case Case::conversionFailed:
        return QStringLiteral("변환에 실패했습니다: ") + m_payload;
    case Case::noPages:
        return QStringLiteral("가져올 페이지가 없습니다");
    }
    return {};
}

QString Cancelled::description() const
{
    return QStringLiteral("변환을 취소했습니다");
}

const QSet<QString>& supportedExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("key"), QStringLiteral("pptx"), QStringLiteral("ppt"),
                                          QStringLiteral("pdf")};
    return extensions;
}

const QSet<QString>& imageExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                          QStringLiteral("tif"), QStringLiteral("tiff")};
    return extensions;
}

bool canImport(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    if (supportedExtensions().contains(lowerSuffix(path)) && !QFileInfo(path).isDir())
        return true;
    return isSlideImageFolder(url);
}

bool isSlideImageFolder(const QUrl& url)
{
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir())
        return false;
    const QStringList names =
        QDir(url.toLocalFile()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(names.begin(), names.end(),
                       [](const QString& name) { return imageExtensions().contains(lowerSuffix(name)); });
}

QList<QUrl> imagePages(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        throw FileSystemError(FileSystemError::Kind::readFailed, folder, SystemErrorText::korean(EACCES));
    QStringList names;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (imageExtensions().contains(entry.suffix().toLower()))
            names.append(entry.fileName());
    }
    PathName::sortLikeFileManager(names);
    QList<QUrl> pages;
    pages.reserve(names.size());
    for (const QString& name : std::as_const(names))
        pages.append(QUrl::fromLocalFile(dir.filePath(name)));
    return pages;
}

QList<QUrl> renderPDF(const QString& pdf, const QString& imageFolder, int pageWidth, std::stop_token stop)
{
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(pdf);
    if (error != QPdfDocument::Error::None)
        throw Failure(Failure::Case::conversionFailed, pdfFailureReason(error));
    if (document.pageCount() <= 0)
        throw Failure(Failure::Case::noPages);
    checkLimits(document, pageWidth);

    const QDir folder(imageFolder);
    QList<QUrl> pages;
    for (int i = 0; i < document.pageCount(); ++i) {
        throwIfStopped(stop);
        const QSizeF bounds = document.pagePointSize(i);
        if (bounds.isEmpty())
            continue;
        const QSize pixels = pagePixels(bounds, pageWidth).toSize();
        // One page in memory at a time: drawn, encoded, written, dropped.
        const QByteArray png = pngBytes(onWhite(document.render(i, pixels)));
        if (png.isEmpty())
            continue;
        const QString path = folder.filePath(QString::asprintf("page-%03d.png", i + 1));
        FileIO::writeAtomically(path, png);
        pages.append(QUrl::fromLocalFile(path));
    }
    if (pages.isEmpty())
        throw Failure(Failure::Case::noPages);
    return pages;
}

Result importDeck(const QUrl& url, const QString& imageFolder, int pageWidth, const DeckConverter& converter,
                  std::stop_token stop)
{
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    QString title;
    QList<QUrl> pages;
    if (isSlideImageFolder(url)) {
        pages = imagePages(path);
        if (pages.isEmpty())
            throw Failure(Failure::Case::noPages);
        title = info.fileName();
    } else {
        const QString extension = info.suffix().toLower();
        if (!url.isLocalFile() || !supportedExtensions().contains(extension))
            throw Failure(Failure::Case::unsupportedType, extension);
        errno = 0;
        if (!QDir().mkpath(imageFolder))
            throw FileSystemError(FileSystemError::Kind::writeFailed, imageFolder,
                                  SystemErrorText::korean(errno ? errno : EACCES));
        if (extension == QStringLiteral("pdf")) {
            pages = renderPDF(path, imageFolder, pageWidth, stop);
        } else {
            QTemporaryDir converted(QDir::tempPath() + QStringLiteral("/vesperon-deck-XXXXXX"));
            if (!converted.isValid())
                throw Failure(Failure::Case::conversionFailed, converted.errorString());
            QString pdf;
            try {
                pdf = converter.convertToPDF(info.absoluteFilePath(), converted.path(), stop);
            } catch (const DeckConverter::Error& error) {
                if (error.errorCase() == DeckConverter::Error::Case::cancelled)
                    throw Cancelled();
                throw fromConverter(error);
            }
            pages = renderPDF(pdf, imageFolder, pageWidth, stop);
        }
        title = info.completeBaseName();
    }
    return {SongBuilder::makeImageSong(title, presentationCategory(), pages, {}, kDocumentSize), int(pages.size())};
}

} // namespace vesperon::DeckImporter

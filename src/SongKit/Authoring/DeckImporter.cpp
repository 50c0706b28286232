#include "DeckImporter.h"

#include "PdfPages.h"
#include "SongBuilder.h"

#include <SongKit/Values/SongKitLog.h>

#include <Platform/Core/Sanitizers.h>
#include <Platform/Processes/ConfinedChild.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Storage/PathName.h>
#include <Platform/Log/SystemErrorText.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>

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

// The drawing program is built like this library. Under AddressSanitizer its
// shadow memory alone reserves terabytes of address space, so there the watch
// on its resident memory is its only memory bound.
constexpr bool kAddressSpaceCanBeBounded = !underAddressSanitizer;

// Besides what it holds, the program's address space takes its libraries and
// memory reserved but never touched; the hard ceiling sits that far above the
// watched memory and stops an allocation too quick for the watch.
constexpr qint64 kAddressSpaceHeadroom = 1024LL * 1024 * 1024;

QString defaultPageProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vesperon-pdf-pages");
}

Failure drawingFailed(const QString& reason)
{
    return Failure(Failure::Case::conversionFailed, reason);
}

Failure nonsenseFromProgram()
{
    return drawingFailed(QStringLiteral("PDF를 그리는 프로그램이 알 수 없는 답을 했습니다"));
}

// "30초를", "15분을": the time with the object particle its last sound takes.
QString durationObject(std::chrono::milliseconds duration)
{
    const qint64 seconds = std::max<qint64>(1, std::chrono::ceil<std::chrono::seconds>(duration).count());
    if (seconds % 60 == 0)
        return QString::number(seconds / 60) + QStringLiteral("분을");
    return QString::number(seconds) + QStringLiteral("초를");
}

QString megabytes(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    return QString::number((bytes + mebibyte - 1) / mebibyte) + QStringLiteral("MB");
}

// What the program was at: opening the PDF (page 0) or drawing a page.
QString stepTaking(int page)
{
    return page == 0 ? QStringLiteral("PDF를 여는 데") : QStringLiteral("PDF %1쪽을 그리는 데").arg(page);
}

QString stepBrokenOff(int page)
{
    return page == 0 ? QStringLiteral("PDF를 열다") : QStringLiteral("PDF %1쪽을 그리다").arg(page);
}

// Follows the drawing program's reports and holds it to them: the pages
// counted once and first, drawn in order, each written page in the folder,
// done only after a page. Anything else is nonsense, and the import fails.
class DrawingProgress {
public:
    explicit DrawingProgress(const QDir& folder) : m_folder(folder) {}

    // Throws Failure or FileSystemError for a failure the program reports,
    // Failure for a line that is not what the program may say next.
    void take(QByteArrayView line)
    {
        using Kind = PdfPages::Report::Kind;
        const std::optional<PdfPages::Report> report = PdfPages::decode(line);
        if (!report)
            throw nonsenseFromProgram();
        switch (report->kind) {
        case Kind::pages:
            if (m_pageCount > 0 || report->number < 1 || report->number > maxPageCount)
                throw nonsenseFromProgram();
            m_pageCount = report->number;
            return;
        case Kind::page:
            if (report->number <= m_page || report->number > m_pageCount)
                throw nonsenseFromProgram();
            m_page = report->number;
            return;
        case Kind::wrote: {
            const QString path = m_folder.filePath(PdfPages::pageFileName(report->number));
            if (report->number != m_page || m_written == m_page || !QFileInfo(path).isFile())
                throw nonsenseFromProgram();
            m_written = m_page;
            m_pages.append(QUrl::fromLocalFile(path));
            return;
        }
        case Kind::done:
            if (m_pages.isEmpty())
                throw nonsenseFromProgram();
            m_done = true;
            return;
        case Kind::noPages:
            throw Failure(Failure::Case::noPages);
        case Kind::conversionFailed:
            throw drawingFailed(report->text);
        case Kind::writeFailed:
            if (m_page == 0)
                throw nonsenseFromProgram();
            throw FileSystemError(FileSystemError::Kind::writeFailed, m_folder.filePath(PdfPages::pageFileName(m_page)),
                                  report->text);
        }
    }

    bool isDone() const { return m_done; }
    // The page being drawn, or 0 while the PDF is opened.
    int page() const { return m_page; }
    const QList<QUrl>& pages() const { return m_pages; }

private:
    QDir m_folder;
    int m_pageCount = 0;
    int m_page = 0;
    int m_written = 0;
    bool m_done = false;
    QList<QUrl> m_pages;
};

// The files of the image folder before the drawing program ran, each with
// its time and size: one found there unchanged afterwards is not the import's.
struct FolderEntry {
    QDateTime modified;
    qint64 size = 0;
};
using FolderContents = QHash<QString, FolderEntry>;

QFileInfoList folderFiles(const QDir& folder)
{
    // Hidden: the drawing program's unfinished writes are hidden files.
    return folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
}

FolderContents contentsOf(const QDir& folder)
{
    FolderContents contents;
    for (const QFileInfo& file : folderFiles(folder))
        contents.insert(file.fileName(), {file.lastModified(), file.size()});
    return contents;
}

// A name the drawing program writes: a page, or a page's write it was ended in.
bool isDrawnFileName(const QString& name)
{
    if (FileIO::isTemporaryFileName(name))
        return true;
    static const QRegularExpression pageName(QStringLiteral("\\Apage-(\\d+)\\.png\\z"));
    const QRegularExpressionMatch match = pageName.match(name);
    if (!match.hasMatch())
        return false;
    const int page = match.captured(1).toInt();
    return page >= 1 && page <= maxPageCount && PdfPages::pageFileName(page) == name;
}

// An import that fails keeps none of the pages it drew: removes what the
// drawing program wrote into the folder, every page and unfinished write that
// is new or changed since `before`, also one it wrote but had not yet
// reported when it was ended. Other files, and files that were there
// already and stayed as they were, are left. The program has ended.
void removeDrawnFiles(const QDir& folder, const FolderContents& before)
{
    int removed = 0;
    for (const QFileInfo& file : folderFiles(folder)) {
        if (!isDrawnFileName(file.fileName()))
            continue;
        const auto earlier = before.constFind(file.fileName());
        if (earlier != before.cend() && earlier->modified == file.lastModified() && earlier->size == file.size())
            continue;
        if (QFile::remove(file.filePath()))
            ++removed;
        else
            qCWarning(lcSongKit) << "DeckImporter: could not remove the drawn page" << file.filePath();
    }
    if (removed > 0)
        qCInfo(lcSongKit) << "DeckImporter: removed" << removed << "drawn files of a failed import from"
                          << folder.path();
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

namespace {

// Reads the drawing program's reports until it is done, holding it to its
// limits; throws as renderPDF says, with the program ended or still running.
QList<QUrl> followDrawing(ConfinedChild& child, const QDir& folder, const PageDrawing& drawing,
                          const std::stop_token& stop)
{
    DrawingProgress progress(folder);
    QByteArray pending;
    const QDeadlineTimer deckDeadline(drawing.deckTime);
    QDeadlineTimer stepDeadline(drawing.stepTime);
    for (;;) {
        switch (child.wait(std::min(stepDeadline, deckDeadline), stop)) {
        case ConfinedChild::Event::output:
            pending += child.takeOutput();
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                progress.take(QByteArrayView(pending).first(end));
                // Every page is written and in place: what the program does
                // on its way out no longer matters, and it is ended with the child.
                if (progress.isDone())
                    return progress.pages();
                pending.remove(0, end + 1);
                stepDeadline = QDeadlineTimer(drawing.stepTime);
            }
            if (pending.size() > PdfPages::maxReportBytes)
                throw nonsenseFromProgram();
            break;
        case ConfinedChild::Event::ended:
            qCWarning(lcSongKit).noquote()
                << "DeckImporter: the PDF drawing program ended at page" << progress.page() << "with status"
                << child.exitCode() << "signalled" << child.endedBySignal() << QString::fromUtf8(child.errorOutput());
            if (child.endedBySignal() || child.exitCode() >= 128)
                throw drawingFailed(stepBrokenOff(progress.page()) + QStringLiteral(" 멈췄습니다. 쓸 수 있는 메모리 ") +
                                    megabytes(drawing.memoryBytes) + QStringLiteral("를 넘었을 수 있습니다"));
            throw nonsenseFromProgram();
        case ConfinedChild::Event::stopRequested:
            child.end();
            throw Cancelled();
        case ConfinedChild::Event::deadlinePassed:
            child.end();
            if (deckDeadline.hasExpired())
                throw drawingFailed(QStringLiteral("PDF를 그리는 데 ") + durationObject(drawing.deckTime) +
                                    QStringLiteral(" 넘겨 가져오지 않았습니다"));
            throw drawingFailed(stepTaking(progress.page()) + u' ' + durationObject(drawing.stepTime) +
                                QStringLiteral(" 넘겨 가져오지 않았습니다"));
        case ConfinedChild::Event::overMemory:
            child.end();
            throw drawingFailed(stepTaking(progress.page()) + QStringLiteral(" 메모리 ") +
                                megabytes(drawing.memoryBytes) + QStringLiteral("를 넘겨 가져오지 않았습니다"));
        }
    }
}

} // namespace

QList<QUrl> renderPDF(const QString& pdf, const QString& imageFolder, int pageWidth, std::stop_token stop,
                      const PageDrawing& drawing)
{
    throwIfStopped(stop);
    const QString program = drawing.program.isEmpty() ? defaultPageProgram() : drawing.program;
    const QFileInfo programFile(program);
    if (!programFile.isFile() || !programFile.isExecutable())
        throw drawingFailed(QStringLiteral("PDF를 그리는 프로그램이 없습니다: ") + program);

    const QDir folder(QFileInfo(imageFolder).absoluteFilePath());
    const FolderContents before = contentsOf(folder);
    ConfinedChild child;
    ConfinedChild::Bounds bounds;
    bounds.readsOutput = true;
    bounds.residentBytes = drawing.memoryBytes;
    if (kAddressSpaceCanBeBounded && drawing.memoryBytes > 0)
        bounds.addressSpaceBytes = drawing.memoryBytes + kAddressSpaceHeadroom;
    if (!child.start(program, {QFileInfo(pdf).absoluteFilePath(), folder.path(), QString::number(pageWidth)},
                     QDir::rootPath(), bounds))
        throw drawingFailed(QStringLiteral("PDF를 그리는 프로그램을 실행하지 못했습니다: ") + child.errorString());

    try {
        return followDrawing(child, folder, drawing, stop);
    } catch (...) {
        // Ended first, so that no page is written after the clearing.
        child.end();
        removeDrawnFiles(folder, before);
        throw;
    }
}

Result importDeck(const QUrl& url, const QString& imageFolder, int pageWidth, const DeckConverter& converter,
                  std::stop_token stop, const PageDrawing& drawing)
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
            pages = renderPDF(path, imageFolder, pageWidth, stop, drawing);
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
            pages = renderPDF(pdf, imageFolder, pageWidth, stop, drawing);
        }
        title = info.completeBaseName();
    }
    return {SongBuilder::makeImageSong(title, presentationCategory(), pages, {}, kDocumentSize), int(pages.size())};
}

} // namespace vesperon::DeckImporter

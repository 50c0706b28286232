#include "SongImporter.h"

#include "LibraryStore.h"
#include "SongFileImport.h"

#include <SongKit/Authoring/DeckImporter.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Values/MediaCue.h>

#include <MediaKit/Playback/FutureHandoff.h>

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

namespace vesperon {

namespace {

// Several decks convert at once, each mostly waiting for LibreOffice; a few
// workers are plenty, and copies queue behind them briefly at worst.
constexpr int kWorkers = 4;

struct CopyResult {
    QUrl source;
    SongFileImport::CopyOutcome outcome;
};

QString copyFailureText(const CopyResult& result)
{
    return QFileInfo(result.source.toLocalFile()).fileName() + QStringLiteral(" 가져오기 실패 — ") +
           result.outcome.reason;
}

} // namespace

SongImporter::SongImporter(LibraryStore& library, FolderSource slideImagesRoot, DeckConverter converter,
                           QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_slideImagesRoot(std::move(slideImagesRoot))
    , m_converter(std::make_shared<const DeckConverter>(std::move(converter)))
    , m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(kWorkers);
    m_flashTimer.setSingleShot(true);
    m_flashTimer.setInterval(kResultMs);
    connect(&m_flashTimer, &QTimer::timeout, this, [this] { setFlash(std::nullopt); });
}

SongImporter::~SongImporter()
{
    m_stop.request_stop();
    m_pool->waitForDone();
}

std::optional<QString> SongImporter::importProgress() const
{
    if (m_flash)
        return m_flash;
    if (!m_running.isEmpty())
        return m_running.last().text;
    return std::nullopt;
}

std::optional<QString> SongImporter::importFailure() const
{
    if (m_failures.isEmpty())
        return std::nullopt;
    return m_failures.first();
}

void SongImporter::dismissImportFailure()
{
    if (m_failures.isEmpty())
        return;
    m_failures.removeFirst();
    emit importFailureChanged();
}

void SongImporter::addFailure(const QString& text)
{
    m_failures.append(text);
    // Only the first one is shown; the others wait for its dismissal.
    if (m_failures.size() == 1)
        emit importFailureChanged();
}

void SongImporter::setFlash(const std::optional<QString>& text)
{
    if (text)
        m_flashTimer.start();
    else
        m_flashTimer.stop();
    if (m_flash == text)
        return;
    m_flash = text;
    emit importProgressChanged();
}

void SongImporter::addChosenFiles(const QList<QUrl>& urls)
{
    QList<QUrl> songs;
    bool refused = false;
    for (const QUrl& url : urls) {
        if (SongLoader::isSongFile(url))
            songs.append(url);
        else if (DeckImporter::canImport(url))
            convertDeck(url);
        else
            refused = true;
    }
    if (refused)
        addFailure(refusalText());
    copyFiles(songs);
}

void SongImporter::acceptDroppedFiles(const QList<QUrl>& urls)
{
    QList<QUrl> kept;
    for (const QUrl& url : urls) {
        if (SongLoader::isSongFile(url) || DeckImporter::canImport(url))
            kept.append(url);
    }
    if (kept.isEmpty()) {
        addFailure(refusalText());
        return;
    }
    importSongFiles(kept);
}

void SongImporter::importSongFiles(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (SongLoader::isSongFile(url))
            copySongFile(url);
        else if (DeckImporter::canImport(url))
            convertDeck(url);
        else if (MediaCue::isSupported(url) && onMediaFile)
            onMediaFile(url);
    }
}

void SongImporter::copySongFile(const QUrl& url)
{
    copyFiles({url});
}

void SongImporter::copyFiles(const QList<QUrl>& urls)
{
    const QString folder = m_library.folderURL().toLocalFile();
    auto work = [urls, folder] {
        QList<CopyResult> results;
        for (const QUrl& url : urls)
            results.append({url, SongFileImport::copyIntoFolder(url, folder, SongFileImport::NameClash::numbered)});
        return results;
    };
    whenFinished(this, QtConcurrent::run(m_pool.get(), std::move(work)), [this](const QList<CopyResult>& results) {
        for (const CopyResult& result : results) {
            if (result.outcome.kind == SongFileImport::CopyOutcome::Kind::failed)
                addFailure(copyFailureText(result));
        }
        // Also when nothing was copied: the operator asked for a fresh list.
        m_library.reload();
        emit finished();
    });
}

void SongImporter::convertDeck(const QUrl& url)
{
    const QString base = SongFileImport::safeBase(SongFileImport::baseName(url));
    const quint64 id = m_nextID++;
    m_running.append({id, base + QStringLiteral(" 변환 중…")});
    // A new conversion's line replaces an earlier one's result.
    m_flashTimer.stop();
    m_flash.reset();
    emit importProgressChanged();

    whenFinished(this, startConversion(url), [this, id](const SongFileImport::Conversion& conversion) {
        endConversion(id);
        // A failed write may still have left a file.
        m_library.reload();
        if (!conversion.cancelled) {
            if (conversion.failed)
                addFailure(conversion.text);
            else
                setFlash(conversion.text);
        }
        emit importProgressChanged();
        emit finished();
    });
}

QFuture<SongFileImport::Conversion> SongImporter::startConversion(const QUrl& url)
{
    const QString songsFolder = m_library.folderURL().toLocalFile();
    const QString imagesRoot = m_slideImagesRoot ? m_slideImagesRoot() : QString();
    auto work = [url, songsFolder, imagesRoot, converter = m_converter, stop = m_stop.get_token()] {
        return SongFileImport::convertDeck(url, songsFolder, imagesRoot, *converter, stop);
    };
    return QtConcurrent::run(m_pool.get(), std::move(work));
}

void SongImporter::convertDeckFor(const QUrl& url, QObject* context,
                                  std::function<void(const QString& text, bool failed)> done)
{
    whenFinished(this, startConversion(url),
                 [this, receiver = QPointer<QObject>(context),
                  done = std::move(done)](const SongFileImport::Conversion& conversion) {
                     m_library.reload();
                     if (receiver && done && !conversion.cancelled)
                         done(conversion.text, conversion.failed);
                     emit finished();
                 });
}

void SongImporter::copyKeepingNames(const QList<QUrl>& urls, QObject* context, std::function<void(CopyCount)> done)
{
    const QString folder = m_library.folderURL().toLocalFile();
    auto work = [urls, folder] {
        CopyCount count;
        for (const QUrl& url : urls) {
            switch (SongFileImport::copyIntoFolder(url, folder, SongFileImport::NameClash::skip).kind) {
            case SongFileImport::CopyOutcome::Kind::copied:
                ++count.copied;
                break;
            case SongFileImport::CopyOutcome::Kind::nameTaken:
                ++count.nameTaken;
                break;
            case SongFileImport::CopyOutcome::Kind::failed:
                ++count.failed;
                break;
            }
        }
        return count;
    };
    whenFinished(this, QtConcurrent::run(m_pool.get(), std::move(work)),
                 [this, receiver = QPointer<QObject>(context), done = std::move(done)](CopyCount count) {
                     m_library.reload();
                     if (receiver && done)
                         done(count);
                     emit finished();
                 });
}

void SongImporter::endConversion(quint64 id)
{
    m_running.removeIf([id](const Running& running) { return running.id == id; });
}

} // namespace vesperon

#include "moc_SongImporter.cpp"

/*
 * Runs a media folder move as one asynchronous sequence. start() refuses while a move is running
 * or output is live, then hands the file work to a background pool. The watcher brings the result
 * back to this object's thread, where moveFinished() lets the registered stores follow, sets the
 * status text and reloads the library. m_running is the gate: set before the work is queued,
 * cleared once the follow-up is done.
 */
#include "MediaMove.h"

#include <ServiceKit/ServiceKitLog.h>

#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/MediaBin/MediaSettings.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Processes/ProcessPools.h>

#include <QtConcurrent>

namespace vesperon {

MediaMove::MediaMove(MediaLibrary* library, std::function<bool()> hasLiveOutput, QObject* parent)
    : QObject(parent), m_library(library), m_hasLiveOutput(std::move(hasLiveOutput))
{
}

void MediaMove::addReference(Reference reference)
{
    m_references.append(std::move(reference));
}

// The lambdas hold references, so the three stores must stay alive for as long as a move can still
// finish.
void MediaMove::addReferences(MediaSettings& settings, MediaPlaylists& playlists, AudioDetails& audio)
{
    addReference(
        {QStringLiteral("미디어별 설정"), [&settings](const MediaRelocation& r) { return settings.relocate(r); }});
    addReference(
        {QStringLiteral("미디어 재생목록"), [&playlists](const MediaRelocation& r) { return playlists.relocate(r); }});
    addReference({QStringLiteral("음악 정보"), [&audio](const MediaRelocation& r) { return audio.relocate(r); }});
}

QString MediaMove::progressText()
{
    return QStringLiteral("옮기는 중… 파일이 크면 몇 분 걸릴 수 있습니다.");
}

std::optional<QString> MediaMove::resultText(const MigrationResult& result)
{
    // Without a run there is no count to give, so the first failure's reason stands for the whole
    // attempt.
    if (!result.didRun) {
        if (result.failed.isEmpty())
            return std::nullopt;
        return QStringLiteral("옮기지 못했습니다: ") + result.failed.first().reason;
    }
    const QString moved = QString::number(result.moved.size());
    if (result.failed.isEmpty())
        return moved + QStringLiteral("개를 옮겼습니다.");
    // At most three names are listed, but the count covers all failures: 5 moved and 4 failed
    // gives 5, 4 and three names.
    QStringList names;
    for (const MigrationResult::Failure& failure : result.failed.mid(0, 3))
        names << failure.name;
    return moved + QStringLiteral("개를 옮겼고, ") + QString::number(result.failed.size()) + QStringLiteral("개는 ") +
           QStringLiteral("원래 자리에 남았습니다: ") + names.join(QStringLiteral(", "));
}

std::optional<QString> MediaMove::start(const QUrl& target)
{
    if (m_running)
        return QStringLiteral("미디어를 옮기는 중입니다. 끝난 뒤 다시 시도하세요.");
    // Players on air hold files open in the old place; moving them away would
    // black out the service.
    if (m_hasLiveOutput && m_hasLiveOutput())
        return QStringLiteral("송출 중에는 미디어 폴더를 옮길 수 없습니다. 송출을 끝낸 뒤 다시 시도하세요.");
    m_running = true;
    setStatusText(progressText());
    // Read before the work starts, because moveFinished() asks for mediaRoot() again and takes
    // that answer as the new place.
    const QString oldRoot = VesperonStore::mediaRoot().toLocalFile();
    auto* watcher = new QFutureWatcher<MigrationResult>(this);
    connect(watcher, &QFutureWatcher<MigrationResult>::finished, this, [this, watcher, oldRoot] {
        watcher->deleteLater();
        moveFinished(oldRoot, watcher->result());
    });
    // Set after connect(), so a quick finish cannot be missed. The worker's lambda copies target
    // and does not touch this object.
    watcher->setFuture(
        QtConcurrent::run(&ProcessPools::background(), [target] { return VesperonStore::moveMedia(target); }));
    return std::nullopt;
}

void MediaMove::moveFinished(const QString& oldRoot, const MigrationResult& result)
{
    std::optional<QString> text = resultText(result);
    if (result.didRun) {
        const MediaRelocation relocation =
            MediaRelocations::afterMove(oldRoot, VesperonStore::mediaRoot().toLocalFile());
        QStringList notUpdated;
        // A store that fails does not stop the others; its name is collected for the log and the
        // status line.
        for (const Reference& reference : m_references)
            if (!reference.relocate(relocation))
                notUpdated << reference.name;
        if (!notUpdated.isEmpty()) {
            qCWarning(lcServiceKit) << "Media references not rewritten after the move:" << notUpdated;
            text = text.value_or(QString()) + QStringLiteral(" 다음 기록은 새 위치로 바꾸지 못했습니다: ") +
                   notUpdated.join(QStringLiteral(", "));
        }
    }
    setStatusText(text);
    if (m_library)
        m_library->loadFolders();
    // Cleared before finished(), so a slot on that signal can call start() again.
    m_running = false;
    emit finished();
}

void MediaMove::setStatusText(const std::optional<QString>& text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

} // namespace vesperon

#include "moc_MediaMove.cpp"

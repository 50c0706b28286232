/*
 * Reads the Bible text on a background pool and announces the outcome through changed(). load()
 * raises the loading flag before the task starts and the completion handler lowers it, so calls
 * made in between start no second task.
 */
#include "BibleLibrary.h"

#include <ServiceKit/ServiceKitLog.h>

#include <MediaKit/Playback/FutureHandoff.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Core/Error.h>
#include <Platform/Processes/ProcessPools.h>

#include <QDir>
#include <QtConcurrent>

namespace vesperon {

namespace {

// Carries the outcome out of the worker: a null bible means failure, and error then says why.
struct Reading {
    std::shared_ptr<const Bible> bible;
    QString error;
};

} // namespace

BibleLibrary::BibleLibrary(ResourceLocator locator, QObject* parent) : QObject(parent), m_locator(std::move(locator)) {}

void BibleLibrary::load()
{
    if (m_krv || m_isLoading)
        return;
    const std::optional<QString> path = m_locator.find(QStringLiteral("Bible"), QStringLiteral("krv.json"));
    if (!path) {
        m_loadError = QStringLiteral("성경 데이터가 앱에 들어 있지 않습니다");
        qCWarning(lcServiceKit) << "Bible text not found in" << m_locator.folders();
        emit changed();
        return;
    }
    m_isLoading = true;
    ++m_loadsStarted;
    // Captures a copy of the path and nothing of this object, so the worker touches no member. An
    // Error is caught here and travels back as a value.
    QFuture<Reading> reading = QtConcurrent::run(&ProcessPools::background(), [path = *path] {
        try {
            return Reading{std::make_shared<const Bible>(Bible::fromFile(path)), QString()};
        } catch (const Error& error) {
            return Reading{nullptr, error.description()};
        }
    });
    whenFinished(this, std::move(reading), [this](Reading result) {
        // Lowered before changed() is emitted, so a slot sees the finished state and may call
        // load() again after a failure.
        m_isLoading = false;
        if (result.bible) {
            m_krv = std::move(result.bible);
        } else {
            m_loadError = QStringLiteral("성경 데이터를 읽지 못했습니다: ") + result.error;
            qCWarning(lcServiceKit) << "Bible text unreadable:" << result.error;
        }
        emit changed();
    });
}

QString BibleLibrary::goLiveFolder()
{
    const QString folder = QDir(VesperonStore::support().toLocalFile()).filePath(QStringLiteral("성경 바로 송출"));
    if (!QDir().mkpath(folder))
        qCWarning(lcServiceKit) << "go-live folder could not be made, handed out anyway:" << folder;
    return folder;
}

} // namespace vesperon

#include "moc_BibleLibrary.cpp"

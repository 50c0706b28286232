/*
 * Runs TemplateApplier::applyAndSave on the background pool, one run at a time. start() raises
 * m_running and queues the work on captured copies; the continuation lowers the flag, signals and
 * then calls the caller's function. The flag has no lock, so start() must be called on the thread
 * where the continuation runs.
 */
#include "TemplateBakeRun.h"

#include <MediaKit/Playback/FutureHandoff.h>
#include <Platform/Processes/ProcessPools.h>

#include <QCoreApplication>
#include <QtConcurrent>

namespace vesperon {

TemplateBakeRun::TemplateBakeRun(QObject* parent) : QObject(parent) {}

TemplateBakeRun& TemplateBakeRun::shared()
{
    // Never destroyed: a run may end while the program ends.
    static auto* run = [] {
        auto* made = new TemplateBakeRun;
        // The first call may come from another thread, and the object would otherwise belong to
        // that one.
        if (QCoreApplication* application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        return made;
    }();
    return *run;
}

bool TemplateBakeRun::start(const TextTemplate& textTemplate, const QList<QUrl>& files, const QUrl& backupFolder,
                            std::function<void(const TemplateApplier::Result&)> finished)
{
    if (m_running)
        return false;
    // Raised before the signal and the queuing, so a listener that calls start() again is refused.
    m_running = true;
    emit runningChanged(true);
    whenFinished(this,
                 QtConcurrent::run(&ProcessPools::background(),
                                   [textTemplate, files, backupFolder] {
                                       return TemplateApplier::applyAndSave(textTemplate, files, backupFolder);
                                   }),
                 [this, finished = std::move(finished)](const TemplateApplier::Result& result) {
                     // Lowered before the signal and the callback, so both see the run as over and
                     // may start the next one.
                     m_running = false;
                     emit runningChanged(false);
                     // Calling an empty std::function would throw.
                     if (finished)
                         finished(result);
                 });
    return true;
}

} // namespace vesperon

#include "moc_TemplateBakeRun.cpp"

#pragma once

#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Model/TextTemplate.h>

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

namespace vesperon {

// The one apply-to-files run of the program: a second cannot start while one
// works, whichever editor sheet asks, because two runs over the same files
// would race on each file and on the backup folder. The files are worked off
// the GUI thread; `finished` is called on the main thread, also when the sheet
// that started the run has closed meanwhile. One per process; main thread.
class TemplateBakeRun : public QObject {
    Q_OBJECT

public:
    static TemplateBakeRun& shared();

    bool isRunning() const { return m_running; }

    // Starts the run on copies of its arguments; false, with nothing started,
    // while another run works.
    bool start(const TextTemplate& textTemplate, const QList<QUrl>& files, const QUrl& backupFolder,
               std::function<void(const TemplateApplier::Result&)> finished);

signals:
    void runningChanged(bool running);

private:
    explicit TemplateBakeRun(QObject* parent = nullptr);

    bool m_running = false;
};

} // namespace vesperon

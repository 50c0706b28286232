#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace vesperon {

// The endings the operating system asks of the program: SIGTERM and SIGINT
// (through a self-pipe, so the signal handler only writes one byte and the
// rest runs on the main thread), and logind's PrepareForShutdown on the
// system bus. A missing bus or logind is logged and otherwise ignored.
// One instance at a time; lives on the main thread.
class SystemEndings : public QObject {
    Q_OBJECT

public:
    explicit SystemEndings(QObject* parent = nullptr);
    ~SystemEndings() override;

    // Starts listening for the two signals; false when the pipe could not be made.
    bool watchSignals();
    // Subscribes to logind; false when the system bus or logind is not there.
    bool watchShutdown();

signals:
    // signalNumber: SIGTERM or SIGINT.
    void terminationRequested(int signalNumber);
    // logind is about to shut down or restart the machine.
    void shutdownPreparing();

private slots:
    void readSignal();
    void prepareForShutdown(bool starting);

private:
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace vesperon

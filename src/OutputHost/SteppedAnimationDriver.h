#pragma once

#include <QAnimationDriver>

namespace vesperon {

// An animation clock that stands still until it is stepped: the output host's
// test mode installs it, so that a test drives crossfades frame by frame and
// judges the picture at chosen moments instead of racing the wall clock.
// Every Qt Quick animator of the GUI thread's windows (the output views'
// opacity fades among them) reads its time from the installed driver, as long
// as the windows render on the GUI thread (the basic render loop; a threaded
// loop keeps a clock of its own on its render thread). Main thread.
class SteppedAnimationDriver : public QAnimationDriver {
    Q_OBJECT

public:
    explicit SteppedAnimationDriver(QObject* parent = nullptr);

    // Moves the clock on by that many milliseconds (negative counts as none)
    // and lets every running animation catch up with it.
    void step(int milliseconds);
    // Milliseconds stepped since the driver last started running.
    qint64 elapsed() const override;

protected:
    void start() override;

private:
    qint64 m_elapsedMs = 0;
};

} // namespace vesperon

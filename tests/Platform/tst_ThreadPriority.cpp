// A background thread gives way to the GUI thread: out of a real-time policy
// into normal scheduling, at a higher nice value, and the threads it starts
// afterwards inherit that; the rest of the process keeps its own.
#include <Platform/Processes/ThreadPriority.h>

#include <QTest>

#include <algorithm>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace vesperon;

namespace {

struct Scheduling {
    int policy = SCHED_OTHER;
    int priority = 0;
    int nice = 0;
};

Scheduling current()
{
    Scheduling now;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &now.policy, &param);
    now.priority = param.sched_priority;
    now.nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    return now;
}

// Runs `work` on a new thread started with the calling thread's scheduling.
template <typename Work> void onThread(Work work)
{
    std::thread thread(work);
    thread.join();
}

} // namespace

class tst_ThreadPriority : public QObject {
    Q_OBJECT

private slots:
    void lowersOnlyTheCallingThreadAndWhatItStarts_data()
    {
        QTest::addColumn<int>("policy");
        QTest::newRow("normal scheduling") << int(SCHED_OTHER);
        QTest::newRow("real-time, as under chrt -f") << int(SCHED_FIFO);
    }

    void lowersOnlyTheCallingThreadAndWhatItStarts()
    {
        QFETCH(int, policy);
        // The suite may itself run niced; a thread already that low stays so.
        const int startNice = current().nice;
        bool refused = false;
        bool lowered = false;
        Scheduling before;
        Scheduling after;
        Scheduling started;
        Scheduling sibling;
        onThread([&] {
            sched_param param{};
            param.sched_priority = policy == SCHED_OTHER ? 0 : 20;
            if (pthread_setschedparam(pthread_self(), policy, &param) != 0) {
                refused = true;
                return;
            }
            before = current();
            // A thread started before the lowering keeps the old scheduling,
            // whenever it looks.
            std::thread earlier([&sibling] { sibling = current(); });
            lowered = ThreadPriority::lowerCurrentThread();
            after = current();
            onThread([&started] { started = current(); });
            earlier.join();
        });
        if (refused)
            QSKIP("this process may not use a real-time policy");

        QVERIFY(lowered);
        QCOMPARE(before.policy, policy);
        QCOMPARE(before.nice, startNice);
        QCOMPARE(after.policy, int(SCHED_OTHER));
        QCOMPARE(after.priority, 0);
        QCOMPARE(after.nice, std::max(startNice, ThreadPriority::kBackgroundNice));
        QCOMPARE(started.policy, after.policy);
        QCOMPARE(started.priority, after.priority);
        QCOMPARE(started.nice, after.nice);
        QCOMPARE(sibling.policy, before.policy);
        QCOMPARE(sibling.priority, before.priority);
        QCOMPARE(sibling.nice, before.nice);
        // The test's own thread is untouched.
        QCOMPARE(current().nice, startNice);
    }
};

QTEST_GUILESS_MAIN(tst_ThreadPriority)
#include "tst_ThreadPriority.moc"

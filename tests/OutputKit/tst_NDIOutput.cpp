#include <OutputKit/Broadcast/NDIFrameBuffer.h>
#include <OutputKit/Broadcast/NDIOutput.h>
#include <OutputKit/Broadcast/NDIRuntime.h>
#include <OutputKit/Broadcast/NDISender.h>

#include "FakeNDI.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vesperon;

namespace {

// The controls of one stand-in library, reached through its own handle.
struct FakeLibrary {
    // A failed open or a missing symbol leaves null members and reports nothing here; usable() has
    // to be asked before any control is called.
    explicit FakeLibrary(const char* path) : path(QString::fromUtf8(path))
    {
        // Opening a library that is already loaded gives the same instance, so these controls act
        // on the counters the runtime under test changes. The handle is not closed, which keeps
        // the counters alive after an output lets go of the library.
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        reset = reinterpret_cast<FakeNDIReset>(dlsym(handle, "fakeNDI_reset"));
        setInitializeResult =
            reinterpret_cast<FakeNDISetInitializeResult>(dlsym(handle, "fakeNDI_setInitializeResult"));
        setRefusals = reinterpret_cast<FakeNDISetRefusals>(dlsym(handle, "fakeNDI_setRefusals"));
        setConnections = reinterpret_cast<FakeNDISetConnections>(dlsym(handle, "fakeNDI_setConnections"));
        takeSnapshot = reinterpret_cast<FakeNDITakeSnapshot>(dlsym(handle, "fakeNDI_snapshot"));
    }
    bool usable() const
    {
        return handle && reset && setInitializeResult && setRefusals && setConnections && takeSnapshot;
    }
    // Fills a zeroed copy, so a test compares several values from one moment instead of asking the
    // library again for each. Needs a usable library.
    FakeNDISnapshot snapshot() const
    {
        FakeNDISnapshot s{};
        takeSnapshot(&s);
        return s;
    }
    // The path is copied into the loader, which may therefore run on another thread without
    // touching this object. Each call opens the runtime anew.
    NDIOutput::RuntimeLoader loader() const
    {
        return [p = path] { return NDIRuntime::open(p); };
    }

    QString path;
    void* handle = nullptr;
    FakeNDIReset reset = nullptr;
    FakeNDISetInitializeResult setInitializeResult = nullptr;
    FakeNDISetRefusals setRefusals = nullptr;
    FakeNDISetConnections setConnections = nullptr;
    FakeNDITakeSnapshot takeSnapshot = nullptr;
};

// Built at the first call and shared by the tests, hence the reset before each of them.
FakeLibrary& fake()
{
    static FakeLibrary library(FAKE_NDI_COMPLETE);
    return library;
}

// Records the words of every render; can hold a render until released.
struct RecordingRenderer {
    // Guards the texts, the hold flag and the count, which the rendering thread and the test
    // thread both use.
    std::mutex mutex;
    // Signals in both directions: a render has come in, or the hold is over.
    std::condition_variable changed;
    QStringList texts;
    bool holding = false;
    // Renders that have recorded their words and not yet passed the hold; above zero for a moment
    // even when nothing is held.
    int waiting = 0;

    NDIOutput::FrameRenderer renderer()
    {
        // The returned function keeps a pointer to this recorder, so the recorder must outlive the
        // output; the tests declare it first.
        return [this](const QString& text, BroadcastStyle::Position position, BroadcastStyle::Size size, int width,
                      int height) {
            std::unique_lock lock(mutex);
            // Recorded before the hold, so seen() already lists a render that is still waiting.
            texts << text;
            ++waiting;
            changed.notify_all();
            // With holding false the condition is met at once and the render goes straight on.
            changed.wait(lock, [this] { return !holding; });
            --waiting;
            // The real drawing runs without the lock, so seen() and release() need not wait for
            // it.
            lock.unlock();
            return NDIFrameBuffer::render(text, position, size, width, height);
        };
    }
    QStringList seen()
    {
        const std::lock_guard lock(mutex);
        return texts;
    }
    // Blocks without running the event loop, and gives false if no render came within ten seconds.
    bool waitForHeldRender()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return waiting > 0; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }
};

// Text for a failed check: detail and message of an error, or an empty string when the runtime
// loaded.
QString runtimeError(const NDIRuntime::Result& result)
{
    const auto* error = std::get_if<NDIError>(&result);
    return error ? error->detail() + QStringLiteral(" | ") + error->message() : QString();
}

} // namespace

class NDIOutputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void candidatesFollowTheRuntimeFolders();
    void candidatesTakeTheVersionedNamesInTheStandardFolders();
    void loadingTakesTheFirstExistingCandidateOnly();
    void loadingNamesWhatIsWrong();

    void loadingErrorArrivesThroughOnFailureAndStopsTheOutput();
    void theRuntimeLoadsOffTheMainThread();
    void stopWhileLoadingStartsNothing();
    void framesGoOutInTheLibrarysFormat();
    void nothingIsSentWhileNobodyWatches();
    void aRefusedNameFallsBackToThePlainName();
    void senderFailuresStopTheOutputAndFreeTheLibrary_data();
    void senderFailuresStopTheOutputAndFreeTheLibrary();
    void aFailureOfAStoppedSenderChangesNothing();
    void startWhileRunningKeepsTheSender();
    void sendersTakeTurnsWithTheLibrary();

    void unchangedWordsRenderNothing();
    void wordsKeptWhileStoppedGoOutAtStart();
    void updatesDuringARenderCoalesceIntoOne();

    void framesAreTransparentWithStraightAlpha();
    void unpremultiplyRestoresColour_data();
    void unpremultiplyRestoresColour();
};

void NDIOutputTest::initTestCase()
{
    // A failure here keeps QtTest from running the test functions, which would otherwise call null
    // controls.
    QVERIFY2(fake().usable(), dlerror());
}

void NDIOutputTest::init()
{
    fake().reset();
}

void NDIOutputTest::candidatesFollowTheRuntimeFolders()
{
    // An empty variable counts as no folder: the first candidate comes from the version 5
    // variable.
    qputenv("NDI_RUNTIME_DIR_V6", "");
    qputenv("NDI_RUNTIME_DIR_V5", "/opt/ndi5");
    QStringList paths = NDIRuntime::candidatePaths();
    QCOMPARE(paths.value(0), QStringLiteral("/opt/ndi5/libndi.so.5"));
    QVERIFY(paths.contains(QStringLiteral("/usr/local/lib/libndi.so")));

    qputenv("NDI_RUNTIME_DIR_V6", "/opt/ndi6");
    paths = NDIRuntime::candidatePaths();
    // With both set, the version 6 folder comes first, and each folder is paired with the file
    // name of its own version.
    QCOMPARE(paths.mid(0, 2),
             (QStringList{QStringLiteral("/opt/ndi6/libndi.so.6"), QStringLiteral("/opt/ndi5/libndi.so.5")}));
    // The environment belongs to the whole process, so the invented folders are taken out again
    // for later tests.
    qunsetenv("NDI_RUNTIME_DIR_V6");
    qunsetenv("NDI_RUNTIME_DIR_V5");
}

// The runtime packages install libndi.so.6 (or .5) without the bare link.
void NDIOutputTest::candidatesTakeTheVersionedNamesInTheStandardFolders()
{
    // Without the two variables the list begins with the standard folders.
    qunsetenv("NDI_RUNTIME_DIR_V6");
    qunsetenv("NDI_RUNTIME_DIR_V5");
    const QStringList paths = NDIRuntime::candidatePaths();
    const QStringList expected{
        QStringLiteral("/usr/local/lib/libndi.so"),
        QStringLiteral("/usr/local/lib/libndi.so.6"),
        QStringLiteral("/usr/local/lib/libndi.so.5"),
        QStringLiteral("/usr/lib/x86_64-linux-gnu/libndi.so"),
        QStringLiteral("/usr/lib/x86_64-linux-gnu/libndi.so.6"),
        QStringLiteral("/usr/lib/x86_64-linux-gnu/libndi.so.5"),
        QStringLiteral("/usr/lib/libndi.so"),
        QStringLiteral("/usr/lib/libndi.so.6"),
        QStringLiteral("/usr/lib/libndi.so.5"),
    };
    // Compares the leading nine entries, three folders with the bare name, .6 and .5 in that
    // order; further candidates may follow.
    QCOMPARE(paths.mid(0, expected.size()), expected);
}

void NDIOutputTest::loadingTakesTheFirstExistingCandidateOnly()
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("libndi.so.6"));
    QFile file(broken);
    // The file has to exist and yet fail to load, which tells "unusable" apart from "missing".
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();

    // Missing files and relative names are passed over; the first existing
    // file is the only one tried, even though a good library follows it.
    const QStringList candidates{dir.filePath(QStringLiteral("absent.so")), QStringLiteral("libndi.so"), broken,
                                 fake().path};
    const NDIRuntime::Result result = NDIRuntime::loadFirst(candidates);
    const auto* error = std::get_if<NDIError>(&result);
    QVERIFY(error);
    // Had the loader gone on to the good library, the result would be a runtime; had it passed
    // over the broken file as well, the kind would be different.
    QCOMPARE(error->kind(), NDIError::Kind::runtimeUnusable);
    QVERIFY2(!error->detail().isEmpty(), qPrintable(error->detail()));

    const NDIRuntime::Result found = NDIRuntime::loadFirst({dir.filePath(QStringLiteral("absent.so")), fake().path});
    const auto* runtime = std::get_if<std::shared_ptr<const NDIRuntime>>(&found);
    QVERIFY2(runtime, qPrintable(runtimeError(found)));
    QCOMPARE((*runtime)->path, fake().path);

    // When no candidate exists, the error is the one that asks the user to install NDI Tools, not
    // the one about reinstalling.
    const NDIRuntime::Result none = NDIRuntime::loadFirst({dir.filePath(QStringLiteral("absent.so"))});
    QCOMPARE(std::get<NDIError>(none), NDIError::runtimeMissing());
    QCOMPARE(std::get<NDIError>(none).message(), QStringLiteral("NDI를 쓰려면 NDI Tools를 설치하세요."));
}

void NDIOutputTest::loadingNamesWhatIsWrong()
{
    const NDIRuntime::Result incomplete = NDIRuntime::open(QStringLiteral(FAKE_NDI_WITHOUT_SEND_VIDEO));
    const auto* error = std::get_if<NDIError>(&incomplete);
    QVERIFY(error);
    // A library lacking a needed function is refused as a whole, and the detail starts with its
    // path so that the user can find it.
    QCOMPARE(*error, NDIError::runtimeUnusable(QStringLiteral(FAKE_NDI_WITHOUT_SEND_VIDEO ": NDI 함수가 없습니다")));
    QCOMPARE(error->message(), QStringLiteral("NDI 런타임을 불러오지 못했습니다. NDI Tools를 다시 설치해 보세요."));

    const NDIRuntime::Result optionalMissing = NDIRuntime::open(QStringLiteral(FAKE_NDI_WITHOUT_CONNECTIONS));
    const auto* runtime = std::get_if<std::shared_ptr<const NDIRuntime>>(&optionalMissing);
    QVERIFY2(runtime, qPrintable(runtimeError(optionalMissing)));
    // The connection query is optional: the runtime loads without it and leaves the pointer null,
    // so code that uses it has to test it first.
    QVERIFY(!(*runtime)->connections);
    QVERIFY((*runtime)->sendVideo);
}

void NDIOutputTest::loadingErrorArrivesThroughOnFailureAndStopsTheOutput()
{
    NDIOutput output([] { return NDIRuntime::Result(NDIError::runtimeMissing()); });
    QList<NDIError> failures;
    output.onFailure = [&](const NDIError& error) { failures << error; };
    // The loader fails at once, yet start returns no error: loading problems arrive later, through
    // onFailure, when the event loop runs.
    QCOMPARE(output.start(), std::optional<NDIError>());
    // Loading counts as running, so a stop meanwhile is not lost.
    QVERIFY(output.isRunning());
    QTRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.first(), NDIError::runtimeMissing());
    QVERIFY(!output.isRunning());
    QVERIFY(!output.sender());
}

void NDIOutputTest::theRuntimeLoadsOffTheMainThread()
{
    // Written on the loading thread and read here. It stands before the output because the loader
    // refers to it.
    std::atomic<QThread*> loadedOn = nullptr;
    NDIOutput output([&loadedOn, load = fake().loader()] {
        loadedOn = QThread::currentThread();
        return load();
    });
    QVERIFY(!output.start());
    QTRY_VERIFY_WITH_TIMEOUT(output.sender(), 10000);
    QVERIFY(loadedOn.load());
    QVERIFY(loadedOn.load() != QCoreApplication::instance()->thread());
}

void NDIOutputTest::stopWhileLoadingStartsNothing()
{
    // Holds the loader back until the stop has been made, so the order of events does not depend
    // on timing.
    std::atomic<bool> release = false;
    NDIOutput output([&release, load = fake().loader()] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return load();
    });
    int failures = 0;
    output.onFailure = [&](const NDIError&) { ++failures; };
    QVERIFY(!output.start());
    output.stop();
    QVERIFY(!output.isRunning());
    // The load now finishes for an output that is already stopped, and its runtime must lead to no
    // sender.
    release = true;
    // Something that must not happen cannot be awaited, so the event loop runs for a fixed time in
    // which a late start or failure would show.
    QTest::qWait(300);
    QVERIFY(!output.isRunning());
    QCOMPARE(fake().snapshot().sendCreateCalls, 0);
    QCOMPARE(failures, 0);
}

void NDIOutputTest::framesGoOutInTheLibrarysFormat()
{
    NDIOutput output(fake().loader());
    // Given before the start, so the words have to be kept and rendered once the output runs.
    output.update(QStringLiteral("주 하나님 지으신 모든 세계"), BroadcastStyle{});
    QCOMPARE(output.start(), std::optional<NDIError>());
    QVERIFY(output.isRunning());
    // Three frames at least, so that the single buffer checked below means the same one was sent
    // repeatedly.
    QTRY_VERIFY_WITH_TIMEOUT(fake().snapshot().framesSent >= 3, 10000);

    const FakeNDISnapshot s = fake().snapshot();
    QCOMPARE(QString::fromUtf8(s.namesTried), QStringLiteral("Vesperon 방송\n"));
    QCOMPARE(s.clockVideo, 1);
    QCOMPARE(s.clockAudio, 0);
    QCOMPARE(s.groupsWasNull, 1);
    QCOMPARE(s.width, 1920);
    QCOMPARE(s.height, 1080);
    // The four letters are packed with B in the lowest byte, which gives the bytes B, G, R, A in
    // little-endian memory.
    QCOMPARE(s.fourCC,
             std::uint32_t('B') | std::uint32_t('G') << 8 | std::uint32_t('R') << 16 | std::uint32_t('A') << 24);
    // 30000 over 1000 is 30 frames a second.
    QCOMPARE(s.frameRateNumerator, 30000);
    QCOMPARE(s.frameRateDenominator, 1000);
    QCOMPARE(s.pictureAspectRatio, 1920.f / 1080.f);
    QCOMPARE(s.frameFormat, 1);
    QCOMPARE(s.timecode, std::numeric_limits<long long>::max());
    // 1920 pixels of 4 bytes make 7680, so rows follow each other without padding.
    QCOMPARE(s.lineStride, 7680);
    QCOMPARE(s.metadataWasNull, 1);
    QCOMPARE(s.timestamp, 0LL);
    // Some pixel is not fully transparent, so the words did reach the frame.
    QVERIFY(s.alphaSum > 0);
    // The same finished frame is sent again on every tick.
    QCOMPARE(s.distinctBuffers, 1);

    output.stop();
    QVERIFY(!output.isRunning());
    // The teardown may end after stop has returned, so it is awaited. The next check does not
    // wait: by the time the library is shut down, the sender must already be destroyed.
    QTRY_COMPARE_WITH_TIMEOUT(fake().snapshot().destroyCalls, 1, 10000);
    QCOMPARE(fake().snapshot().sendDestroyCalls, 1);
}

void NDIOutputTest::nothingIsSentWhileNobodyWatches()
{
    // Set before the start, so the sender finds no receiver from its first tick on.
    fake().setConnections(0);
    NDIOutput output(fake().loader());
    output.update(QStringLiteral("words"), BroadcastStyle{});
    QVERIFY(!output.start());
    QSignalSpy rendered(&output, &NDIOutput::frameRendered);
    // A finished render has to come first; otherwise zero frames could just mean that there was
    // nothing to send yet.
    QVERIFY(rendered.wait(10000));
    // Several ticks asked and were told nobody is there.
    QTRY_VERIFY_WITH_TIMEOUT(fake().snapshot().connectionQueries >= 3, 10000);
    QCOMPARE(fake().snapshot().framesSent, 0LL);

    fake().setConnections(2);
    // The same sender begins to send once somebody watches, with no restart.
    QTRY_VERIFY_WITH_TIMEOUT(fake().snapshot().framesSent >= 1, 10000);
}

void NDIOutputTest::aRefusedNameFallsBackToThePlainName()
{
    // One refusal uses up the first name, and the second attempt succeeds.
    fake().setRefusals(1);
    NDIOutput output(fake().loader());
    QVERIFY(!output.start());
    QTRY_VERIFY_WITH_TIMEOUT(fake().snapshot().framesSent >= 1, 10000);
    QCOMPARE(QString::fromUtf8(fake().snapshot().namesTried), QStringLiteral("Vesperon 방송\nVesperon Captions\n"));
    QVERIFY(output.isRunning());
}

void NDIOutputTest::senderFailuresStopTheOutputAndFreeTheLibrary_data()
{
    QTest::addColumn<bool>("initializes");
    QTest::addColumn<int>("destroyCalls");
    // A library that did not initialise must not be shut down, hence 0; one that did and then
    // refused both names is shut down once.
    QTest::newRow("library will not initialise") << false << 0;
    QTest::newRow("every name refused") << true << 1;
}

void NDIOutputTest::senderFailuresStopTheOutputAndFreeTheLibrary()
{
    QFETCH(bool, initializes);
    QFETCH(int, destroyCalls);
    fake().setInitializeResult(initializes);
    // Two refusals cover both names. In the first row none is used, since the run fails before a
    // sender is created.
    fake().setRefusals(2);

    NDIOutput output(fake().loader());
    QList<NDIError> failures;
    output.onFailure = [&](const NDIError& error) { failures << error; };
    QVERIFY(!output.start());
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 10000);
    QCOMPARE(failures.first(), NDIError::senderFailed());
    QCOMPARE(failures.first().message(), QStringLiteral("NDI 송출을 시작하지 못했습니다."));
    QVERIFY(!output.isRunning());
    // Compared without waiting: the library must be shut down before the failure is reported.
    QCOMPARE(fake().snapshot().destroyCalls, destroyCalls);

    // The failed run gave back the process-wide sender turn: a new start sends.
    fake().setInitializeResult(1);
    // Clears the refusals the first row left unused, which would otherwise make the new start
    // fail.
    fake().setRefusals(0);
    QVERIFY(!output.start());
    QTRY_VERIFY_WITH_TIMEOUT(fake().snapshot().framesSent >= 1, 10000);
    // Still the one failure of the first run; the second start added none.
    QCOMPARE(failures.size(), 1);
}

void NDIOutputTest::aFailureOfAStoppedSenderChangesNothing()
{
    // Both refusals are spent by the first run, so the second start gets its first name.
    fake().setRefusals(2);
    NDIOutput output(fake().loader());
    int failures = 0;
    output.onFailure = [&](const NDIError&) { ++failures; };
    QVERIFY(!output.start());
    // The runtime loaded and the sender started; nothing more is handled.
    for (int i = 0; i < 10000 && !output.sender(); ++i) {
        // Events are handled just until the sender exists; handling more could deliver the failure
        // report too early.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QVERIFY(output.sender());
    // Wait without running the event loop, so the failure report stays queued.
    for (int i = 0; i < 1000 && fake().snapshot().destroyCalls < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shutdown shows that the sender has failed on its own thread, while this thread has not
    // yet heard of it.
    QCOMPARE(fake().snapshot().destroyCalls, 1);

    // Stop and start come before the queued report is handled. It then arrives while a new sender
    // runs, and must be dropped as belonging to the old one.
    output.stop();
    QVERIFY(!output.start());
    QTRY_VERIFY_WITH_TIMEOUT(fake().snapshot().framesSent >= 1, 10000);
    QCOMPARE(failures, 0);
    QVERIFY(output.isRunning());
}

void NDIOutputTest::startWhileRunningKeepsTheSender()
{
    NDIOutput output(fake().loader());
    QVERIFY(!output.start());
    // A start while the runtime loads loads nothing more.
    QVERIFY(!output.start());
    QTRY_VERIFY_WITH_TIMEOUT(output.sender(), 10000);
    const auto first = output.sender();
    QVERIFY(!output.start());
    // A second start is answered without an error and leaves the same sender in place.
    QCOMPARE(output.sender(), first);
    // Awaited because the sender may reach the library after sender() has become available.
    QTRY_VERIFY_WITH_TIMEOUT(fake().snapshot().sendCreateCalls == 1, 10000);
}

void NDIOutputTest::sendersTakeTurnsWithTheLibrary()
{
    NDIOutput output(fake().loader());
    // Each round starts again without waiting for the previous teardown, so an old sender may
    // still hold the library when the next one wants it.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!output.start());
        QTRY_VERIFY_WITH_TIMEOUT(output.sender(), 10000);
        output.stop();
    }
    QVERIFY(!output.start());
    // Sent by the last sender: a stopped one may have sent a frame before its stop.
    QTRY_VERIFY_WITH_TIMEOUT(output.sender() && output.sender()->sentCount() >= 1, 10000);
    const FakeNDISnapshot s = fake().snapshot();
    // The highest number of instances alive at one time, so even a brief overlap would be caught.
    QCOMPARE(s.mostLiveInstances, 1);
    // The difference is compared and not the totals, because a sender stopped early may never have
    // initialised the library. What remains is the one still running.
    QCOMPARE(s.initializeCalls - s.destroyCalls, 1);
}

void NDIOutputTest::unchangedWordsRenderNothing()
{
    RecordingRenderer recorder;
    NDIOutput output(fake().loader());
    output.setFrameRenderer(recorder.renderer());
    // Created before the start, so that the first render is counted.
    QSignalSpy rendered(&output, &NDIOutput::frameRendered);
    const BroadcastStyle style{BroadcastStyle::Key::black, BroadcastStyle::Position::center,
                               BroadcastStyle::Size::large};
    output.update(QStringLiteral("one"), style);
    QVERIFY(!output.start());
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, 10000);
    // Same words and same style as the frame already rendered, so this update must add nothing:
    // three updates in total, two renders.
    output.update(QStringLiteral("one"), style);
    output.update(QStringLiteral("two"), style);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 2, 10000);
    QCOMPARE(recorder.seen(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    QCOMPARE(output.style(), style);
}

void NDIOutputTest::wordsKeptWhileStoppedGoOutAtStart()
{
    RecordingRenderer recorder;
    NDIOutput output(fake().loader());
    output.setFrameRenderer(recorder.renderer());
    QSignalSpy rendered(&output, &NDIOutput::frameRendered);
    // While stopped, a newer update replaces the kept words; "before" must never be rendered.
    output.update(QStringLiteral("before"), BroadcastStyle{});
    output.update(QStringLiteral("while stopped"), BroadcastStyle{});
    QVERIFY(!output.start());
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, 10000);
    QCOMPARE(recorder.seen(), QStringList{QStringLiteral("while stopped")});
}

void NDIOutputTest::updatesDuringARenderCoalesceIntoOne()
{
    RecordingRenderer recorder;
    // Set without the lock, which is fine here because the renderer has not yet been handed to an
    // output.
    recorder.holding = true;
    NDIOutput output(fake().loader());
    output.setFrameRenderer(recorder.renderer());
    QSignalSpy rendered(&output, &NDIOutput::frameRendered);
    QVERIFY(!output.start());
    QTRY_VERIFY_WITH_TIMEOUT(output.sender(), 10000);
    // The first render must be under way before the updates. If they came earlier, it could
    // already take the new words, and there would be nothing to coalesce.
    QVERIFY(recorder.waitForHeldRender());
    output.update(QStringLiteral("first"), BroadcastStyle{});
    output.update(QStringLiteral("second"), BroadcastStyle{});
    output.update(QStringLiteral("third"), BroadcastStyle{});
    recorder.release();
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 2, 10000);
    // The start rendered the empty words, as no update had come. Of the three updates made during
    // the hold just the last is rendered.
    QCOMPARE(recorder.seen(), (QStringList{QString(), QStringLiteral("third")}));
}

void NDIOutputTest::framesAreTransparentWithStraightAlpha()
{
    const auto empty =
        NDIFrameBuffer::render(QString(), BroadcastStyle::Position::bottom, BroadcastStyle::Size::medium, 320, 180);
    // 320 pixels of 4 bytes make 1280.
    QCOMPARE(empty->bytesPerRow(), 1280);
    // The first byte must lie on a 64-byte boundary.
    QCOMPARE(reinterpret_cast<std::uintptr_t>(empty->bytes()) % 64, std::uintptr_t(0));
    const auto* bytes = empty->bytes();
    QVERIFY(std::all_of(bytes, bytes + empty->byteCount(), [](std::uint8_t b) { return b == 0; }));

    const auto words = NDIFrameBuffer::render(QStringLiteral("할렐루야"), BroadcastStyle::Position::bottom,
                                              BroadcastStyle::Size::large, 640, 360);
    // The corners keep no key colour, the letters are opaque white somewhere,
    // and no straight-alpha colour is darker than its premultiplied form allowed.
    const auto* p = words->bytes();
    // Byte 3 is the alpha of the first pixel, and the last byte below is that of the final pixel:
    // two opposite corners.
    QCOMPARE(p[3], std::uint8_t(0));
    QCOMPARE(p[words->byteCount() - 1], std::uint8_t(0));
    bool opaqueWhite = false;
    // Goes pixel by pixel, four bytes at a time. One fully white and opaque pixel is enough, since
    // the edges of letters are partly transparent.
    for (std::size_t i = 0; i < words->byteCount(); i += 4)
        if (p[i] == 255 && p[i + 1] == 255 && p[i + 2] == 255 && p[i + 3] == 255)
            opaqueWhite = true;
    QVERIFY(opaqueWhite);
}

void NDIOutputTest::unpremultiplyRestoresColour_data()
{
    QTest::addColumn<QByteArray>("premultiplied");
    QTest::addColumn<QByteArray>("straight");
    // The length is given because the data holds zero bytes, at which a plain string would end.
    // With alpha 0 there is nothing to divide by, and the pixel stays zero.
    QTest::newRow("clear") << QByteArray("\x00\x00\x00\x00", 4) << QByteArray("\x00\x00\x00\x00", 4);
    QTest::newRow("opaque") << QByteArray("\x10\x20\x30\xff", 4) << QByteArray("\x10\x20\x30\xff", 4);
    QTest::newRow("half white") << QByteArray("\x80\x80\x80\x80", 4) << QByteArray("\xff\xff\xff\x80", 4);
    // Each colour is multiplied by 255 and divided by alpha: 64 × 255 / 128 is 127.5, rounded up
    // to 128, or 0x80. In the row above, 128 × 255 / 128 gives 255.
    QTest::newRow("half blue") << QByteArray("\x40\x00\x00\x80", 4) << QByteArray("\x80\x00\x00\x80", 4);
}

void NDIOutputTest::unpremultiplyRestoresColour()
{
    QFETCH(QByteArray, premultiplied);
    QFETCH(QByteArray, straight);
    // Works in place, and the count is in pixels: 1 stands for the four bytes of a row.
    NDIFrameBuffer::unpremultiply(reinterpret_cast<std::uint8_t*>(premultiplied.data()), 1);
    // Compared as hex text, so that a failure shows readable bytes.
    QCOMPARE(premultiplied.toHex(' '), straight.toHex(' '));
}

// Creates the application object before the tests run; queued calls and text drawing depend on it.
QTEST_MAIN(NDIOutputTest)
#include "tst_NDIOutput.moc"

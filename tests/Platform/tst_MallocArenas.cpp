// Threads that allocate at the same time share the bounded number of heaps
// instead of each getting one of its own, and memory freed into the heaps is
// given back to the system.
#include <Platform/Core/Sanitizers.h>
#include <Platform/Processes/MallocArenas.h>

#include <QFile>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <malloc.h>

using namespace vesperon;

namespace {

constexpr bool kSanitizedAllocator = underAddressSanitizer;

// The allocator's own account of its heaps: one <heap nr="…"> per arena.
int arenaCount()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (!stream)
        return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++count;
    std::free(text);
    return count;
}

// Many threads allocating at once, so that they meet on a busy heap.
void allocateTogether(int threads)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&go] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 2000; ++round) {
                void* block = std::malloc(size_t(64 + round % 512));
                std::free(block);
            }
        });
    }
    go = true;
    for (std::thread& worker : workers)
        worker.join();
}

// The resident size of this process, from the kernel's account.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : -1;
}

} // namespace

class TestMallocArenas : public QObject {
    Q_OBJECT

private slots:
    void busyThreadsShareTheBoundedHeaps();
    void anEnvironmentBoundStands();
    void freedMemoryIsGivenBack();
};

void TestMallocArenas::busyThreadsShareTheBoundedHeaps()
{
    if (kSanitizedAllocator)
        QSKIP("AddressSanitizer's allocator replaces the C library's");
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        QSKIP("the environment bounds the heaps itself");
    QVERIFY(MallocArenas::bound());

    // Unbounded, 32 such threads end up on 9 to 22 heaps here.
    allocateTogether(32);

    // glibc checks its bound without a lock, so two threads arriving at once
    // may both make a heap: one over the bound is the allocator's own race.
    const int arenas = arenaCount();
    QVERIFY2(arenas >= 1 && arenas <= MallocArenas::kArenaLimit + 1, qPrintable(QString::number(arenas)));
}

void TestMallocArenas::anEnvironmentBoundStands()
{
    qputenv("MALLOC_ARENA_MAX", "4");
    const bool bounded = MallocArenas::bound();
    qunsetenv("MALLOC_ARENA_MAX");
    QVERIFY(!bounded);
}

void TestMallocArenas::freedMemoryIsGivenBack()
{
    if (kSanitizedAllocator)
        QSKIP("AddressSanitizer's allocator replaces the C library's");
    // Frames of a retired player, freed on the thread that decoded them,
    // between small blocks that live on: the heap cannot shrink from its top,
    // so the freed pages stay resident until they are given back.
    constexpr int kBlocks = 3200;
    constexpr size_t kBlockBytes = 64 * 1024;
    std::vector<void*> pins;
    std::thread([&pins] {
        std::vector<void*> frames;
        for (int i = 0; i < kBlocks; ++i) {
            void* frame = std::malloc(kBlockBytes);
            std::memset(frame, 1, kBlockBytes);
            frames.push_back(frame);
            pins.push_back(std::malloc(32));
        }
        for (void* frame : frames)
            std::free(frame);
    }).join();
    const qint64 held = residentBytes();

    MallocArenas::giveBackFreedSoon();
    // A second call while one is pending joins it.
    MallocArenas::giveBackFreedSoon();
    const qint64 freed = qint64(kBlocks) * qint64(kBlockBytes);
    QTRY_VERIFY_WITH_TIMEOUT(held - residentBytes() > freed / 2, MallocArenas::kGiveBackDelayMs + 10000);
    for (void* pin : pins)
        std::free(pin);
}

QTEST_GUILESS_MAIN(TestMallocArenas)
#include "tst_MallocArenas.moc"

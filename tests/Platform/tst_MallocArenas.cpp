// Threads that allocate at the same time share the bounded number of heaps
// instead of each getting one of its own.
#include <Platform/MallocArenas.h>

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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif
#else
constexpr bool kSanitizedAllocator = false;
#endif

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

} // namespace

class TestMallocArenas : public QObject {
    Q_OBJECT

private slots:
    void busyThreadsShareTheBoundedHeaps();
    void anEnvironmentBoundStands();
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

QTEST_APPLESS_MAIN(TestMallocArenas)
#include "tst_MallocArenas.moc"

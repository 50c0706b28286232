// What a slide as large as a song file may hold costs on its way to the
// output host: the program encoding the picture (on its main thread, at every
// change of the picture while the slide is on air), the host putting its
// parts together and reading it the first time, and reading it again when a
// later picture carries the same slide (black, a notice, a caption's word).
// The host answers the watchdog's pings only after such a picture: these are
// the times to hold against the watchdog's answer bound.
#include <OutputHost/CommandAssembler.h>
#include <OutputHost/OutputHostProtocol.h>
#include <Support/SongFixtures.h>

#include <benchmark/benchmark.h>

#include <array>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;

namespace {

OutputState crowdedState(int shapes, const QString& uuid)
{
    OutputState state;
    state.slide = test::crowdedSlide(shapes, uuid);
    state.nextSlide = test::crowdedSlide(2, uuid + QStringLiteral("-next"));
    return state;
}

// The command the host takes from the stream.
Command take(const QByteArray& stream)
{
    FrameReader reader(maxCommandFrame);
    reader.append(stream);
    CommandAssembler host;
    std::optional<Command> command;
    while (const std::optional<QByteArray> frame = reader.next())
        command = host.take(*frame);
    return *command;
}

void BM_CrowdedPictureEncode(benchmark::State& run)
{
    const OutputState state = crowdedState(int(run.range(0)), QStringLiteral("crowded"));
    qint64 bytes = 0;
    for (auto _ : run) {
        const QByteArray stream = encode(ApplyCommand{1, state, false});
        bytes = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    run.counters["MB"] = double(bytes) / (1024 * 1024);
}
BENCHMARK(BM_CrowdedPictureEncode)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond);

// Three slides in turn: none was read just before, as when slides change.
void BM_CrowdedPictureFirstRead(benchmark::State& run)
{
    std::array<QByteArray, 3> streams;
    for (std::size_t index = 0; index < streams.size(); ++index)
        streams[index] =
            encode(ApplyCommand{1, crowdedState(int(run.range(0)), QStringLiteral("crowded-%1").arg(index)), false});
    std::size_t next = 0;
    for (auto _ : run) {
        const Command command = take(streams[next]);
        next = (next + 1) % streams.size();
        benchmark::DoNotOptimize(&command);
    }
}
BENCHMARK(BM_CrowdedPictureFirstRead)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond);

// The same slide in every picture, as black and a notice carry it.
void BM_CrowdedPictureReadAgain(benchmark::State& run)
{
    const QByteArray stream = encode(ApplyCommand{1, crowdedState(int(run.range(0)), QStringLiteral("kept")), false});
    take(stream);
    for (auto _ : run) {
        const Command command = take(stream);
        benchmark::DoNotOptimize(&command);
    }
}
BENCHMARK(BM_CrowdedPictureReadAgain)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace

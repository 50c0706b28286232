// Encoding and decoding a long song in the native file format, and the slide
// snapshot that the live controller takes on every slide change.
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>

#include <Platform/Core/Uuid.h>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

// Times four operations on a song built in memory: writing it to bytes, reading it back, copying
// one slide and comparing that slide with its copy. Every benchmark builds its own song through
// longSong() before its loop, so the building is not part of the measured time. Encoding and
// decoding handle the whole song and also report throughput in bytes, while the two slide
// benchmarks use just the first slide of the first group.
const QStringList lyrics{QStringLiteral("주 하나님 지으신 모든 세계"),
                         QStringLiteral("내 마음 속에 그리어 볼 때"),
                         QStringLiteral("하늘의 별 울려 퍼지는 뇌성"),
                         QStringLiteral("주님의 권능 우주에 찼네"),
                         QStringLiteral("주님의 높고 위대하심을"),
                         QStringLiteral("내 영혼이 찬양하네"),
                         QStringLiteral("Amazing grace, how sweet the sound"),
                         QStringLiteral("That saved a wretch like me")};

// 300 slides in 30 groups; two text boxes per slide (lyric and a small caption),
// a looping background on every fifth slide.
SongPtr longSong()
{
    const TextStyle lyricStyle{QStringLiteral("Noto Sans CJK KR"), 72, RVColor{1, 1, 1, 1}, 1, 1.1, 0, 0};
    const TextStyle captionStyle{QStringLiteral("Noto Sans CJK KR"), 28, RVColor{1, 1, 0.8, 0.9}, 2, 1, 0, 0.5};
    QList<SlideGroupPtr> groups;
    for (int g = 0; g < 30; ++g) {
        QList<SlidePtr> slides;
        for (int s = 0; s < 10; ++s) {
            // Slide number across the whole song, 0 to 299: group 2, slide 7 gives 27. It picks
            // the lyric lines and decides which slides get a background.
            const int n = g * 10 + s;
            // The second line is the one after the first, and both indexes wrap round the eight
            // lyrics: slide 7 joins the last line with the first. The top edge moves down by one
            // unit per slide, so the ten frames of a group differ.
            auto lyric = std::make_shared<TextElement>(
                newUuidString(), RVRect3D{86.4, 57.333333333333336 + s, 0, 1747.2, 965.3}, VerticalAlignment::middle, 1,
                false, false, RVShadow::standard, std::nullopt,
                QList<StyledRun>{{lyrics.at(n % lyrics.size()) + QLatin1Char('\n') + lyrics.at((n + 1) % lyrics.size()),
                                  lyricStyle}});
            // The reverse of the lyric box in its optional parts: a stroke but no shadow, where
            // the lyric has a shadow but no stroke. The song thus holds both the set and the empty
            // case of each.
            auto caption = std::make_shared<TextElement>(
                newUuidString(), RVRect3D{40, 1000, 0, 600, 60}, VerticalAlignment::bottom, 0.8, false, true,
                std::nullopt, TextElement::Stroke{1.5, RVColor::black},
                QList<StyledRun>{{QStringLiteral("새찬송가 %1장 / %2절").arg(79 + g).arg(s + 1), captionStyle}});
            std::optional<MediaCue> background;
            // True for the first and sixth slide of every group, 60 in all, each with its own file
            // name. The other slides keep an empty optional.
            if (n % 5 == 0)
                background = MediaCue::background(
                    QUrl::fromLocalFile(QStringLiteral("/Movies/Vesperon 미디어/배경/loop %1.mov").arg(n)));
            slides << std::make_shared<Slide>(newUuidString(), QString(), QString(), QString(), true, RVColor::black,
                                              background,
                                              QList<SlideElement>{SlideElement(lyric), SlideElement(caption)});
        }
        groups << std::make_shared<SlideGroup>(newUuidString(), QStringLiteral("%1절").arg(g + 1),
                                               RVColor{0.2, 0.4, 0.8, 1}, slides);
    }
    CCLIInfo ccli;
    ccli.songTitle = QStringLiteral("주 하나님 지으신 모든 세계");
    ccli.author = QStringLiteral("Carl Boberg");
    ccli.shouldDisplay = true;
    return std::make_shared<Song>(newUuidString(), QStringLiteral("주 하나님 지으신 모든 세계"),
                                  QStringLiteral("찬송가"), std::nullopt, QSizeF(1920, 1080), ccli, groups,
                                  QList<SongArrangement>{}, std::nullopt);
}

void BM_EncodeSong300(benchmark::State& state)
{
    const SongPtr song = longSong();
    // Declared outside the loop because the size is still needed after the last encoded array is
    // gone.
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = SongCodec::encode(*song);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.constData());
    }
    // Every pass encodes the same song, so the size from the last pass stands for all of them.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["fileBytes"] = double(bytes);
}
BENCHMARK(BM_EncodeSong300)->Unit(benchmark::kMillisecond);

void BM_DecodeSong300(benchmark::State& state)
{
    const SongPtr song = longSong();
    const QByteArray encoded = SongCodec::encode(*song);
    for (auto _ : state) {
        // The result goes out of scope at the end of each pass, so letting go of the decoded song
        // is timed along with the decoding.
        const SongPtr decoded = SongCodec::decode(encoded);
        benchmark::DoNotOptimize(decoded.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * encoded.size());
}
BENCHMARK(BM_DecodeSong300)->Unit(benchmark::kMillisecond);

void BM_SlideSnapshot(benchmark::State& state)
{
    const SongPtr song = longSong();
    // This is slide 0, which has a background, so the copy covers a media cue as well as the two
    // text boxes.
    const SlidePtr slide = song->groups.first()->slides.first();
    for (auto _ : state) {
        const SlidePtr copy = slide->snapshot();
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_SlideSnapshot)->Unit(benchmark::kMicrosecond);

void BM_SlideSameContent(benchmark::State& state)
{
    const SongPtr song = longSong();
    const SlidePtr slide = song->groups.first()->slides.first();
    // Taken once before the loop, so that only the comparison is timed, on two separate slide
    // objects rather than one compared with itself.
    const SlidePtr copy = slide->snapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(SongCodec::sameContent(*slide, *copy));
}
BENCHMARK(BM_SlideSameContent)->Unit(benchmark::kMicrosecond);

} // namespace

/*
 * Provides what a benchmark of output windows needs besides the windows: a sleep blocker that only
 * remembers its state, a one-group song of lyric slides held in memory, and a percentile over
 * collected samples. The three are independent of each other and keep no shared state.
 */
#pragma once

// The real output windows of a benchmark: a sleep blocker that holds nothing,
// a song of Korean lyric slides and the percentile of a run's samples.
#include <Platform/Desktop/DisplaySleepBlocker.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

#include <algorithm>
#include <vector>

namespace vesperon::bench {

// Remembers one flag, not a count: after two hold() calls a single release() leaves it not held.
class NoSleepBlocker final : public DisplaySleepBlocker {
public:
    void hold(const QString&) override { m_held = true; }
    void release() override { m_held = false; }
    bool isHeld() const override { return m_held; }

private:
    bool m_held = false;
};

// All slides go into a single group; a count of 0 gives a song whose group is empty.
inline LibraryItemPtr songOfLyrics(int count)
{
    // One style serves every slide, so the slides differ in their text only by the number at the
    // end.
    const TextStyle style{QStringLiteral("Noto Sans CJK KR"), 96, RVColor{1, 1, 1, 1}, TextAlignment::center, 1, 0, 0};
    QList<SlidePtr> slides;
    for (int i = 0; i < count; ++i) {
        // The box is centred on the 1920 by 1080 canvas: 160 + 1600 + 160 across and 300 + 480 +
        // 300 down.
        auto text = std::make_shared<TextElement>(
            QStringLiteral("T%1").arg(i), RVRect3D{160, 300, 0, 1600, 480}, VerticalAlignment::middle, 1, false, false,
            std::nullopt, std::nullopt,
            QList<StyledRun>{
                {QStringLiteral("주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때 %1").arg(i), style}});
        slides.append(std::make_shared<Slide>(QStringLiteral("S%1").arg(i), QString(), QString(), QString(), true,
                                              RVColor{0.1, 0.1, 0.3, 1}, std::nullopt, QList<SlideElement>{text}));
    }
    auto group = std::make_shared<SlideGroup>(QStringLiteral("G"), QStringLiteral("1절"), RVColor::clear, slides);
    auto song = std::make_shared<Song>(QStringLiteral("U"), QStringLiteral("곡"), std::nullopt, std::nullopt,
                                       QSizeF(1920, 1080), CCLIInfo{}, QList<SlideGroupPtr>{group},
                                       QList<SongArrangement>{}, std::nullopt);
    auto item = std::make_shared<LibraryItem>(LibraryItemInfo{QStringLiteral("bench"), QUrl(), QStringLiteral("곡")});
    item->loaded = song;
    return item;
}

// Takes the samples by value, so sorting leaves the caller's order alone. The fraction runs from 0
// to 1, and no samples give 0.
inline double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // Adding 0.5 before the cut rounds to the nearest rank, without interpolation: 20 samples at
    // 0.95 give 0.95 * 19 + 0.5 = 18.55, so index 18, the nineteenth smallest.
    const auto index = static_cast<size_t>(fraction * double(samples.size() - 1) + 0.5);
    // Keeps a fraction above 1 on the largest sample.
    return samples[std::min(index, samples.size() - 1)];
}

} // namespace vesperon::bench

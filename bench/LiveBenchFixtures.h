/*
 * Supplies a live controller's surroundings without windows or files: one object that answers for
 * the state sink, displays, transport and feeds, and a song built in memory. The outputs drop what
 * they receive except for a count of applied states, so the time measured is the controller's own.
 * The song builder nests slides in groups, groups in a song and the song in a library item, which
 * is returned already loaded.
 */
#pragma once

// What the live-controller benchmarks share: outputs that only count what they
// are handed, and a long song of four-slide groups.

#include <LiveKit/Outputs/LiveOutputs.h>

#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Values/CCLIInfo.h>

#include <benchmark/benchmark.h>

namespace vesperon::bench {

// Setters store nothing and getters return constants, so a value set here is not read back: after
// setMediaMuted(false), mediaIsMuted() still answers true.
class CountingOutputs : public OutputStateSink, public OutputDisplays, public OutputTransport, public OutputFeeds {
public:
    void apply(const OutputState& state, bool) override
    {
        // Counts each call, including one that brings the same state again.
        ++applied;
        // Makes the slide pointer count as used, so the compiler cannot drop the work that
        // produced it.
        benchmark::DoNotOptimize(state.slide.get());
    }
    void setCrossfadeDuration(double) override {}
    void setTheme(const SlideTheme&) override {}
    void setLogo(const std::optional<QImage>&) override {}
    void configure(const OutputConfiguration&) override {}
    void removeOutput(quint32) override {}
    void removeAllOutputs() override {}
    // Claims an open output although availableScreens() lists none, so code that asks first still
    // goes on to send states.
    bool hasOpenOutputs() const override { return true; }
    QList<AvailableScreen> availableScreens() const override { return {}; }
    std::optional<PlaybackPosition> mediaPlaybackPosition() const override { return std::nullopt; }
    bool isMediaPlaying() const override { return false; }
    void prewarm(const QUrl&) override {}
    void showShareWindow(const SlideTheme&) override {}
    void hideShareWindow() override {}
    void showBroadcastWindow(const BroadcastStyle&) override {}
    void hideBroadcastWindow() override {}
    void setBroadcastStyle(const BroadcastStyle&) override {}
    // The optional carries an error, so an empty one reports that the feed started.
    std::optional<NDIError> startNDI(const BroadcastStyle&) override { return std::nullopt; }
    void stopNDI() override {}
    void setAudioOutputDeviceUID(const std::optional<QString>&) override {}
    void setMeasuresPlayback(bool) override {}
    void setWebPage(const std::optional<QUrl>&) override {}
    void setWebPageSnapshotting(bool) override {}
    bool hasPlaybackTarget() const override { return false; }
    void pauseMedia() override {}
    void resumeMedia() override {}
    void restartMedia() override {}
    void seekMedia(double) override {}
    void setMediaMuted(bool) override {}
    void setMediaVolume(double) override {}
    void setMediaFit(MediaCue::Fit) override {}
    bool mediaIsMuted() const override { return true; }
    double mediaVolume() const override { return 1.0; }
    MediaCue::Fit mediaFit() const override { return MediaCue::Fit::fit; }
    bool isCapturing() const override { return false; }
    void pickCaptureWindow() override {}

    // Runs on for the life of the object; a benchmark that wants a share per iteration takes the
    // difference or divides.
    qint64 applied = 0;
};

// A song of `slides` slides (a multiple of four) with two lines of lyrics each.
inline LibraryItemPtr longSongItem(int slides)
{
    QList<SlideGroupPtr> groups;
    // Integer division drops a remainder: 10 slides asked for give 2 groups and 8 slides.
    for (int g = 0; g < slides / 4; ++g) {
        QList<SlidePtr> groupSlides;
        for (int i = 0; i < 4; ++i) {
            // Group and position make the identifier unique within the song: the last slide of 20
            // is s4-3.
            auto slide = std::make_shared<Slide>(QStringLiteral("s%1-%2").arg(g).arg(i), QString(), QString(),
                                                 QString(), true, RVColor::black, std::nullopt, QList<SlideElement>{});
            // The running number gives each slide a text of its own: group 2, position 3 ends in
            // 11. The box spans 96 + 1728 of the 1920 width, which leaves 96 on the right as well.
            slide->addTextElement(QStringLiteral("주의 사랑 온 땅 위에\n영원토록 찬양해 %1").arg(g * 4 + i),
                                  RVRect3D{96, 540, 0, 1728, 400});
            groupSlides.append(slide);
        }
        groups.append(std::make_shared<SlideGroup>(QStringLiteral("g%1").arg(g), QStringLiteral("후렴"), RVColor::clear,
                                                   groupSlides));
    }
    auto song = std::make_shared<Song>(QStringLiteral("u"), QStringLiteral("긴 곡"), std::nullopt, std::nullopt,
                                       QSizeF(1920, 1080), CCLIInfo{}, groups, QList<SongArrangement>{}, std::nullopt);
    auto item = std::make_shared<LibraryItem>(LibraryItemInfo{"long", QUrl(), "긴 곡"});
    // The item's URL is empty, so the song is attached directly instead of being read from a file.
    item->loaded = song;
    return item;
}

} // namespace vesperon::bench

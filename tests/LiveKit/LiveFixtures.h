/*
 * Builds a live controller that can be driven without real screens, song files or wall-clock time,
 * and the means to steer and compare it. LiveRig joins a LiveController to RecordingOutputs, opens
 * an in-memory song from songOfSlides through itemFor, and answers the controller's time requests
 * from its own clock field. runScript then turns a line of words into calls on that controller,
 * and fingerprint writes the resulting state as text, so a test can take one before and one after
 * an operation and compare them. clearSettings is separate from the rig: a test calls it itself.
 */
#pragma once

#include "RecordingOutputs.h"

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/LiveController.h>
#include <LiveKit/LiveParts.h>
#include <LiveKit/Media/MediaOnAir.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

#include <Platform/Settings/Settings.h>
#include <Support/SettingsSandbox.h>

#include <QDateTime>
#include <QSettings>
#include <QStringList>

#include <memory>

namespace vesperon::test {

// A song of `count` one-box slides "s0", "s1", … whose texts are "가사 0", "가사 1", …,
// the first half in one group and the rest in a second group.
inline SongPtr songOfSlides(int count, const QSizeF& size = QSizeF(1920, 1080))
{
    // The first group takes the odd slide: with 5 slides, (5 + 1) / 2 is 3, so s0 to s2 go to "g1"
    // and s3 and s4 to "g2".
    QList<SlidePtr> first;
    QList<SlidePtr> second;
    for (int i = 0; i < count; ++i) {
        auto slide = std::make_shared<Slide>(QStringLiteral("s%1").arg(i), QString(), QString(), QString(), true,
                                             RVColor::black, std::nullopt, QList<SlideElement>{});
        // The box is the same rectangle whatever `size` is given, so a small song size does not
        // shrink it.
        slide->addTextElement(QStringLiteral("가사 %1").arg(i), RVRect3D{100, 100, 0, 1000, 400});
        (i < (count + 1) / 2 ? first : second).append(slide);
    }
    // "g1" is there even for a count of 0, then without slides. "g2" is added only when it has
    // slides, which takes a count of at least 2.
    QList<SlideGroupPtr> groups{
        std::make_shared<SlideGroup>(QStringLiteral("g1"), QStringLiteral("1절"), RVColor::clear, first)};
    if (!second.isEmpty())
        groups.append(
            std::make_shared<SlideGroup>(QStringLiteral("g2"), QStringLiteral("후렴"), RVColor::clear, second));
    // Every song made here has the same uuid "U" and the same title; tests that need to tell two
    // songs apart must change them.
    return std::make_shared<Song>(QStringLiteral("U"), QStringLiteral("곡"), std::nullopt, std::nullopt, size,
                                  CCLIInfo{}, groups, QList<SongArrangement>{}, std::nullopt);
}

// An item for a song that is only in memory. The id and path are the same on each call, so two
// items made here cannot be told apart by either.
inline LibraryItemPtr itemFor(const SongPtr& song)
{
    auto item = std::make_shared<LibraryItem>(LibraryItemInfo{
        QStringLiteral("song"), QUrl::fromLocalFile(QStringLiteral("/songs/곡.vesperon")), QStringLiteral("곡")});
    // The item shares the song instead of copying it: a change made through one is seen through
    // the other. Nothing is written at the item's path here.
    item->loaded = song;
    return item;
}

// A media item for a file that need not exist; its kind comes from the extension.
inline MediaItem mediaItem(const QString& name)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/media/") + name);
    // The path doubles as the first value, so the same name gives the same one each time: "a.mp4"
    // gives "/media/a.mp4".
    return MediaItem{url.toLocalFile(), url, name, MediaCue::kindOf(url), 0, {}};
}

// A fixed moment in UTC, so that results depend neither on the day nor on the machine's time zone.
// Tests move a rig's own copy, LiveRig::clock, not this one.
inline const QDateTime& fixedNow()
{
    static const QDateTime now(QDate(2026, 3, 1), QTime(10, 30, 0), Qt::UTC);
    return now;
}

// A live controller over recording outputs, reading the time from `clock`.
struct LiveRig {
    // A negative slideCount opens nothing and leaves `song` null; 0 still opens a song, one with
    // no slides.
    explicit LiveRig(int slideCount = 5, LiveController::OutputMode mode = LiveController::OutputMode::direct)
    {
        auto recording = std::make_unique<RecordingOutputs>();
        // Taken before the move below, which leaves `recording` empty. The pointer does not own
        // the outputs.
        outputs = recording.get();
        live = std::make_unique<LiveController>(LiveOutputs::of(std::move(recording)));
        // The function keeps this rig's address and reads `clock` at each call, so a test moves
        // time by assigning to `clock`. The rig must therefore stay where it was built; a moved
        // one would leave the controller reading the old object.
        live->setTimeSource([this] { return clock; });
        live->setOutputMode(mode);
        if (slideCount >= 0) {
            song = songOfSlides(slideCount);
            live->openNow(itemFor(song));
        }
        // Forgets what the setup itself sent, so that pushes() counts from the test's first
        // operation.
        outputs->applied.clear();
    }

    // Counts what was applied since `applied` was last cleared; a test may clear it again midway.
    int pushes() const { return int(outputs->applied.size()); }
    // Read from the output state, not from the live index; empty when no slide is in that state.
    QString liveSlideUuid() const { return live->state().slide ? live->state().slide->uuid : QString(); }

    // Declared before `live` so that it is destroyed after it: the controller's time source reads
    // this field.
    QDateTime clock = fixedNow();
    RecordingOutputs* outputs = nullptr;
    std::unique_ptr<LiveController> live;
    SongPtr song;
};

// Runs a space-separated script of controller operations, so that tables can
// name a whole sequence in one cell:
//   navigation  "adv" "back" "take" "blank" "go:N" "jump:N" "select:N" "stage:N" "step:±N"
//   lock        "lock"
//   black/clear "black" "clear" "toggleclear" "clearall" "logo"
//   media       "media:<file>" (stage) "bg:<file>" (stage) "setbg:<file>" "show:<file>" "ended"
//   capture/web "capture" "stagecapture" "stopcapture" "web" "stageweb"
//   clock       "clockon" "clockoff" "counton" "countoff" "count:M" "until" "pause" "resume" "stop"
//               "zero" (count up) "edit" (24-hour)
//   notice      "note:<text>" "dest:<audience|stage|both>" "msg" "hide"
// Returns false, naming it, for an unknown word.
inline bool runScript(LiveRig& rig, const QString& script, QString* unknown = nullptr)
{
    LiveController& live = *rig.live;
    // Words are cut at spaces, and repeated spaces are skipped, so an argument cannot hold a
    // space.
    for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
        const QString op = word.section(u':', 0, 0);
        // Everything after the first colon, so "note:a:b" gives "a:b". For the numeric words a
        // missing or unreadable argument becomes 0 through toInt: "go" acts as "go:0".
        const QString arg = word.section(u':', 1);
        if (op == u"adv")
            live.advance();
        else if (op == u"back")
            live.goBack();
        else if (op == u"take")
            live.take();
        else if (op == u"blank")
            live.stageBlank();
        else if (op == u"go")
            live.goLive(arg.toInt());
        else if (op == u"jump")
            live.jumpToSlide(arg.toInt());
        else if (op == u"select")
            live.selectSlide(arg.toInt());
        else if (op == u"stage")
            live.stageSlide(arg.toInt());
        else if (op == u"step")
            live.stepPreview(arg.toInt());
        else if (op == u"lock")
            live.toggleOutputLock();
        else if (op == u"black")
            live.toggleBlack();
        else if (op == u"clear")
            live.clearText();
        else if (op == u"toggleclear")
            live.toggleClearText();
        else if (op == u"clearall")
            live.clearAll();
        else if (op == u"logo")
            live.setShowsLogo(!live.showsLogo());
        else if (op == u"media")
            live.stageMedia(mediaItem(arg), MediaCue::EndBehavior::holdLastFrame);
        else if (op == u"bg")
            live.stageBackground(mediaItem(arg));
        else if (op == u"setbg")
            live.setBackground(mediaItem(arg));
        else if (op == u"show")
            live.showMedia(mediaItem(arg), MediaCue::EndBehavior::black);
        else if (op == u"ended")
            LiveParts(live).media().handleMediaEndedBlack();
        else if (op == u"capture")
            LiveParts(live).captureAndPage().showCaptureLive();
        else if (op == u"stagecapture")
            LiveParts(live).captureAndPage().stageCapture();
        else if (op == u"stopcapture")
            live.stopCapture();
        else if (op == u"web")
            LiveParts(live).captureAndPage().showWebPageLive();
        else if (op == u"stageweb")
            LiveParts(live).captureAndPage().stageWebPage();
        else if (op == u"clockon")
            live.setShowsClock(true);
        else if (op == u"clockoff")
            live.setShowsClock(false);
        else if (op == u"counton")
            live.setShowsCountdown(true);
        else if (op == u"countoff")
            live.setShowsCountdown(false);
        else if (op == u"count")
            live.startCountdown(arg.toInt());
        else if (op == u"until")
            LiveParts(live).clockAndNotice().startCountdownUntil(rig.clock.addSecs(600),
                                                                 QStringLiteral("예배 시작까지"));
        else if (op == u"pause")
            live.pauseCountdown();
        else if (op == u"resume")
            live.resumeCountdown();
        else if (op == u"stop")
            live.stopCountdown();
        else if (op == u"zero")
            live.setCountdownZeroBehavior(ClockState::ZeroBehavior::countUp);
        else if (op == u"edit")
            live.editClock([](ClockState& clock) { clock.uses24Hour = !clock.uses24Hour; });
        else if (op == u"note") {
            // The whole message is copied, changed and set again, so that its destination and
            // visibility stay as they were.
            MessageState message = live.message();
            message.text = arg;
            live.setMessage(message);
        } else if (op == u"dest") {
            MessageState message = live.message();
            // Any argument other than "stage" or "both" means the audience, a misspelt one
            // included; it is not reported as unknown.
            message.destination = arg == u"stage"  ? MessageState::Destination::stage
                                  : arg == u"both" ? MessageState::Destination::both
                                                   : MessageState::Destination::audience;
            live.setMessage(message);
        } else if (op == u"msg")
            live.showMessage();
        else if (op == u"hide")
            live.hideMessage();
        else {
            // The words before this one have already run and are not undone; those after it are
            // not run. The word is given with its argument.
            if (unknown)
                *unknown = word;
            return false;
        }
    }
    return true;
}

// A macro and not a function, so that a failure is reported at the test's own line and ends the
// test function itself. It needs a variable that can be passed as a LiveRig, and a caller that
// returns void.
#define RUN_SCRIPT(rig, script)                                                                                        \
    do {                                                                                                               \
        QString unknownWord;                                                                                           \
        QVERIFY2(::vesperon::test::runScript(rig, script, &unknownWord), qPrintable(unknownWord));                     \
    } while (false)

// Everything the controller holds on air and staged, in one line, to tell
// whether an operation changed anything at all.
inline QString fingerprint(const LiveController& live)
{
    // No index is written as "-", which keeps it apart from slide 0.
    const auto index = [](std::optional<int> i) { return i ? QString::number(*i) : QStringLiteral("-"); };
    // Only the file name counts: two cues for the same file with different end behaviours look the
    // same here.
    const auto cue = [](const std::optional<MediaCue>& c) { return c ? c->url.fileName() : QStringLiteral("-"); };
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // A running countdown is written as its target time, not the time left, so the text stays the
    // same while the rig's clock moves on.
    const auto clockText = [&](const ClockState& c) {
        return QStringList{flag(c.showsClock),
                           flag(c.uses24Hour),
                           flag(c.showsCountdown),
                           c.countdownTarget ? c.countdownTarget->toString(Qt::ISODateWithMs) : QStringLiteral("-"),
                           c.pausedRemaining ? QString::number(*c.pausedRemaining) : QStringLiteral("-"),
                           c.countdownLabel.value_or(QStringLiteral("-")),
                           QString::number(int(c.zeroBehavior))}
            .join(u',');
    };
    const OutputState& state = live.state();
    // For capture and web the first digit is live and the second staged: "web=01" is a page staged
    // but not on air. The slide in the output state is listed apart from the live index, so a
    // change in either one shows.
    return QStringList{
        "live=" + index(live.liveIndex()),
        "preview=" + index(live.previewIndex()),
        "blank=" + flag(live.stagedBlank()),
        "black=" + flag(live.isBlack()),
        "cleared=" + flag(live.isCleared()),
        "logo=" + flag(live.showsLogo()),
        "bg=" + cue(live.backgroundMedia()),
        "fg=" + cue(live.foregroundMedia()),
        "stagedbg=" + cue(live.stagedBackground()),
        "stagedfg=" + cue(live.stagedMedia()),
        "capture=" + flag(live.captureLive()) + flag(live.stagedCapture()),
        "web=" + flag(live.webPageLive()) + flag(live.stagedWebPage()),
        "clock=" + clockText(live.clock()),
        "stagedclock=" + (live.stagedClock() ? clockText(*live.stagedClock()) : QStringLiteral("-")),
        "message=" + live.message().text + flag(live.message().isVisible) +
            QString::number(int(live.message().destination)),
        "slide=" + (state.slide ? state.slide->uuid : QStringLiteral("-")),
    }
        .join(u' ');
}

// Clean settings for the next test function, in the program's own settings
// sandbox (SettingsSandbox), made at the first call.
inline void clearSettings()
{
    // One sandbox for the whole program, even when several source files include this header, since
    // the function is inline. It lasts until the program ends.
    static SettingsSandbox sandbox;
    sandbox.reset();
}

} // namespace vesperon::test

#pragma once

#include <QUrl>

class QMediaPlayer;

namespace vesperon {

// Sets a local file as a QMediaPlayer's source so that no data of it enters
// the player's pipeline before setSource has returned.
//
// Why: Qt 6.4's GStreamer player flushes its new pipeline from inside
// setSource (a flush left pending by setAudioOutput/setVideoSink, then a seek
// to 0) right after starting it. If a streaming thread of that pipeline is
// already linking the decoder's first pad to an output at that moment, the
// flush holds the output's state lock and waits for the decoder's stream lock,
// while the streaming thread holds that stream lock and waits for the state
// lock: setSource never returns and the main thread freezes. Here the file is
// read by a source element of our own whose first read waits until the gate
// of that source is opened, which happens right after setSource has returned,
// so no pad can appear while setSource is running.
//
// Players only ever read local files: an empty URL clears the player, any
// other URL that is not a local file is refused and clears it too. Every
// pipeline a player makes decodes under LocalDecoding's restriction. Main
// thread (the player's).
namespace PlayerSource {

// Whose picture the player decodes: an output's, or background work's
// (thumbnails, posters), whose streaming threads run below the GUI thread
// (StreamingThreads).
enum class Work { onAir, background };

// Sets url as the player's source and opens its gate once setSource returned;
// a URL that is neither empty nor a local file leaves the player without a source.
void set(QMediaPlayer& player, const QUrl& url, Work work = Work::onAir);

// The URL set with set(): what the player names as its source, back as the file's URL.
QUrl fileUrl(const QUrl& playerSource);

// A gated URL for url whose reads wait until open(). For tests that hold a
// pipeline before its first read; set() is what players use.
QUrl closedGate(const QUrl& url, Work work = Work::onAir);
// Any thread; opening a gate twice, or one that does not exist, does nothing.
void open(const QUrl& gatedUrl);

} // namespace PlayerSource

} // namespace vesperon

#pragma once

#include <QFuture>
#include <QUrl>

#include <optional>

namespace vesperon {

// Reads a media file's playing time through Qt Multimedia. The player lives on
// the calling thread, which must run an event loop; the future finishes there
// with the duration in seconds, or nothing when the file cannot be opened, has
// no positive finite duration, or gives no answer within ten seconds.
namespace MediaDurationProbe {

QFuture<std::optional<double>> probe(const QUrl& url);

} // namespace MediaDurationProbe
} // namespace vesperon

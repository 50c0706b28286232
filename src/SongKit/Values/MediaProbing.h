#pragma once

#include "MediaFacts.h"
#include "MediaProber.h"

#include <QUrl>

#include <memory>

namespace vesperon {

// The one media prober the song layer asks, installed once at start-up (and by
// tests that need another). Without one, every file reads as unreadable and
// slides take their fallbacks.
//
// Any thread. `probe` blocks while the installed prober reads the file; the
// registry's lock is not held meanwhile, so a prober may be replaced while
// another thread is still using the old one.
namespace MediaProbing {

// Replaces the installed prober; nullptr removes it.
void install(std::shared_ptr<const MediaProber> prober);

// The installed prober, or nullptr.
std::shared_ptr<const MediaProber> installed();

// The installed prober's facts of the file; empty facts when none is installed.
MediaFacts probe(const QUrl& url);

} // namespace MediaProbing
} // namespace vesperon

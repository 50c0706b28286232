#pragma once

#include "MediaFacts.h"

#include <QUrl>

namespace vesperon {

// Reads what media files say about themselves, for the song layer, which
// records sizes, formats and durations of media placed on slides but does not
// read media containers itself: the media layer implements this and the
// application installs it (MediaProbing).
//
// Implementations are called from any thread and block while the file is read.
class MediaProber {
public:
    virtual ~MediaProber() = default;

    // The facts of a local file; empty facts for anything unreadable, missing
    // or not a local file.
    virtual MediaFacts probe(const QUrl& url) const = 0;
};

} // namespace vesperon

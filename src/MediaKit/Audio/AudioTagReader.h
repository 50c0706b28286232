#pragma once

#include <QString>

#include <optional>

namespace vesperon {

// Reads the title and artist that an audio file carries in its own tags (ID3,
// Vorbis comments, MP4 atoms, RIFF INFO …) through TagLib; the one place that
// knows TagLib. Texts are trimmed, and an empty one counts as absent.
// Any thread; blocks on the file, so it belongs on a background thread.
namespace AudioTagReader {

struct Tags {
    std::optional<QString> title;
    std::optional<QString> artist;
    bool operator==(const Tags&) const = default;
};

// Nothing when the file cannot be opened or is not a kind TagLib knows.
std::optional<Tags> read(const QString& path);

} // namespace AudioTagReader
} // namespace vesperon

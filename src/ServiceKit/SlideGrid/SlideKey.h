#pragma once

#include <QHashFunctions>
#include <QMetaType>

#include <optional>

namespace vesperon {

// One slide cell of the grid: the song's position in a running order (absent
// when the grid shows the open song alone) and the slide's index in its song,
// counted over all groups from 0.
struct SlideKey {
    std::optional<int> song;
    int slide = 0;

    bool operator==(const SlideKey&) const = default;
};

inline size_t qHash(const SlideKey& key, size_t seed = 0)
{
    seed = qHashMulti(seed, key.song.has_value(), key.song.value_or(0), key.slide);
    return seed;
}

} // namespace vesperon

Q_DECLARE_METATYPE(vesperon::SlideKey)

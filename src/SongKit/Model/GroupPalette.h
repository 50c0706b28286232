#pragma once

#include <SongKit/Values/RVColor.h>

#include <QList>
#include <QString>

#include <cstddef>

namespace vesperon {

// The fourteen named colours offered wherever a group or a group kind is
// coloured. Every colour is opaque and each component is a whole number of
// 255ths. Constant data; any thread.
namespace GroupPalette {

// A colour choice: its Korean name as the user sees it, and the colour.
// Identity (id) is the name; names compare canonically (NFC vs NFD alike).
struct Swatch {
    QString name;
    RVColor color;

    bool operator==(const Swatch& other) const;
    const QString& id() const { return name; }
};

size_t qHash(const Swatch& swatch, size_t seed = 0) noexcept;

namespace detail {
constexpr RVColor opaque(int red, int green, int blue)
{
    return RVColor{red / 255.0, green / 255.0, blue / 255.0, 1.0};
}
} // namespace detail

inline constexpr RVColor blue = detail::opaque(0, 0, 254);
inline constexpr RVColor sky = detail::opaque(56, 182, 255);
inline constexpr RVColor teal = detail::opaque(0, 128, 128);
inline constexpr RVColor green = detail::opaque(34, 255, 6);
inline constexpr RVColor yellow = detail::opaque(255, 212, 0);
inline constexpr RVColor orange = detail::opaque(252, 127, 8);
inline constexpr RVColor red = detail::opaque(251, 0, 6);
inline constexpr RVColor pink = detail::opaque(255, 79, 163);
inline constexpr RVColor violet = detail::opaque(138, 92, 255);
inline constexpr RVColor plum = detail::opaque(106, 0, 108);
inline constexpr RVColor brown = detail::opaque(139, 90, 43);
inline constexpr RVColor grey = detail::opaque(67, 67, 67);
inline constexpr RVColor black = detail::opaque(0, 0, 0);
inline constexpr RVColor white = detail::opaque(255, 255, 255);

// The fourteen swatches in menu order, from "파랑" to "흰색". Built once.
const QList<Swatch>& swatches();

} // namespace GroupPalette
} // namespace vesperon

#include "RVColor.h"

#include <QHashFunctions>

namespace vesperon {

const RVColor RVColor::clear{0, 0, 0, 0};
const RVColor RVColor::black{0, 0, 0, 1};

QColor RVColor::qColor() const
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

RVColor RVColor::fromQColor(const QColor& color)
{
    if (!color.isValid())
        return black;
    // Extended RGB keeps components outside 0…1 as they are. Every other model
    // lies inside the sRGB gamut, and converting it to extended RGB would round
    // the components to half precision (0.2 would come back as 0.19995), so it
    // goes through 16-bit RGB instead.
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

size_t qHash(const RVColor& color, size_t seed) noexcept
{
    // +0 and -0 are equal, so they must hash alike: adding 0.0 turns -0 into +0.
    return qHashMulti(seed, color.red + 0.0, color.green + 0.0, color.blue + 0.0, color.alpha + 0.0);
}

} // namespace vesperon

#include "RVColor.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>

#include <QHashFunctions>

#include <array>
#include <string_view>

namespace vesperon {
namespace {

struct Component {
    std::string_view key;
    double RVColor::*member;
};

// The stored form's keys, in the ascending order the writer wants.
constexpr std::array<Component, 4> kComponents{{
    {"alpha", &RVColor::alpha},
    {"blue", &RVColor::blue},
    {"green", &RVColor::green},
    {"red", &RVColor::red},
}};

} // namespace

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

void RVColor::write(JsonWriter& out) const
{
    out.beginObject();
    for (const Component& component : kComponents) {
        out.key(component.key);
        out.value(this->*component.member);
    }
    out.endObject();
}

RVColor RVColor::read(const JsonReader& in)
{
    RVColor color;
    for (const Component& component : kComponents)
        color.*component.member = in.number(component.key);
    return color;
}

size_t qHash(const RVColor& color, size_t seed) noexcept
{
    // +0 and -0 are equal, so they must hash alike: adding 0.0 turns -0 into +0.
    return qHashMulti(seed, color.red + 0.0, color.green + 0.0, color.blue + 0.0, color.alpha + 0.0);
}

} // namespace vesperon

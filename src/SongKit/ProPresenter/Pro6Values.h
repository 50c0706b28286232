#pragma once

#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Values/RVShadow.h>

#include <QSizeF>
#include <QString>

#include <optional>
#include <string_view>

namespace vesperon {

// The value strings of ProPresenter 6 documents: bool, integer, number,
// colour, rectangle, shadow and size pair. Numbers are read and written in the
// C locale whatever the process locale is. A number that is not finite (nan,
// infinity, or a value too large for a double) never counts as a number here:
// the value it stands in is treated as missing. Stateless; any thread.
namespace Pro6Values {

// "true" or "false", exactly; anything else is none.
std::optional<bool> parseBool(std::string_view text);
// Decimal digits with an optional sign, within the signed 64-bit range.
std::optional<qint64> parseInteger(std::string_view text);
// The whole text as one C-locale floating-point number (no leading white
// space, nothing after it), finite.
std::optional<double> parseNumber(std::string_view text);

// The shortest text that reads back to the same double, with a decimal point
// or an exponent (5 prints as "5.0").
QString decimalText(double value);
// A whole value as a plain integer, any other as decimal text. In colour
// strings a value counts as whole only below 1e9 in magnitude.
enum class WholeBound { none, colour };
QString integerOrDecimal(double value, WholeBound bound = WholeBound::none);
// printf "%f" and "%.0f" in the C locale.
QString fixedSix(double value);
QString fixedNone(double value);

QString colorString(const RVColor& color);
std::optional<RVColor> color(std::string_view text);
std::optional<RVColor> color(const QString& text);

QString rectString(const RVRect3D& rect);
std::optional<RVRect3D> rect(std::string_view text);
std::optional<RVRect3D> rect(const QString& text);

QString shadowString(const RVShadow& shadow);
std::optional<RVShadow> shadow(std::string_view text);
std::optional<RVShadow> shadow(const QString& text);

// "{width, height}", read like the offset of a shadow string.
std::optional<QSizeF> sizePair(std::string_view text);

} // namespace Pro6Values
} // namespace vesperon

#include "Pro6Values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace vesperon::Pro6Values {

namespace {

enum class Reading { number, notANumber, notFinite };

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isLeadingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Plain decimals ("-12", "0.5"), as nearly every value of a document is
// written: at most 30 characters, so that they can neither overflow nor
// underflow; a minus sign, digits, and a point with digits after it.
enum class Plain { read, long_, notPlain };
// Those of at most 15 digits are read here in the same pass that checks the
// form: the digits as an integer are exact in a double, and so is any power of
// ten up to 1e22, so the one division is the correctly rounded value, the same
// that from_chars and strtod give. Longer ones are left to from_chars.
Plain readPlainDecimal(std::string_view text, double& value)
{
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (text.size() > 30)
        return Plain::notPlain;
    const size_t size = text.size();
    const bool negative = text.front() == '-';
    size_t i = negative ? 1 : 0;
    const size_t integerStart = i;
    // Wraps past 19 digits, which is harmless: past 15 the value is not used.
    quint64 digits = 0;
    for (; i < size && isDigit(text[i]); ++i)
        digits = digits * 10 + quint64(text[i] - '0');
    size_t count = i - integerStart;
    if (count == 0)
        return Plain::notPlain;
    size_t fractionDigits = 0;
    if (i < size) {
        if (text[i] != '.')
            return Plain::notPlain;
        const size_t fractionStart = ++i;
        for (; i < size && isDigit(text[i]); ++i)
            digits = digits * 10 + quint64(text[i] - '0');
        fractionDigits = i - fractionStart;
        if (fractionDigits == 0 || i != size)
            return Plain::notPlain;
        count += fractionDigits;
    }
    if (count > 15)
        return Plain::long_;
    const double magnitude = double(digits) / powersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    return Plain::read;
}

// strtod's reading of the whole text in the C locale. Plain decimals are read
// without a library call or by from_chars, which rounds them exactly as strtod
// does, without copying the text or switching locales.
Reading readNumber(std::string_view text, double& value)
{
    if (text.empty() || isLeadingSpace(text.front()))
        return Reading::notANumber;
    switch (readPlainDecimal(text, value)) {
    case Plain::read:
        return Reading::number;
    case Plain::long_: {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size())
            return Reading::number;
        break;
    }
    case Plain::notPlain:
        break;
    }
    char buffer[64];
    std::string longText;
    const char* start = buffer;
    if (text.size() < sizeof buffer) {
        text.copy(buffer, text.size());
        buffer[text.size()] = '\0';
    } else {
        longText.assign(text);
        start = longText.c_str();
    }
    char* end = nullptr;
    value = strtod_l(start, &end, cLocale());
    if (end == start || size_t(end - start) != text.size())
        return Reading::notANumber;
    return std::isfinite(value) ? Reading::number : Reading::notFinite;
}

// Whether c is one of a handful of characters: a plain loop, where the
// library's find_first_of calls memchr for every character it looks at.
bool isOneOf(char c, std::string_view characters)
{
    for (const char each : characters)
        if (c == each)
            return true;
    return false;
}

// Splits at any of the separators, dropping empty pieces.
template <typename Visit> void split(std::string_view text, std::string_view separators, Visit visit)
{
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isOneOf(text[i], separators))
            continue;
        if (i > start)
            visit(text.substr(start, i - start));
        start = i + 1;
    }
}

std::string_view trim(std::string_view text, std::string_view characters)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isOneOf(text[first], characters))
        ++first;
    while (last > first && isOneOf(text[last - 1], characters))
        --last;
    return text.substr(first, last - first);
}

// The numbers among the pieces, pieces that are no number dropped; none when a
// piece reads as a number that is not finite.
template <size_t N>
bool collectNumbers(std::string_view text, std::string_view separators, std::string_view pieceTrim, double (&out)[N])
{
    size_t count = 0;
    bool finite = true;
    split(text, separators, [&](std::string_view piece) {
        if (!pieceTrim.empty())
            piece = trim(piece, pieceTrim);
        double value = 0;
        switch (readNumber(piece, value)) {
        case Reading::number:
            if (count < N)
                out[count] = value;
            ++count;
            break;
        case Reading::notFinite:
            finite = false;
            break;
        case Reading::notANumber:
            break;
        }
    });
    return finite && count == N;
}

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

std::optional<QSizeF> offsetPart(std::string_view text)
{
    double numbers[2];
    if (!collectNumbers(trim(text, "{} "), ",", " \t", numbers))
        return std::nullopt;
    return QSizeF(numbers[0], numbers[1]);
}

QString printed(const char* format, double value)
{
    char buffer[400];
    locale_t previous = uselocale(cLocale());
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    uselocale(previous);
    if (length < 0)
        return {};
    return QString::fromLatin1(buffer, std::min<int>(length, int(sizeof buffer) - 1));
}

} // namespace

std::optional<bool> parseBool(std::string_view text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

std::optional<qint64> parseInteger(std::string_view text)
{
    const bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
    const std::string_view digits = hasSign ? text.substr(1) : text;
    if (digits.empty())
        return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    // from_chars reads a minus sign but no plus sign.
    const std::string_view number = hasSign && text.front() == '+' ? digits : text;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseNumber(std::string_view text)
{
    double value = 0;
    if (readNumber(text, value) != Reading::number)
        return std::nullopt;
    return value;
}

QString decimalText(double value)
{
    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool plain = value == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto [end, error] = plain
                                  ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                  : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (error != std::errc())
        return {};
    std::string text(buffer, end);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString integerOrDecimal(double value, WholeBound bound)
{
    // Outside the 64-bit range a whole value cannot print as an integer.
    constexpr double limit = 9223372036854775808.0;
    const bool whole = std::isfinite(value) && value == std::round(value) && value >= -limit && value < limit &&
                       (bound == WholeBound::none || std::fabs(value) < 1e9);
    if (whole)
        return QString::number(static_cast<qint64>(value));
    return decimalText(value);
}

QString fixedSix(double value)
{
    return printed("%f", value);
}

QString fixedNone(double value)
{
    return printed("%.0f", value);
}

QString colorString(const RVColor& color)
{
    const auto part = [](double v) { return integerOrDecimal(v, WholeBound::colour); };
    return part(color.red) + QLatin1Char(' ') + part(color.green) + QLatin1Char(' ') + part(color.blue) +
           QLatin1Char(' ') + part(color.alpha);
}

std::optional<RVColor> color(std::string_view text)
{
    double numbers[4];
    if (!collectNumbers(text, " ", {}, numbers))
        return std::nullopt;
    return RVColor{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::optional<RVColor> color(const QString& text)
{
    return color(view(text.toUtf8()));
}

QString rectString(const RVRect3D& rect)
{
    return QLatin1Char('{') + integerOrDecimal(rect.x) + QLatin1Char(' ') + integerOrDecimal(rect.y) +
           QLatin1Char(' ') + integerOrDecimal(rect.z) + QLatin1Char(' ') + integerOrDecimal(rect.width) +
           QLatin1Char(' ') + integerOrDecimal(rect.height) + QLatin1Char('}');
}

std::optional<RVRect3D> rect(std::string_view text)
{
    double numbers[5];
    if (!collectNumbers(trim(text, "{} \n\t"), " ,", {}, numbers))
        return std::nullopt;
    return RVRect3D{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
}

std::optional<RVRect3D> rect(const QString& text)
{
    return rect(view(text.toUtf8()));
}

QString shadowString(const RVShadow& shadow)
{
    return fixedSix(shadow.radius) + QLatin1Char('|') + colorString(shadow.color) + QStringLiteral("|{") +
           decimalText(shadow.offset.width()) + QStringLiteral(", ") + decimalText(shadow.offset.height()) +
           QLatin1Char('}');
}

std::optional<RVShadow> shadow(std::string_view text)
{
    const size_t firstBar = text.find('|');
    if (firstBar == std::string_view::npos)
        return std::nullopt;
    const size_t secondBar = text.find('|', firstBar + 1);
    if (secondBar == std::string_view::npos || text.find('|', secondBar + 1) != std::string_view::npos)
        return std::nullopt;
    const std::optional<double> radius = parseNumber(text.substr(0, firstBar));
    const std::optional<RVColor> shadowColor = color(text.substr(firstBar + 1, secondBar - firstBar - 1));
    const std::optional<QSizeF> offset = offsetPart(text.substr(secondBar + 1));
    if (!radius || !shadowColor || !offset)
        return std::nullopt;
    return RVShadow{*radius, *shadowColor, *offset};
}

std::optional<RVShadow> shadow(const QString& text)
{
    return shadow(view(text.toUtf8()));
}

std::optional<QSizeF> sizePair(std::string_view text)
{
    return offsetPart(text);
}

} // namespace vesperon::Pro6Values

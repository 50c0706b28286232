#include "Base64.h"

#include <QString>

#include <array>
#include <cstring>

namespace vesperon::Base64 {

namespace {

// What each byte is to the decoder: a digit's value, or one of these.
constexpr signed char notBase64 = -1, blank = -2, padding = -3, beyondAscii = -4;

constexpr std::array<signed char, 256> base64Classes()
{
    std::array<signed char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 'A' && c <= 'Z')
            classes[c] = static_cast<signed char>(c - 'A');
        else if (c >= 'a' && c <= 'z')
            classes[c] = static_cast<signed char>(c - 'a' + 26);
        else if (c >= '0' && c <= '9')
            classes[c] = static_cast<signed char>(c - '0' + 52);
        else if (c == '+')
            classes[c] = 62;
        else if (c == '/')
            classes[c] = 63;
        else if (c == '=')
            classes[c] = padding;
        else if (c == ' ' || (c >= '\t' && c <= '\r'))
            classes[c] = blank;
        else if (c >= 0x80)
            classes[c] = beyondAscii;
        else
            classes[c] = notBase64;
    }
    return classes;
}
constexpr std::array<signed char, 256> base64Class = base64Classes();

// For the run of whole groups: each digit's value already shifted to its place
// among a group's 24 bits, so that a group is four look-ups ORed together; any
// other byte sets a bit above them, so one test refuses the group.
constexpr quint32 notADigit = 1u << 24;
constexpr std::array<quint32, 256> placedDigits(int place)
{
    std::array<quint32, 256> placed{};
    for (int c = 0; c < 256; ++c) {
        const int value = base64Classes()[size_t(c)];
        placed[size_t(c)] = value >= 0 ? quint32(value) << (18 - 6 * place) : notADigit;
    }
    return placed;
}
constexpr std::array<quint32, 256> firstDigit = placedDigits(0);
constexpr std::array<quint32, 256> secondDigit = placedDigits(1);
constexpr std::array<quint32, 256> thirdDigit = placedDigits(2);
constexpr std::array<quint32, 256> fourthDigit = placedDigits(3);

// One group's three bytes.
inline void putGroup(quint32 group, char* out)
{
    out[0] = char(group >> 16);
    out[1] = char(group >> 8);
    out[2] = char(group);
}

// Decodes whole groups of four digits from `in` until a group holds anything
// else or fewer than four characters are left; returns how many characters it
// took. `out` has room for two bytes more than the groups give.
size_t decodeGroups(const uchar* in, size_t size, char* out)
{
    size_t i = 0;
    // Two groups a step, then what is left one group a step.
    for (; i + 8 <= size; i += 8, out += 6) {
        const quint32 first =
            firstDigit[in[i]] | secondDigit[in[i + 1]] | thirdDigit[in[i + 2]] | fourthDigit[in[i + 3]];
        const quint32 second =
            firstDigit[in[i + 4]] | secondDigit[in[i + 5]] | thirdDigit[in[i + 6]] | fourthDigit[in[i + 7]];
        if ((first | second) >= notADigit)
            break;
        // Both groups' six bytes, big-endian, in one eight-byte write: the two
        // bytes past them are scratch that later bytes or the final size cover.
        const quint64 both = __builtin_bswap64((quint64(first) << 24 | second) << 16);
        std::memcpy(out, &both, sizeof both);
    }
    for (; i + 4 <= size; i += 4, out += 3) {
        const quint32 group =
            firstDigit[in[i]] | secondDigit[in[i + 1]] | thirdDigit[in[i + 2]] | fourthDigit[in[i + 3]];
        if (group >= notADigit)
            break;
        putGroup(group, out);
    }
    return i;
}

// Text with bytes beyond ASCII: only white space may be there, as Unicode
// counts it (a no-break space in pasted text); everything else is refused.
bool decodeBeyondAscii(std::string_view text, QByteArray& into)
{
    QByteArray ascii;
    for (const QChar ch : QString::fromUtf8(text.data(), qsizetype(text.size()))) {
        if (ch.isSpace())
            continue;
        if (ch.unicode() >= 0x80)
            return false;
        ascii.append(char(ch.unicode()));
    }
    return decodeStrict(std::string_view(ascii.constData(), size_t(ascii.size())), into);
}

} // namespace

bool decodeStrict(std::string_view text, QByteArray& into)
{
    // Every four characters give at most three bytes; white space gives none.
    into.resize(qsizetype(text.size() / 4 * 3 + 3));
    char* out = into.data();
    qsizetype written = 0;
    quint32 bits = 0;
    int bitCount = 0;
    size_t characters = 0;
    size_t pads = 0;
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        // Whole groups of four digits, as stored without line breaks, three bytes at a time.
        if (bitCount == 0 && pads == 0) {
            const size_t taken = decodeGroups(reinterpret_cast<const uchar*>(text.data()) + i, size - i, out + written);
            written += qsizetype(taken / 4 * 3);
            characters += taken;
            i += taken;
        }
        if (i == size)
            break;
        const char c = text[i];
        const signed char value = base64Class[uchar(c)];
        if (value >= 0) {
            // Padding only at the very end.
            if (pads != 0)
                return false;
            bits = (bits << 6) | quint32(value);
            bitCount += 6;
            if (bitCount >= 8) {
                bitCount -= 8;
                out[written++] = char(bits >> bitCount);
                bits &= (1u << bitCount) - 1;
            }
            ++characters;
        } else if (value == padding) {
            ++pads;
            ++characters;
        } else if (value == blank) {
            continue;
        } else if (value == beyondAscii) {
            return decodeBeyondAscii(text, into);
        } else {
            return false;
        }
    }
    // Whole groups of four, at most two of them padding.
    if (characters % 4 != 0 || pads > 2)
        return false;
    into.resize(written);
    return true;
}

std::optional<QByteArray> decodeStrict(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    if (!decodeStrict(std::string_view(utf8.constData(), size_t(utf8.size())), bytes))
        return std::nullopt;
    return bytes;
}

} // namespace vesperon::Base64

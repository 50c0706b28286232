#pragma once

#include <QByteArray>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vesperon {

// The RTF control words the reader acts on; every other word is `unknown`.
enum class RTFWord {
    unknown,
    // document
    ansicpg,
    mac,
    pc,
    pca,
    deff,
    uc,
    u,
    // destinations
    fonttbl,
    colortbl,
    expandedcolortbl,
    field,
    fldrslt,
    // tables
    fcharset,
    cpg,
    red,
    green,
    blue,
    c,
    // breaks and characters
    par,
    special,
    // character formatting
    plain,
    f,
    fs,
    b,
    i,
    ul,
    uldb,
    ulth,
    ulnone,
    strike,
    striked,
    cf,
    cb,
    expnd,
    expndtw,
    strokewidth,
    strokec,
    shad,
    shadx,
    shady,
    shadr,
    shadc,
    // paragraph formatting
    pard,
    ql,
    qc,
    qr,
    qj,
    qnatural,
    sl,
    slmult,
    slleading,
    slminimum,
    slmaximum,
    sa,
    sb,
    li,
    fi,
    ri,
    ltrpar,
    rtlpar,
    pardirnatural,
};

// All the reader needs to know of one control word, from one look-up.
struct RTFWordMeaning {
    RTFWord word = RTFWord::unknown;
    char16_t character = 0; // for character words: the character it stands for
    bool skippedDestination = false;
};

// The meaning of RTF control words for the reader. Built once, on first use;
// any thread.
namespace RTFVocabulary {

// The hash of a control word, built one letter at a time while the reader
// scans the letters, so that looking the word up does not read it again.
constexpr uint32_t hashStep(uint32_t hash, char letter)
{
    return hash * 33u + static_cast<unsigned char>(letter);
}
constexpr uint32_t hashOf(QByteArrayView name)
{
    uint32_t hash = 0;
    for (char letter : name)
        hash = hashStep(hash, letter);
    return hash;
}

// Every known word in one open-addressed table, placed by the hash the
// reader builds as it scans a word: a look-up mixes that hash once and mostly
// meets an empty slot (the words Cocoa writes that mean nothing here) or the
// word itself. Open here so that the reader looks words up in line.
struct Slot {
    const char* name = nullptr; // none: an empty slot
    qsizetype size = 0;
    uint32_t hash = 0;
    uint64_t head = 0; // the first eight letters as memory holds them, zeros after a shorter word
    RTFWordMeaning meaning;
};

// For each length up to eight, the bytes of a word of that length within
// eight bytes read from its first.
inline constexpr std::array<uint64_t, 9> headMasks = [] {
    std::array<uint64_t, 9> masks{};
    for (size_t length = 0; length <= 8; ++length) {
        std::array<unsigned char, 8> bytes{};
        for (size_t i = 0; i < length; ++i)
            bytes[i] = 0xFF;
        masks[length] = std::bit_cast<uint64_t>(bytes);
    }
    return masks;
}();
inline constexpr int slotBits = 10; // over six times the words: probes stay short
inline constexpr size_t slotCount = size_t(1) << slotBits;

// The high bits of a multiplicative mix: the letters' hash alone puts short
// words of one first letter into neighbouring slots.
constexpr size_t slotOf(uint32_t hash)
{
    return (hash * 0x9E3779B1u) >> (32 - slotBits);
}

// The table, made on first use; any thread.
const Slot* table();

// The meaning of a word in the table: `hash` is hashOf(name), as the reader
// built it; the bytes up to `end` may be read, past the word's own.
inline RTFWordMeaning find(const Slot* table, QByteArrayView name, uint32_t hash, const char* end)
{
    // A word of up to eight letters with eight bytes to read is compared as
    // one number.
    uint64_t head = 0;
    const bool short8 = name.size() <= 8 && end - name.data() >= 8;
    if (short8) {
        std::memcpy(&head, name.data(), sizeof head);
        head &= headMasks[size_t(name.size())];
    }
    for (size_t index = slotOf(hash);; index = (index + 1) & (slotCount - 1)) {
        const Slot& slot = table[index];
        if (!slot.name)
            return {};
        // The stored hash first: a word that only shares the slot differs
        // there. The letters compared in line: the words are short.
        if (slot.hash != hash || slot.size != name.size())
            continue;
        if (short8) {
            if (slot.head == head)
                return slot.meaning;
            continue;
        }
        qsizetype i = 0;
        while (i < name.size() && slot.name[i] == name.data()[i])
            ++i;
        if (i == name.size())
            return slot.meaning;
    }
}

// Everything below at once.
RTFWordMeaning meaning(QByteArrayView name, uint32_t hash);
RTFWordMeaning meaning(QByteArrayView name);

RTFWord word(QByteArrayView name);
// The character a character word stands for (\tab, \emdash ...); 0 for others.
char16_t specialCharacter(QByteArrayView name);
// Destinations whose groups carry no text: the codec's skipped destinations
// and the groups of pictures, objects, fields' instructions, notes and
// document data.
bool isSkippedDestination(QByteArrayView name);

} // namespace RTFVocabulary

} // namespace vesperon

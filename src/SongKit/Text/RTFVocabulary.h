#pragma once

#include <QByteArray>

#include <cstdint>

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

// Everything below at once, for the reader's inner loop: `hash` is
// hashOf(name), as the reader built it.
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

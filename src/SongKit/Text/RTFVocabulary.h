#pragma once

#include <QByteArray>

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

// Everything below at once, for the reader's inner loop.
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

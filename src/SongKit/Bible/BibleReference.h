#pragma once

#include "BibleBook.h"

#include <QString>

#include <optional>

namespace vesperon {

// A passage: a book, its first chapter and optional first verse, its last
// chapter and optional last verse. A missing first verse means from the start
// of the chapter, a missing last verse to the end of the last chapter. Made by
// the reference grammar (parse) or directly (make). Plain value; any thread.
struct BibleReference {
    BibleBook book;
    qint64 chapter = 1;
    std::optional<qint64> verse;
    qint64 endChapter = 1;
    std::optional<qint64> endVerse;

    bool operator==(const BibleReference&) const = default;

    // endChapter defaults to chapter; endVerse, when not given, is verse if no
    // endChapter was given either, and none otherwise.
    static BibleReference make(const BibleBook& book, qint64 chapter, std::optional<qint64> verse = std::nullopt,
                               std::optional<qint64> endChapter = std::nullopt,
                               std::optional<qint64> endVerse = std::nullopt);

    // Reads what an operator types ("요 3:16-18", "시23", "요한복음 3장 16절",
    // "시편 23편 1절", "창 1-2장"); none when the text is not a passage or
    // names no book, and for a range that ends before it starts. Never fails
    // otherwise. The label of every reference it gives parses back to it.
    static std::optional<BibleReference> parse(const QString& text);

    // The one display form: "요한복음 3:16-18", "시편 23", "창세기 1-2",
    // "요한복음 3:16-4:2".
    QString label() const;

    // The base of a passage's file name: "요한복음 3장 16-18절", "시편 23장".
    QString fileBaseName() const;
};

size_t qHash(const BibleReference& reference, size_t seed = 0) noexcept;

} // namespace vesperon

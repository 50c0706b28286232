#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// One of the 66 books: the code that keys it in the text file, its full Korean
// name (every label the user sees) and its short name. The table is built once,
// on first use, and never changes. Plain value; any thread.
struct BibleBook {
    QString id;
    QString name;
    QString abbreviation;

    bool operator==(const BibleBook&) const = default;

    // The 66 books in canonical order, Genesis first.
    static const QList<BibleBook>& all();
    // Extra short names (such as "요한"), consulted only after names and abbreviations.
    static const QHash<QString, QString>& aliases();

    // The book a typed name means, white space ignored: a full name or an
    // abbreviation, else a short name, else the one book whose name begins with
    // the text; none when nothing or more than one book fits.
    static std::optional<BibleBook> named(const QString& text);
};

size_t qHash(const BibleBook& book, size_t seed = 0) noexcept;

} // namespace vesperon

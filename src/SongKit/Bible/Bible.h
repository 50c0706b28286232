#pragma once

#include "BibleBook.h"
#include "BibleReference.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace vesperon {

// One translation of the Bible in memory, as its resource file gives it: per
// book code the chapters, each the list of its verse entries (number, text) in
// file order. A verse number the translation merges into the entry before it,
// or leaves out, is simply missing. Immutable once made; any thread.
class Bible {
public:
    struct Entry {
        qint64 number = 0;
        QString text;

        bool operator==(const Entry&) const = default;
    };
    using Chapter = QList<Entry>;

    // One verse entry of a passage. An entry that stands for a run of merged
    // verses has lastNumber above number.
    struct Verse {
        BibleBook book;
        qint64 chapter = 0;
        qint64 number = 0;
        qint64 lastNumber = 0;
        QString text;

        bool operator==(const Verse&) const = default;

        // "3:16", or "3:15-16" for a merged run; no book name.
        QString label() const;
    };

    // Files larger than this are refused unread: the whole text is about 5 MB.
    static constexpr qint64 maximumFileBytes = 64 * 1024 * 1024;

    Bible() = default;

    // Reads and decodes a resource file. Throws FileSystemError when the file
    // cannot be read and JsonReader::Failure when it is not of the format
    // (a missing key, a value of the wrong type, a verse number with a
    // fraction, an entry without a number and a text). Blocks; any thread.
    static Bible fromFile(const QString& path);
    // The same for bytes already read. Throws JsonReader::Failure.
    static Bible decode(const QByteArray& bytes);

    const QString& name() const { return m_name; }
    const QString& attribution() const { return m_attribution; }
    const QHash<QString, QList<Chapter>>& chapters() const { return m_chapters; }

    // The chapters stored for the book; 0 when the file lacks it.
    int chapterCount(const BibleBook& book) const;
    // The entries the reference selects, in order; empty when nothing matches.
    QList<Verse> verses(const BibleReference& reference) const;

    // Keys "BOOK.chapter.verse" of the verses the translation leaves out; a
    // merged run never reaches across one of them.
    static const QSet<QString>& omittedVerses();

private:
    QString m_name;
    QString m_attribution;
    QHash<QString, QList<Chapter>> m_chapters;
};

size_t qHash(const Bible::Verse& verse, size_t seed = 0) noexcept;

} // namespace vesperon

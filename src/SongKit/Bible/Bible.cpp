/*
 * Decodes a Bible resource file and selects passages from it. Chapters are stored per book code by
 * position, so chapter 1 is at index 0, and verse entries keep the order of the file. Merged
 * verses are not marked in the data: verses() works out the reach of each entry from the gap to
 * the next number, cut short by the table of omitted verses. That calculation and the end of a
 * passage both count on ascending verse numbers within a chapter.
 */
#include "Bible.h"

#include <Platform/Storage/FileIO.h>
#include <Platform/Json/JsonReader.h>

#include <QStringList>

#include <algorithm>

namespace vesperon {

namespace {

// The omitted verse numbers of each chapter ("MAT.18" → 11), ascending, so a
// gap in the numbering is checked against the few numbers of its own chapter.
const QHash<QString, QList<qint64>>& omittedByChapter()
{
    // Built once, on first use, from omittedVerses(). Splitting at the last dot turns "MAT.18.11"
    // into the chapter key "MAT.18" and the number 11.
    static const QHash<QString, QList<qint64>> table = [] {
        QHash<QString, QList<qint64>> byChapter;
        for (const QString& key : Bible::omittedVerses()) {
            const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
            byChapter[key.left(dot)].append(key.mid(dot + 1).toLongLong());
        }
        // A QSet has no fixed order, and lastNumberOf stops at the first omitted number it finds
        // in a gap, which must be the lowest.
        for (QList<qint64>& numbers : byChapter)
            std::sort(numbers.begin(), numbers.end());
        return byChapter;
    }();
    return table;
}

// The last verse the entry at `index` stands for: up to the verse before the
// next entry, unless an omitted verse lies in between, where the run ends.
qint64 lastNumberOf(const Bible::Chapter& entries, qsizetype index, const QString& chapterKey)
{
    // Entries 15 and 17 with nothing omitted between them make the first stand for 15-16. The last
    // entry of a chapter has no successor to measure against and stands for itself alone, as does
    // an entry followed by an equal, lower or directly following number.
    const qint64 n = entries[index].number;
    if (index + 1 >= entries.size())
        return n;
    const qint64 m = entries[index + 1].number;
    // m > n first, so m - 1 cannot overflow.
    if (!(m > n && m - 1 > n))
        return n;
    const auto& table = omittedByChapter();
    if (const auto omitted = table.constFind(chapterKey); omitted != table.cend()) {
        // In Acts 28, where 29 is omitted, an entry 27 followed by 30 ends at 28. In Matthew 17,
        // 20 followed by 22 ends at 20, because 21 is omitted and not merged.
        for (const qint64 k : *omitted) {
            if (k > n && k < m)
                return k - 1;
        }
    }
    return m - 1;
}

// Builds the position named in an error message, such as "path[2]"; nested calls give "path[2][0]"
// for the number of the third entry.
QString itemPath(const QString& path, qsizetype index)
{
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

const JsonValue::Array& arrayAt(const JsonValue& value, const QString& path)
{
    // fail throws, so array() below is reached only for an array. The reference returned belongs
    // to `value` and must not outlive it.
    if (value.type() != JsonValue::Type::array)
        JsonReader::fail(path, QStringLiteral("형식이 맞지 않습니다 (기대: 배열)"));
    return value.array();
}

Bible::Chapter decodeChapter(const JsonValue& value, const QString& path)
{
    const JsonValue::Array& items = arrayAt(value, path);
    Bible::Chapter chapter;
    chapter.reserve(qsizetype(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const JsonValue& item = items[i];
        // Each entry is an array with the number first and the text second; further items are
        // ignored.
        if (item.type() != JsonValue::Type::array || item.array().size() < 2)
            JsonReader::fail(itemPath(path, qsizetype(i)), QStringLiteral("절 번호와 본문이 아닙니다"));
        const JsonValue::Array& pair = item.array();
        Bible::Entry entry;
        entry.number = JsonReader::integer(pair[0], itemPath(itemPath(path, qsizetype(i)), 0));
        entry.text = JsonReader::string(pair[1], itemPath(itemPath(path, qsizetype(i)), 1));
        chapter.append(std::move(entry));
    }
    return chapter;
}

} // namespace

QString Bible::Verse::label() const
{
    QString out = QString::number(chapter) + QLatin1Char(':') + QString::number(number);
    // An entry that stands for one verse has lastNumber equal to number and gets no range.
    if (lastNumber > number)
        out += QLatin1Char('-') + QString::number(lastNumber);
    return out;
}

Bible Bible::fromFile(const QString& path)
{
    return decode(FileIO::readAll(path, maximumFileBytes));
}

Bible Bible::decode(const QByteArray& bytes)
{
    const JsonValue document = JsonReader::parseObject(bytes);
    const JsonReader top(document, QString());
    Bible bible;
    bible.m_name = top.string("name");
    bible.m_attribution = top.string("attribution");
    const JsonValue::Array& books = top.array("books");
    for (std::size_t b = 0; b < books.size(); ++b) {
        const JsonReader book = top.objectAt("books", b);
        const QString id = book.string("id");
        const JsonValue::Array& chapters = book.array("chapters");
        const QString chaptersPath = book.pathOf("chapters");
        QList<Chapter> decoded;
        decoded.reserve(qsizetype(chapters.size()));
        for (std::size_t c = 0; c < chapters.size(); ++c)
            decoded.append(decodeChapter(chapters[c], itemPath(chaptersPath, qsizetype(c))));
        // insert replaces, so if a book code occurs twice in the file, the later one wins.
        bible.m_chapters.insert(id, std::move(decoded));
    }
    return bible;
}

int Bible::chapterCount(const BibleBook& book) const
{
    const auto found = m_chapters.constFind(book.id);
    return found == m_chapters.cend() ? 0 : int(found->size());
}

QList<Bible::Verse> Bible::verses(const BibleReference& reference) const
{
    QList<Verse> result;
    const auto found = m_chapters.constFind(reference.book.id);
    if (found == m_chapters.cend())
        return result;
    const QList<Chapter>& chapters = *found;
    // A reference that ends beyond the stored chapters is cut to what is there.
    const qint64 last = std::min<qint64>(chapters.size(), reference.endChapter);
    // This also keeps the index c - 1 in range, and answers empty when the range is reversed or
    // the book has no chapters.
    if (reference.chapter < 1 || reference.chapter > last)
        return result;
    for (qint64 c = reference.chapter; c <= last; ++c) {
        const Chapter& entries = chapters[qsizetype(c - 1)];
        const QString chapterKey = reference.book.id + QLatin1Char('.') + QString::number(c);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            const qint64 lastNumber = lastNumberOf(entries, i, chapterKey);
            // Compares the end of the run, not its start, so asking from verse 16 still finds an
            // entry that stands for 15-16. The bound applies to the first chapter only; later
            // chapters start at their first entry.
            if (c == reference.chapter && reference.verse && lastNumber < *reference.verse)
                continue;
            // Compares the start of the run, so a passage ending at 15 includes the whole 15-16
            // entry. Returning is enough because this is the last chapter and later entries have
            // higher numbers.
            if (c == reference.endChapter && reference.endVerse && entry.number > *reference.endVerse)
                return result;
            result.append(Verse{reference.book, c, entry.number, lastNumber, entry.text});
        }
    }
    return result;
}

const QSet<QString>& Bible::omittedVerses()
{
    // The eleven verses the translation leaves out, and two more that the
    // shipped text marks as left out (Matthew 17:21 and 23:14).
    static const QSet<QString> keys = {
        QStringLiteral("MAT.17.21"), QStringLiteral("MAT.18.11"), QStringLiteral("MAT.23.14"),
        QStringLiteral("MRK.9.44"),  QStringLiteral("MRK.9.46"),  QStringLiteral("MRK.11.26"),
        QStringLiteral("MRK.15.28"), QStringLiteral("LUK.17.36"), QStringLiteral("LUK.23.17"),
        QStringLiteral("ACT.8.37"),  QStringLiteral("ACT.15.34"), QStringLiteral("ACT.28.29"),
        QStringLiteral("ROM.16.24"),
    };
    return keys;
}

// Covers the same fields as the defaulted ==, so equal verses hash alike; a field added to Verse
// belongs here too.
size_t qHash(const Bible::Verse& verse, size_t seed) noexcept
{
    return qHashMulti(seed, verse.book, verse.chapter, verse.number, verse.lastNumber, verse.text);
}

} // namespace vesperon

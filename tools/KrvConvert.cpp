// Converts the per-book files of the 1961 Korean Revised Version
// ({"book": "Ruth", "chapters": [{"chapter": 1, "verses": [{"verse": 1,
// "text": "…"}]}]}) into the program's Bible resource: one object with the
// translation's name, its credit line and the 66 books in canonical order,
// each chapter a list of [number, text] pairs. Texts are copied unaltered;
// the entries the source marks "(없음)" are left out, and each must be a
// left-out verse the program knows, or the conversion fails. The output is
// the same bytes for the same input.
#include <SongKit/Bible/Bible.h>

#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTextStream>

#include <cstdio>

using namespace vesperon;

namespace {

// The source's file name of each book, in the order of BibleBook::all().
const char* const sourceNames[] = {
    "Genesis",      "Exodus",      "Leviticus",    "Numbers",        "Deuteronomy",    "Joshua",
    "Judges",       "Ruth",        "1Samuel",      "2Samuel",        "1Kings",         "2Kings",
    "1Chronicles",  "2Chronicles", "Ezra",         "Nehemiah",       "Esther",         "Job",
    "Psalms",       "Proverbs",    "Ecclesiastes", "SongofSolomon",  "Isaiah",         "Jeremiah",
    "Lamentations", "Ezekiel",     "Daniel",       "Hosea",          "Joel",           "Amos",
    "Obadiah",      "Jonah",       "Micah",        "Nahum",          "Habakkuk",       "Zephaniah",
    "Haggai",       "Zechariah",   "Malachi",      "Matthew",        "Mark",           "Luke",
    "John",         "Acts",        "Romans",       "1Corinthians",   "2Corinthians",   "Galatians",
    "Ephesians",    "Philippians", "Colossians",   "1Thessalonians", "2Thessalonians", "1Timothy",
    "2Timothy",     "Titus",       "Philemon",     "Hebrews",        "James",          "1Peter",
    "2Peter",       "1John",       "2John",        "3John",          "Jude",           "Revelation",
};
// Names are paired with books by position, so a dropped or extra entry would shift the file of
// each book after it. This checks the count alone; the order has to be kept by hand.
static_assert(std::size(sourceNames) == 66);

// Derives from Error so that main reports a rule broken by the source through the same handler as
// the other errors of that type.
class ConversionError : public Error {
public:
    explicit ConversionError(QString text) : m_text(std::move(text)) {}
    QString description() const override { return m_text; }

private:
    QString m_text;
};

// Builds the whole result in memory and returns it only once every check has passed; any broken
// rule throws, so a caller never gets a partial Bible.
QByteArray convert(const QDir& books)
{
    const QString omittedText = QStringLiteral("(없음)");
    QSet<QString> omitted;
    JsonWriter out;
    out.reserve(6 * 1024 * 1024);
    out.beginObject();
    out.key("attribution");
    out.value(QStringLiteral("성경전서 개역한글판 (1961) · 번역 대한성서공회"));
    out.key("books");
    out.beginArray();
    // Walking the program's own list, not the folder's listing, fixes the order of the books in
    // the output; other files in the folder are ignored.
    for (qsizetype b = 0; b < BibleBook::all().size(); ++b) {
        const BibleBook& book = BibleBook::all()[b];
        const QString path = books.filePath(QString::fromLatin1(sourceNames[b]) + QStringLiteral(".json"));
        const JsonValue document = JsonReader::parseObject(FileIO::readAll(path));
        const JsonReader source(document, path);
        out.beginObject();
        out.key("chapters");
        out.beginArray();
        const JsonValue::Array& chapters = source.array("chapters");
        for (std::size_t c = 0; c < chapters.size(); ++c) {
            const JsonReader chapter = source.objectAt("chapters", c);
            // The chapter number is not written out; a chapter's place in its array stands for it.
            // The entry at index 0 must therefore say 1, the next 2, since a gap or swap would
            // silently renumber the text.
            if (chapter.integer("chapter") != qint64(c) + 1)
                throw ConversionError(chapter.path() + QStringLiteral(": chapters out of order"));
            out.beginArray();
            // Starts afresh in each chapter; zero makes 1 the lowest verse number accepted.
            qint64 previous = 0;
            const JsonValue::Array& verses = chapter.array("verses");
            for (std::size_t v = 0; v < verses.size(); ++v) {
                const JsonReader verse = chapter.objectAt("verses", v);
                const qint64 number = verse.integer("verse");
                const QString text = verse.string("text");
                // Numbers must rise but may skip: 1, 2, 4 passes, while 1, 2, 2 fails. Each number
                // is stored beside its text, so a gap does no harm.
                if (number <= previous)
                    throw ConversionError(verse.path() + QStringLiteral(": verses out of order"));
                // Set before the left-out check, so that a left-out verse still counts and its
                // number cannot come again.
                previous = number;
                if (text == omittedText) {
                    // The key is book id, chapter and verse: index 2 and verse 5 give the id
                    // followed by ".3.5". The form must match the keys in Bible::omittedVerses().
                    omitted.insert(book.id + QLatin1Char('.') + QString::number(c + 1) + QLatin1Char('.') +
                                   QString::number(number));
                    continue;
                }
                out.beginArray();
                out.value(number);
                out.value(text);
                out.endArray();
            }
            out.endArray();
        }
        out.endArray();
        out.key("id");
        // The id comes from the program's list; the "book" field of the source is not read.
        out.value(book.id);
        out.endObject();
    }
    out.endArray();
    out.key("name");
    out.value(QStringLiteral("개역한글"));
    out.endObject();
    // Equality works both ways: an unknown left-out verse fails, and so does a known one for which
    // the source has text. The message lists what was found in the source, not the difference.
    if (omitted != Bible::omittedVerses()) {
        QStringList keys(omitted.cbegin(), omitted.cend());
        // A QSet has no stable order, so sorting keeps the message the same from run to run.
        keys.sort();
        throw ConversionError(QStringLiteral("left-out verses differ from the known ones: ") +
                              keys.join(QLatin1Char(' ')));
    }
    QByteArray bytes = out.take();
    bytes.append('\n');
    return bytes;
}

} // namespace

// Exits with 0 on success, 1 when an Error is caught and 2 on wrong usage.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The program's own name is the first argument, so two real ones make three.
    if (arguments.size() != 3) {
        std::fputs("usage: vesperon-krv-convert <books folder> <output>\n", stderr);
        return 2;
    }
    try {
        // The argument is evaluated first, so when convert throws, writing never starts and an
        // earlier output file stays as it was.
        FileIO::writeAtomically(arguments[2], convert(QDir(arguments[1])));
    } catch (const Error& error) {
        std::fprintf(stderr, "vesperon-krv-convert: %s\n", error.what());
        return 1;
    }
    return 0;
}

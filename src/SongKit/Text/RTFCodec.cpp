#include "RTFCodec.h"

#include "Base64.h"
#include "RTFReader.h"
#include "RTFWriter.h"
#include <SongKit/Values/SongKitLog.h>

#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <vector>

namespace vesperon::RTFCodec {

namespace {

std::optional<QByteArray> base64Bytes(const QString& text)
{
    return Base64::decodeStrict(text);
}

// The span of the font table: from the backslash of "\fonttbl" up to, not
// including, the brace that closes it (or the end of the text).
std::optional<std::pair<qsizetype, qsizetype>> fontTableSpan(const QString& rtf)
{
    // The first "\fonttbl", compared in place where a backslash stands.
    static constexpr char16_t word[] = u"\\fonttbl";
    constexpr qsizetype wordSize = std::size(word) - 1;
    const char16_t* text = reinterpret_cast<const char16_t*>(rtf.constData());
    qsizetype start = -1;
    for (qsizetype i = 0; i + wordSize <= rtf.size(); ++i) {
        if (text[i] == u'\\' && std::equal(word, word + wordSize, text + i)) {
            start = i;
            break;
        }
    }
    if (start < 0)
        return std::nullopt;
    int depth = 1;
    for (qsizetype i = start; i < rtf.size(); ++i) {
        const QChar c = rtf.at(i);
        if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            if (--depth == 0)
                return std::make_pair(start, i);
        }
    }
    return std::make_pair(start, rtf.size());
}

const QString nameTrimCharacters = QStringLiteral(" {}\n\r\t");

// A font table's prefix longer than this is found again each time.
constexpr qsizetype keptPrefixSize = 16 * 1024;

QString trimName(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && nameTrimCharacters.contains(text.at(begin)))
        ++begin;
    while (end > begin && nameTrimCharacters.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin).toString();
}

// The name of one table piece: after its last backslash, after the first space.
std::optional<QString> pieceName(QStringView piece)
{
    const qsizetype backslash = piece.lastIndexOf(u'\\');
    if (backslash < 0)
        return std::nullopt;
    const QStringView rest = piece.mid(backslash + 1);
    const qsizetype space = rest.indexOf(u' ');
    if (space < 0)
        return std::nullopt;
    QString name = trimName(rest.mid(space + 1));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether a word names a destination of no visible text; compared in place.
bool isSkippedDestination(QStringView word)
{
    // A list, not the set: walking a hash's buckets costs more than the
    // few comparisons, which mostly stop at the length.
    static const std::vector<QString> words(skippedDestinations().cbegin(), skippedDestinations().cend());
    return std::any_of(words.cbegin(), words.cend(), [word](const QString& skipped) { return skipped == word; });
}

// Whether the "{" at `index` opens a group of no visible text; where it does,
// the index of the brace that closes it.
std::optional<qsizetype> skippedGroupEnd(const QString& rtf, qsizetype index)
{
    if (index + 2 >= rtf.size() || rtf.at(index + 1) != u'\\')
        return std::nullopt;
    if (rtf.at(index + 2) != u'*') {
        qsizetype end = index + 2;
        while (end < rtf.size() && isLetter(rtf.at(end)))
            ++end;
        if (!isSkippedDestination(QStringView(rtf).mid(index + 2, end - index - 2)))
            return std::nullopt;
    }
    int depth = 0;
    for (qsizetype i = index; i < rtf.size(); ++i) {
        if (rtf.at(i) == u'{')
            ++depth;
        else if (rtf.at(i) == u'}' && --depth == 0)
            return i;
    }
    return std::nullopt;
}

} // namespace

QString Error::description() const
{
    switch (m_kind) {
    case Kind::notBase64:
        return QStringLiteral("RTFData was not valid base64");
    case Kind::malformedRTF:
        return QStringLiteral("RTFData did not decode as RTF");
    }
    return {};
}

const QSet<QString>& skippedDestinations()
{
    static const QSet<QString> words{
        QStringLiteral("colortbl"),
        QStringLiteral("expandedcolortbl"),
        QStringLiteral("fonttbl"),
        QStringLiteral("stylesheet"),
        QStringLiteral("info"),
        QStringLiteral("pict"),
        QStringLiteral("header"),
        QStringLiteral("footer"),
        QStringLiteral("footnote"),
        QStringLiteral("listtable"),
        QStringLiteral("generator"),
        QStringLiteral("filetbl"),
        QStringLiteral("revtbl"),
        QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),
        QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"),
    };
    return words;
}

AttributedString read(const QByteArray& rtf)
{
    std::optional<AttributedString> text = RTFReader::read(rtf);
    if (!text)
        throw Error(Error::Kind::malformedRTF);
    return *std::move(text);
}

AttributedString readOrEmpty(const QByteArray& rtf)
{
    try {
        return read(rtf);
    } catch (const Error& error) {
        qCDebug(lcSongKit) << "RTF read as empty text:" << error.description();
        return {};
    }
}

QByteArray write(const AttributedString& text)
{
    return RTFWriter::write(text);
}

AttributedString decode(const QString& base64)
{
    const std::optional<QByteArray> bytes = base64Bytes(base64);
    if (!bytes)
        throw Error(Error::Kind::notBase64);
    return read(*bytes);
}

QString encode(const AttributedString& text, const QMap<QString, QString>& renamingFonts)
{
    const QByteArray bytes = write(text);
    if (!renamingFonts.isEmpty()) {
        if (std::optional<QString> renamed = renameFonts(QString::fromLatin1(bytes), renamingFonts)) {
            // Latin-1 without loss: a new name outside it cannot be written back.
            const bool latin1 =
                std::all_of(renamed->cbegin(), renamed->cend(), [](QChar c) { return c.unicode() <= 0xFF; });
            if (latin1)
                return QString::fromLatin1(renamed->toLatin1().toBase64());
        }
    }
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QString> renameFonts(const QString& rtf, const QMap<QString, QString>& renaming)
{
    const auto span = fontTableSpan(rtf);
    if (!span)
        return std::nullopt;
    QString table = rtf.mid(span->first, span->second - span->first);
    for (auto it = renaming.cbegin(); it != renaming.cend(); ++it) {
        const QString old = u' ' + it.key() + u';';
        const qsizetype found = table.indexOf(old);
        if (found >= 0)
            table.replace(found, old.size(), u' ' + it.value() + u';');
    }
    return rtf.left(span->first) + table + rtf.mid(span->second);
}

namespace {

// The entries of a font table's text (its span in the RTF).
QMap<int, QString> tableOf(const QString& text)
{
    QMap<int, QString> table;
    // An entry without a number of its own follows the one before. Counted
    // wider than int: after the largest number there is no next one, and such
    // an entry is left out.
    qint64 next = 0;
    for (const QString& piece : text.split(u';', Qt::SkipEmptyParts)) {
        QString outer;
        int depth = 0;
        for (QChar c : piece) {
            if (c == u'{')
                ++depth;
            else if (c == u'}')
                depth = std::max(0, depth - 1);
            else if (depth == 0)
                outer += c;
        }
        const std::optional<QString> name = pieceName(outer);
        if (!name)
            continue;
        qint64 number = next;
        const qsizetype f = outer.indexOf(QLatin1String("\\f"));
        if (f >= 0) {
            qsizetype end = f + 2;
            while (end < outer.size() && outer.at(end).isDigit() && outer.at(end).unicode() < 0x80)
                ++end;
            bool ok = false;
            const int parsed = outer.mid(f + 2, end - f - 2).toInt(&ok);
            if (ok)
                number = parsed;
        }
        if (number > std::numeric_limits<int>::max())
            continue;
        table.insert(int(number), *name);
        next = number + 1;
    }
    return table;
}

} // namespace

QMap<int, QString> fontTable(const QString& rtf)
{
    const auto span = fontTableSpan(rtf);
    if (!span)
        return {};
    return tableOf(rtf.mid(span->first, span->second - span->first));
}

QSet<QString> declaredFontNamesRtf(const QString& rtf)
{
    QSet<QString> names;
    const auto span = fontTableSpan(rtf);
    if (!span)
        return names;
    const QString text = rtf.mid(span->first, span->second - span->first);
    for (const QString& piece : text.split(u';', Qt::SkipEmptyParts))
        if (std::optional<QString> name = pieceName(piece))
            names.insert(*name);
    return names;
}

std::optional<QString> primaryFontNameRtf(const QString& rtf)
{
    // The slides of one song begin alike up to the end of their font table:
    // where the text begins with the last closed table's prefix, the table
    // stands at the same place with the same entries, found and read once
    // per thread.
    thread_local QString lastPrefix; // up to and including the table's closing brace
    thread_local std::pair<qsizetype, qsizetype> lastSpan;
    thread_local QMap<int, QString> lastTable;
    std::pair<qsizetype, qsizetype> span;
    if (!lastPrefix.isEmpty() && QStringView(rtf).startsWith(lastPrefix)) {
        span = lastSpan;
    } else {
        const auto found = fontTableSpan(rtf);
        if (!found)
            return std::nullopt;
        span = *found;
        lastTable = tableOf(rtf.mid(span.first, span.second - span.first));
        // A table that the text does not close could close otherwise in the
        // next text: its prefix is not kept. Nor is a very long one.
        const bool keep = span.second < rtf.size() && span.second < keptPrefixSize;
        lastPrefix = keep ? rtf.left(span.second + 1) : QString();
        lastSpan = span;
    }
    const QMap<int, QString>& table = lastTable;
    if (table.isEmpty())
        return std::nullopt;

    int font = 0;
    bool fontSet = false;
    QVarLengthArray<std::pair<int, bool>, 16> saved;
    qsizetype i = span.second;
    const qsizetype size = rtf.size();
    while (i < size) {
        const QChar c = rtf.at(i);
        if (c == u'\\') {
            if (i + 1 < size && rtf.at(i + 1) == u'\'')
                break; // a hex-escaped byte: visible text
            if (i + 1 < size && rtf.at(i + 1) == u'u' && !(i + 2 < size && rtf.at(i + 2) == u'c'))
                break; // a Unicode escape
            qsizetype end = i + 1;
            while (end < size && isLetter(rtf.at(end)))
                ++end;
            if (end == i + 1) {
                i += 2; // a control symbol
                continue;
            }
            const QStringView word = QStringView(rtf).mid(i + 1, end - i - 1);
            qsizetype parameterEnd = end;
            while (parameterEnd < size && (rtf.at(parameterEnd).isDigit() || rtf.at(parameterEnd) == u'-'))
                ++parameterEnd;
            if (word == u"f") {
                bool ok = false;
                const int parsed = QStringView(rtf).mid(end, parameterEnd - end).toInt(&ok);
                if (ok) {
                    font = parsed;
                    fontSet = true;
                }
            }
            i = parameterEnd;
            if (i < size && rtf.at(i) == u' ')
                ++i;
            continue;
        }
        if (c == u'{') {
            if (std::optional<qsizetype> end = skippedGroupEnd(rtf, i)) {
                i = *end + 1;
                continue;
            }
            saved.push_back({font, fontSet});
            ++i;
            continue;
        }
        if (c == u'}') {
            if (!saved.isEmpty()) {
                std::tie(font, fontSet) = saved.back();
                saved.pop_back();
            }
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        break;
    }
    if (fontSet && table.contains(font))
        return table.value(font);
    return table.first();
}

std::optional<QString> primaryFontNameBase64(const QString& base64)
{
    const std::optional<QByteArray> bytes = base64Bytes(base64);
    if (!bytes)
        return std::nullopt;
    return primaryFontNameRtf(QString::fromLatin1(*bytes));
}

QSet<QString> declaredFontNamesBase64(const QString& base64)
{
    const std::optional<QByteArray> bytes = base64Bytes(base64);
    if (!bytes)
        return {};
    return declaredFontNamesRtf(QString::fromLatin1(*bytes));
}

QList<StyledRun> styledRuns(const AttributedString& text,
                            const std::optional<std::pair<QString, QString>>& restoringFont)
{
    QList<StyledRun> runs;
    runs.reserve(text.runs().size());
    for (const AttributeRun& run : text.runs()) {
        TextStyle style = run.attributes.textStyle();
        if (restoringFont && style.fontName == restoringFont->first)
            style.fontName = restoringFont->second;
        // A run over the whole text shares its string.
        QString piece = text.string().mid(run.start, run.length);
        if (!runs.isEmpty() && runs.last().style == style)
            runs.last().text += piece;
        else
            runs.append(StyledRun{std::move(piece), std::move(style)});
    }
    return runs;
}

} // namespace vesperon::RTFCodec

#include "SongFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace vesperon::SongFileName {
namespace {

qsizetype utf8Bytes(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

// The longest start of `text` that ends between two user-visible characters
// (a Hangul syllable written as jamo, an accented letter, an emoji with its
// modifiers) and takes at most `budget` UTF-8 bytes.
QString shortened(const QString& text, qsizetype budget)
{
    if (utf8Bytes(text) <= budget)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (utf8Bytes(QStringView(text).left(next)) > budget)
            break;
        kept = next;
    }
    return text.left(kept);
}

} // namespace

QString baseName(const QString& title)
{
    QString base;
    base.reserve(title.size());
    bool leading = true;
    for (const QChar c : title) {
        if (c.category() == QChar::Other_Control)
            continue;
        if (c == u'/' || c == u':' || (leading && c == u'.'))
            base += u'-';
        else
            base += c;
        leading = leading && c == u'.';
    }
    return base.isEmpty() ? QStringLiteral("Untitled") : base;
}

QString fileName(const QString& base, int number, const QString& extension)
{
    QString suffix = number > 1 ? QLatin1Char(' ') + QString::number(number) : QString();
    suffix += QLatin1Char('.') + extension;
    QString kept = shortened(base, maximumNameBytes - utf8Bytes(suffix));
    // A base cut down to nothing would leave a hidden file named by its extension.
    if (kept.isEmpty())
        kept = QStringLiteral("-");
    return kept + suffix;
}

QString freePath(const QString& folder, const QString& title, const QString& extension)
{
    const QString base = baseName(title);
    const QDir dir(folder);
    for (int number = 1;; ++number) {
        const QString candidate = dir.filePath(fileName(base, number, extension));
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
}

} // namespace vesperon::SongFileName

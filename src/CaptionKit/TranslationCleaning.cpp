#include "TranslationCleaning.h"

#include <QStringList>

namespace vesperon {

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case 0x0B:
    case 0x0C:
    case u'\r':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString cleanTranslation(const QString& raw)
{
    QString text = raw.trimmed();
    for (const QString& label : {QStringLiteral("Translation:"), QStringLiteral("번역:"), QStringLiteral("English:")}) {
        if (text.toLower().startsWith(label.toLower()))
            text = trimSpacesAndTabs(text.mid(label.size()));
    }
    if (text.size() > 1 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        if (i > start)
            lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    return lines.join(u' ').trimmed();
}

} // namespace vesperon

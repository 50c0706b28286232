#include "TextUtil.h"

#include <QChar>
#include <QStringView>

namespace vesperon::TextUtil {

bool isWhiteSpace(char32_t c)
{
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
        return true;
    return QChar::category(c) == QChar::Separator_Space;
}

QString trimmed(const QString& text)
{
    // Every white-space character of this set lies in the Basic Multilingual
    // Plane, so walking UTF-16 code units is exact.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isWhiteSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

bool isBlank(const QString& text)
{
    for (QChar c : text)
        if (!isWhiteSpace(c.unicode()))
            return false;
    return true;
}

} // namespace vesperon::TextUtil

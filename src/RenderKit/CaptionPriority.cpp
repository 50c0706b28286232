/*
 * Gives access to the caption priorities through one table: the list of cases, the word for each,
 * the way back from a word, and the label.
 */
#include "CaptionPriority.h"

namespace vesperon::CaptionPriorities {

const QList<CaptionPriority>& allCases()
{
    static const QList<CaptionPriority> cases = table.values();
    return cases;
}

QString toString(CaptionPriority priority)
{
    return table.word(priority);
}

std::optional<CaptionPriority> fromString(const QString& raw)
{
    return table.fromWord(raw);
}

QString label(CaptionPriority priority)
{
    return table.label(priority);
}

} // namespace vesperon::CaptionPriorities

#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// Where text sits vertically in its box. The raw integers are stored in files.
enum class VerticalAlignment { top = 0, middle = 1, bottom = 2 };

namespace VerticalAlignments {
const QList<VerticalAlignment>& allCases();
std::optional<VerticalAlignment> fromRawValue(long long raw);
inline int rawValue(VerticalAlignment a)
{
    return static_cast<int>(a);
}
QString label(VerticalAlignment a);
} // namespace VerticalAlignments

} // namespace vesperon

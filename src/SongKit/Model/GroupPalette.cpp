/*
 * Builds the swatch table and the equality and hash that let swatches serve as keys in Qt's hashed
 * containers; both compose the name first, so they agree on which swatches are the same.
 */
#include "GroupPalette.h"

#include <QHashFunctions>

namespace vesperon::GroupPalette {

bool Swatch::operator==(const Swatch& other) const
{
    // Names typed on different systems may arrive composed or decomposed.
    return color == other.color &&
           name.normalized(QString::NormalizationForm_C) == other.name.normalized(QString::NormalizationForm_C);
}

// Must normalize exactly as operator== does: equal swatches with different hashes would be missed
// in a QHash or QSet.
size_t qHash(const Swatch& swatch, size_t seed) noexcept
{
    return qHashMulti(seed, swatch.name.normalized(QString::NormalizationForm_C), swatch.color);
}

const QList<Swatch>& swatches()
{
    // Filled on the first call; C++ makes that initialization thread-safe.
    static const QList<Swatch> list{
        {QStringLiteral("파랑"), blue},  {QStringLiteral("하늘"), sky},    {QStringLiteral("청록"), teal},
        {QStringLiteral("초록"), green}, {QStringLiteral("노랑"), yellow}, {QStringLiteral("주황"), orange},
        {QStringLiteral("빨강"), red},   {QStringLiteral("분홍"), pink},   {QStringLiteral("보라"), violet},
        {QStringLiteral("자주"), plum},  {QStringLiteral("갈색"), brown},  {QStringLiteral("회색"), grey},
        {QStringLiteral("검정"), black}, {QStringLiteral("흰색"), white},
    };
    return list;
}

} // namespace vesperon::GroupPalette

/*
 * Defines the one shared constant for the standard text shadow.
 */
#include "RVShadow.h"

namespace vesperon {

const RVShadow RVShadow::standard{5, RVColor{0, 0, 0, 1}, QSizeF(2, -2)};

} // namespace vesperon

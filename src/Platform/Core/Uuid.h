#pragma once

#include <QString>

namespace vesperon {

// A fresh random identifier in canonical upper-case form, 8-4-4-4-12 hex digits.
QString newUuidString();

} // namespace vesperon

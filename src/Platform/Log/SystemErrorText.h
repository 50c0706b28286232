#pragma once

#include <QFileDevice>
#include <QString>

namespace vesperon {

// The Korean words for a system error, for every message that tells the user
// why a file operation failed: the operator reads Korean, and the C library's
// and Qt's own texts are English. Any thread.
namespace SystemErrorText {

// For a system error number (errno). The common file errors have their own
// words; any other names its number.
QString korean(int error);

// For a failed QFile operation: the system error number taken right after the
// call when there is one (callers clear errno before the call), else the
// device's error kind.
QString korean(QFileDevice::FileError kind, int error);

} // namespace SystemErrorText
} // namespace vesperon

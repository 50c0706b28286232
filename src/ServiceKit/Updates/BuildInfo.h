#pragma once

#include <QString>

namespace vesperon {

// What the build put into the program: its version (the project's), the
// build number given at configure time (none in a developer build), and the
// update feed and signing key (none: Linux builds are updated by the package
// manager).
namespace BuildInfo {

QString version();
QString buildNumber();
QString updateFeedAddress();
QString updatePublicKey();

} // namespace BuildInfo
} // namespace vesperon

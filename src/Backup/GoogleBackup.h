#pragma once

#include <memory>

namespace vesperon {

class BackupService;

// The program's one backup service on Google Drive: the sign-in kept in the
// desktop's keyring under "church.quorel.presenter", a Drive client per run
// on Google's endpoints. Main thread.
std::unique_ptr<BackupService> makeGoogleBackupService();

} // namespace vesperon

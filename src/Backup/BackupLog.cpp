#include "BackupLog.h"

Q_LOGGING_CATEGORY(lcBackup, "vesperon.backup")

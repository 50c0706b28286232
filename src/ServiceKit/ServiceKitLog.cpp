/*
 * Defines the category object once; files including the header share it.
 */
#include "ServiceKitLog.h"

Q_LOGGING_CATEGORY(lcServiceKit, "vesperon.service")

/*
 * Defines the logging category that MediaKit's warnings are written to.
 */
#include "MediaKitLog.h"

Q_LOGGING_CATEGORY(lcMediaKit, "vesperon.mediakit")

/*
 * Defines the logging category that the live kit's warnings go through.
 */
#include "LiveKitLog.h"

Q_LOGGING_CATEGORY(lcLiveKit, "vesperon.livekit")

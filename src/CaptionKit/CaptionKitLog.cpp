/*
 * Defines the logging category that the caption code's warnings go to.
 */
#include "CaptionKitLog.h"

Q_LOGGING_CATEGORY(lcCaptionKit, "vesperon.captionkit")

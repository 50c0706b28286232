#include "MediaKitLog.h"

Q_LOGGING_CATEGORY(lcMedia, "vesperon.media")

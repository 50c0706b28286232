#include "VesperonLog.h"

Q_LOGGING_CATEGORY(lcVesperon, "vesperon.app")

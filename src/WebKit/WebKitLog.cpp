#include "WebKitLog.h"

Q_LOGGING_CATEGORY(lcWebKit, "vesperon.webkit")

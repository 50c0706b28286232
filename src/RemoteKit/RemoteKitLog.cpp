/*
 * Defines the logging category under which the remote's server writes messages.
 */
#include "RemoteKitLog.h"

Q_LOGGING_CATEGORY(lcRemoteKit, "vesperon.remote")

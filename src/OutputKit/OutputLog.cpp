/*
 * Defines the logging category that the output code writes its messages to.
 */
#include "OutputLog.h"

Q_LOGGING_CATEGORY(lcOutputKit, "vesperon.outputkit")

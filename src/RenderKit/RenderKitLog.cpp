/*
 * Defines the logging category that the missing-font notice is written to.
 */
#include "RenderKitLog.h"

Q_LOGGING_CATEGORY(lcRenderKit, "vesperon.renderkit")

/*
 * Defines lcAutomation, whose messages can be filtered by the name "vesperon.automation".
 */
#include "AutomationLog.h"

Q_LOGGING_CATEGORY(lcAutomation, "vesperon.automation")

#pragma once

#include <QLoggingCategory>

// The automation hook's one logging category.
Q_DECLARE_LOGGING_CATEGORY(lcAutomation)

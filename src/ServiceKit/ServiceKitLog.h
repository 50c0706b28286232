#pragma once

#include <QLoggingCategory>

// The module's one logging category: every fallback it takes on purpose says so here.
Q_DECLARE_LOGGING_CATEGORY(lcServiceKit)

#pragma once

#include <QLoggingCategory>

// The backup module's one logging category.
Q_DECLARE_LOGGING_CATEGORY(lcBackup)

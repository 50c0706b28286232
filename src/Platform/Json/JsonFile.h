#pragma once

#include "JsonValue.h"

#include <QString>

namespace vesperon {

// Reading a store's JSON file. The stores tell "no file yet" from "a file we
// cannot read", because the second must never be overwritten by the first save.
namespace JsonFile {

struct Reading {
    enum class Status { missing, unreadable, read };

    Status status = Status::missing;
    JsonValue document;
    // Why the file could not be read, for the log.
    QString problem;
};

// No store's file comes near this; a larger one is unreadable, not read.
inline constexpr qint64 maximumBytes = 64 * 1024 * 1024;

// Any thread; blocks on the file system.
Reading read(const QString& path);

} // namespace JsonFile
} // namespace vesperon

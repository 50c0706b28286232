#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vesperon {

// The outcome of moving the media folder: what moved, what stayed and why, and
// whether the media root was switched.
struct MigrationResult {
    struct Failure {
        QString name;
        QString reason;
        bool operator==(const Failure&) const = default;
    };

    QStringList moved;
    QList<Failure> failed;
    bool didRun = false;

    bool operator==(const MigrationResult&) const = default;
};

} // namespace vesperon

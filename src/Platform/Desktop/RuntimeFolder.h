#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace vesperon {

// The user's private runtime folder, where the program keeps what must be
// reachable by this user's processes alone: the output host's socket, the
// lock and socket that keep one program per user. Qt's own answer
// (QStandardPaths::RuntimeLocation) is an empty string when its fallback
// under /tmp was made by another user, and a path built on that named a
// folder at the root of the file system; here a folder is given only when it
// is a real folder (not a link), owned by the user and closed to everybody
// else (mode 0700), and otherwise none at all.
//
// In order: $XDG_RUNTIME_DIR; else a folder of the user's own under the
// temporary folder ($TMPDIR or /tmp, named with the user's id); else one
// under the user's cache folder. The last two are made when missing; a
// folder that another user made first, or a link planted there, is refused
// and the next candidate tried. Without any, the operator is told through
// the program's failure notices. Any thread; nothing here waits on more than
// the file system.
namespace RuntimeFolder {

// What stands at a candidate path, looked at without following a link.
enum class Verdict { usable, notAbsolute, missing, unreachable, notAFolder, symbolicLink, otherOwner, notPrivate };

Verdict check(const QString& path, quint32 ownerID);

// Why a candidate was passed over, for the log.
QString describe(Verdict verdict);

struct Candidates {
    // $XDG_RUNTIME_DIR as the environment gives it (empty when unset); only
    // ever used as it is, never made.
    QString runtimeDirectory;
    // Folders of the program's own, made (0700) when missing, in order.
    QStringList madeWhenMissing;
    quint32 ownerID = 0;
};

// The candidates for the user running this process, from its environment.
Candidates ofThisProcess();

// The first usable candidate; none when none can be had. `refused` gets one
// line per candidate passed over.
std::optional<QString> find(const Candidates& candidates, QStringList* refused = nullptr);

// find(ofThisProcess()), saying in the log (once a run) which candidates
// were passed over and, when none was usable, that there is none.
std::optional<QString> path();

// The program's own folder inside the runtime folder (made private when
// missing): `path()/vesperon`. None when there is no runtime folder or the
// folder there is not the user's own.
std::optional<QString> programFolder();

} // namespace RuntimeFolder

} // namespace vesperon

#pragma once

#include <Backup/BackupManifest.h>
#include <Platform/Core/EnumTable.h>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vesperon {

// One local file the backup copies: its path as the folder walk found it and
// its place below the plan's folder on the drive, which is also its key in the
// manifest ("곡/주일/예배.json"; at least two components, no leading or
// trailing "/").
struct BackupFile {
    QString source;
    QString relativePath;
    // Size and modification time as the walk read them, so that the test
    // against the manifest costs no second look at the disk; none when the
    // walk could not read them (a dangling link).
    std::optional<FileStamp> listed;

    bool operator==(const BackupFile&) const = default;
};

// What the cloud backup copies, when it starts by itself and under which
// folder on the drive the copies go. Stored under "backupPlan" as the bytes
// of one JSON object. Plain value; any thread.
struct BackupPlan {
    enum class Part { songs, background, video, image, audio, slideImages, settings };
    enum class Trigger { onQuit, onSongSave };

    QSet<Part> parts{Part::songs, Part::settings};
    QSet<Trigger> triggers{Trigger::onQuit};
    QString folderName = QStringLiteral("Vesperon 백업");

    bool operator==(const BackupPlan&) const = default;
    bool isEmpty() const { return parts.isEmpty(); }

    // The local folder of a part, worked out afresh (it follows a moved media
    // root); none for the settings part, whose folder the caller supplies.
    static std::optional<QString> folder(Part part);
    // The top name of a part's files: "설정" for the settings, else the last
    // component of its folder.
    static QString topName(Part part);

    // Every file of the chosen parts below their folders, sorted by relative
    // path in code-point order of the composed (NFC) text. Hidden entries and
    // everything inside hidden folders are left out, as are symbolic links
    // leading outside their part's folder; a link inside it is listed under
    // its target's path. A part whose folder is missing adds nothing. Blocks on
    // the file system; meant for a worker thread.
    QList<BackupFile> files(const QString& settingsFolder) const;
    // The path of `file` below `folder` with the links of both resolved, or
    // none when the file does not lie strictly inside the folder. Components
    // match under canonical equivalence.
    static std::optional<QString> relativePath(const QString& file, const QString& folder);

    // The stored plan, or the default plan when none is readable.
    static BackupPlan stored();
    // The stored form; none when the bytes hold no readable plan.
    static std::optional<BackupPlan> fromJson(const QByteArray& bytes);
    QByteArray toJson() const;
};

// Code-point order of the NFC forms: the order relative paths are listed in.
bool backupPathLess(const QString& a, const QString& b);

namespace BackupParts {
inline constexpr auto table = makeEnumTable<BackupPlan::Part>({
    {BackupPlan::Part::songs, "songs", "곡"},
    {BackupPlan::Part::background, "background", "배경"},
    {BackupPlan::Part::video, "video", "영상"},
    {BackupPlan::Part::image, "image", "이미지"},
    {BackupPlan::Part::audio, "audio", "음악"},
    {BackupPlan::Part::slideImages, "slideImages", "슬라이드 이미지"},
    {BackupPlan::Part::settings, "settings", "설정·플레이리스트"},
});
QString label(BackupPlan::Part part);
} // namespace BackupParts

namespace BackupTriggers {
inline constexpr auto table = makeEnumTable<BackupPlan::Trigger>({
    {BackupPlan::Trigger::onQuit, "onQuit", "앱을 종료할 때"},
    {BackupPlan::Trigger::onSongSave, "onSongSave", "곡을 저장할 때"},
});
QString label(BackupPlan::Trigger trigger);
QString detail(BackupPlan::Trigger trigger);
} // namespace BackupTriggers

} // namespace vesperon

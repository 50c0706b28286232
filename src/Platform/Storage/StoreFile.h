#pragma once

#include <Platform/Json/JsonValue.h>
#include "StoreFormat.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace vesperon {

class BackgroundWriter;
class JsonWriter;

// The one JSON file of a store: read whole, rewritten whole and atomically in
// compact form. A missing file is the store's empty state. A file that exists
// but cannot be read, parsed or decoded makes the file unreadable: the store
// keeps working in memory and this file is never written over, so what the
// operator had is still there to repair. Failures are logged and reported to
// StoreHealth under the store's name (an unreadable file at load, a failed
// write), so the operator learns that this run's changes will not last; the
// stores go on without their file. A store whose file is an object carries its
// format version (StoreFormat): a file of a newer version is unreadable in the
// same way, and the report says which version it needs; an older one is
// migrated before the store decodes it. One per store, used on its thread.
class StoreFile {
public:
    enum class State { missing, present, unreadable };

    // `storeName`: the store as the operator knows it, for StoreHealth; the
    // file's name when empty.
    explicit StoreFile(QString path, QString storeName = {});
    // A store whose file is a JSON object and carries `format`'s version. A
    // store whose file is a bare array is made without one: an array has no
    // place for the key, and wrapping it would change a format other readers
    // of the file know.
    StoreFile(QString path, QString storeName, StoreFormat format);

    const QString& path() const { return m_path; }
    bool isUnreadable() const { return m_isUnreadable; }
    // Why the last load found the file unreadable (for a file of a newer
    // version, the Korean text that names the version it needs); empty
    // otherwise.
    const QString& lastProblem() const { return m_lastProblem; }
    // Whether that was because a later release wrote the file.
    bool isOfNewerVersion() const { return m_isOfNewerVersion; }

    // Reads the file and hands its document to `decode`, which answers false
    // (or throws JsonReader::Failure) when the content is not the store's; the
    // file then counts as unreadable. `decode` is not called for a missing or an
    // unreadable file. With a format, `decode` gets the document as the current
    // version has it, without the version key, and a newer version makes the
    // file unreadable (lastProblem() says why). Blocks on the file system.
    State load(const std::function<bool(const JsonValue&)>& decode);

    // Writes the document `encode` writes in place of the file. False when the
    // file was unreadable at the last load (nothing is written), the content
    // cannot be stored (a number that is not finite) or the write failed: the
    // old file then stays as it was. Blocks on the file system.
    bool save(const std::function<void(JsonWriter&)>& encode) const;
    // The same for a store whose caller must know why: throws FileSystemError,
    // or JsonWriter::NonFiniteNumber.
    void write(const std::function<void(JsonWriter&)>& encode) const;
    // save() on the writer's thread, in turn with what was asked of the writer
    // before: `encode` runs there too, so it must hold copies of the store's
    // values. Failures are logged and reported as save() reports them; `done`
    // is told whether the file was written, on this thread, while `context`
    // lives. Never blocks.
    void saveInBackground(BackgroundWriter& writer, std::function<void(JsonWriter&)> encode, QObject* context,
                          std::function<void(bool saved)> done) const;

    // For a store that starts over from its built-in content when its file is
    // unreadable: renames that file to asidePath() (the next free one), so
    // that what the operator had is kept, and lets the next save write. False
    // (and the file stays unreadable) when the rename fails. Nothing to do
    // for a file that is not unreadable. Blocks on the file system.
    bool setAside();
    // "stage-layouts.json" → "stage-layouts.unreadable.json", then
    // "stage-layouts.unreadable 2.json" and so on while such a file exists.
    static QString asidePath(const QString& path);

private:
    void reportNotSaved(const QString& reason) const;

    QString m_path;
    QString m_storeName;
    std::optional<StoreFormat> m_format;
    bool m_isUnreadable = false;
    QString m_lastProblem;
    bool m_isOfNewerVersion = false;
};

} // namespace vesperon

#pragma once

#include <Platform/Core/Error.h>
#include <Platform/Json/JsonValue.h>

#include <QString>

#include <functional>
#include <string_view>

namespace vesperon {

class JsonWriter;

// The format version of a store's JSON file, kept as the integer
// "formatVersion" in the file's top-level object, as the song files keep
// theirs. A file without it is version 1: every file written before the stores
// carried a version reads as it always did. A version newer than this program
// knows is refused, so that a file written by a later release is never read
// half-understood and then written over; an older one is brought to the
// current version one step at a time before the store decodes it. The store's
// own decoder never sees the version key, so its member-by-member reading of
// the object is unchanged. Plain value; any thread.
class StoreFormat {
public:
    static constexpr std::string_view versionKey = "formatVersion";

    // One migration step: the document of `fromVersion` (without its version
    // key) as version fromVersion + 1 has it. Throws JsonReader::Failure when
    // the document cannot be brought forward.
    using Step = std::function<JsonValue(const JsonValue& document, qint64 fromVersion)>;

    class NewerVersion : public Error {
    public:
        NewerVersion(QString storeName, qint64 found, qint64 supported);
        qint64 found() const { return m_found; }
        qint64 supported() const { return m_supported; }
        QString description() const override;

    private:
        QString m_storeName;
        qint64 m_found;
        qint64 m_supported;
    };

    // Version 1 with nothing to migrate: every store today.
    StoreFormat() = default;
    // `step` is needed once currentVersion is above 1.
    StoreFormat(qint64 currentVersion, Step step);

    qint64 currentVersion() const { return m_currentVersion; }

    // The document as the current version has it, without the version key; a
    // document that is not an object is handed back as it is, for the store
    // to refuse. Versions below 1 read as 1, like the song files'. Throws
    // NewerVersion (named after `storeName`), or JsonReader::Failure when the
    // version is not an integer.
    JsonValue upToDate(const JsonValue& document, const QString& storeName) const;

    // Makes `writer` put the current version into the top-level object it is
    // about to write, in its ascending place among the store's own keys.
    void mark(JsonWriter& writer) const;

private:
    qint64 m_currentVersion = 1;
    Step m_step;
};

} // namespace vesperon

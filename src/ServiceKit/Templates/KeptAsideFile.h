#pragma once

#include <Platform/Json/JsonValue.h>

#include <QString>

#include <functional>

namespace vesperon {

class JsonWriter;

// The file of a store that falls back to built-in content when its file is
// bad (templates, group kinds): the bad file is kept as it is until the store
// next saves, and then moved aside first, so the operator never loses it and
// the store goes on saving. Unlike StoreFile's own set-aside this reports
// nothing to StoreHealth at load: the store's changes do last. Main thread of
// its store; blocks on the file system.
namespace KeptAsideFile {

enum class State { missing, unreadable, read };

// Reads the file and hands its document to `decode`, which answers false (or
// throws JsonReader::Failure) when the content is not the store's.
State load(const QString& path, const std::function<bool(const JsonValue&)>& decode);

// Moves the file to StoreFile::asidePath (the next free
// "<name>.unreadable.json"). True when nothing is left at `path`; false when the
// move failed, and then nothing may be written over the file.
bool setAside(const QString& path);

// Writes atomically; a failure is logged and reported to StoreHealth under
// `storeName`, and the old file stays. False when nothing was written.
bool save(const QString& path, const QString& storeName, const std::function<void(JsonWriter&)>& encode);

} // namespace KeptAsideFile
} // namespace vesperon

/*
 * Sorts the outcome of reading a store's JSON file into three states and provides the two later
 * steps, moving a bad file away and writing a new one. load() changes nothing on disk, so the
 * caller has to remember an unreadable result and call setAside() before save(), which goes
 * straight to StoreFile.
 */
#include "KeptAsideFile.h"

#include <ServiceKit/ServiceKitLog.h>

#include <Platform/Json/JsonFile.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Storage/StoreFile.h>

#include <QFile>
#include <QFileInfo>

namespace vesperon::KeptAsideFile {

State load(const QString& path, const std::function<bool(const JsonValue&)>& decode)
{
    const JsonFile::Reading reading = JsonFile::read(path);
    switch (reading.status) {
    case JsonFile::Reading::Status::missing:
        return State::missing;
    case JsonFile::Reading::Status::unreadable:
        qCWarning(lcServiceKit) << "store file unreadable, kept until the next save sets it aside:" << path
                                << reading.problem;
        return State::unreadable;
    case JsonFile::Reading::Status::read:
        break;
    }
    // A false answer and a Failure both end as unreadable; other exceptions from `decode` pass
    // through to the caller.
    try {
        if (decode(reading.document))
            return State::read;
        qCWarning(lcServiceKit) << "store file holds no usable list, kept until the next save sets it aside:" << path;
    } catch (const JsonReader::Failure& failure) {
        qCWarning(lcServiceKit) << "store file not decoded, kept until the next save sets it aside:" << path
                                << failure.description();
    }
    return State::unreadable;
}

bool setAside(const QString& path)
{
    // exists() follows links, so a link with a missing target counts as absent; the isSymLink()
    // test still has it moved.
    const QFileInfo info(path);
    // A file that went away meanwhile has nothing left to keep.
    if (!info.exists() && !info.isSymLink())
        return true;
    const QString aside = StoreFile::asidePath(path);
    // QFile::rename does not replace an existing target, so a file set aside earlier is not lost.
    if (!QFile::rename(path, aside)) {
        qCWarning(lcServiceKit) << "unreadable store file could not be set aside, not written over:" << path;
        return false;
    }
    qCInfo(lcServiceKit) << "unreadable store file set aside as" << aside;
    return true;
}

bool save(const QString& path, const QString& storeName, const std::function<void(JsonWriter&)>& encode)
{
    return StoreFile(path, storeName).save(encode);
}

} // namespace vesperon::KeptAsideFile

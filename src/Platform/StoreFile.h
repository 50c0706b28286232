#pragma once

#include <QJsonDocument>
#include <QString>

#include <functional>

namespace vesperon {

// The one JSON file of a store: read whole, rewritten whole and atomically in
// compact form. A missing file is the store's empty state. A file that exists
// but cannot be read, parsed or decoded makes the file unreadable: the store
// keeps working in memory and this file is never written over, so what the
// operator had is still there to repair. Failures are logged, not reported:
// the stores go on without their file. One per store, used on its thread.
class StoreFile {
public:
    enum class State { missing, present, unreadable };

    explicit StoreFile(QString path);

    const QString& path() const { return m_path; }
    bool isUnreadable() const { return m_isUnreadable; }

    // Reads the file and hands its document to `decode`, which answers false
    // when the content is not the store's; the file then counts as unreadable.
    // `decode` is not called for a missing or an unreadable file. Blocks on the
    // file system.
    State load(const std::function<bool(const QJsonDocument&)>& decode);

    // Writes the document in place of the file. False when the file was
    // unreadable at the last load (nothing is written) or the write failed (the
    // old file stays as it was). Blocks on the file system.
    bool save(const QJsonDocument& document) const;
    // The same for a store whose caller must know why: throws FileSystemError.
    void write(const QJsonDocument& document) const;

private:
    QString m_path;
    bool m_isUnreadable = false;
};

} // namespace vesperon

#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vesperon {

// Base of every error the system throws. description() is the text the user
// sees, exactly; what() gives the same text in UTF-8 for logs and test output.
class Error : public std::exception {
public:
    ~Error() override = default;
    virtual QString description() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// A failure of the file system itself (missing file, no permission, full disk),
// carrying the system's own reason.
class FileSystemError : public Error {
public:
    enum class Kind { noSuchFile, readFailed, writeFailed };

    FileSystemError(Kind kind, QString path, QString reason);

    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }
    QString description() const override;

    // The error an operation reports when it is given no file at all.
    static FileSystemError noSuchFile(const QString& path = {});

private:
    Kind m_kind;
    QString m_path;
    QString m_reason;
};

} // namespace vesperon

/*
 * Builds the error texts: what() renders the virtual description() as UTF-8, and FileSystemError
 * composes its own from kind, path and reason.
 */
#include "Error.h"

namespace vesperon {

const char* Error::what() const noexcept
{
    try {
        // m_what owns the bytes, so the returned pointer holds only until the next what() call or
        // the error's end. Building them can throw, which noexcept must not let out.
        m_what = description().toUtf8();
    } catch (...) {
        return "vesperon::Error";
    }
    return m_what.constData();
}

FileSystemError::FileSystemError(Kind kind, QString path, QString reason)
    : m_kind(kind), m_path(std::move(path)), m_reason(std::move(reason))
{
}

QString FileSystemError::description() const
{
    QString text;
    switch (m_kind) {
    case Kind::noSuchFile:
        text = QStringLiteral("파일이 없습니다");
        break;
    case Kind::readFailed:
        text = QStringLiteral("파일을 읽지 못했습니다");
        break;
    case Kind::writeFailed:
        text = QStringLiteral("파일을 저장하지 못했습니다");
        break;
    }
    if (!m_path.isEmpty())
        text += QStringLiteral(" (") + m_path + QStringLiteral(")");
    if (!m_reason.isEmpty())
        text += QStringLiteral(": ") + m_reason;
    return text;
}

FileSystemError FileSystemError::noSuchFile(const QString& path)
{
    return FileSystemError(Kind::noSuchFile, path, {});
}

} // namespace vesperon

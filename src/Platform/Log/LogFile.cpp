/*
 * Appends lines to a file opened on first use and shifts full files through numbered names.
 * append() holds the mutex over the size check, rotation and write; open() and rotate() take no
 * lock and rely on that.
 */
#include "LogFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vesperon {

LogFile::LogFile(QString path, qint64 maxBytes, int keptFiles)
    : m_path(std::move(path)), m_maxBytes(std::max<qint64>(maxBytes, 1)), m_keptFiles(std::max(keptFiles, 0))
{
}

QString LogFile::rotatedPath(int n) const
{
    return m_path + u'.' + QString::number(n);
}

bool LogFile::open()
{
    if (m_file.isOpen())
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_file.setFileName(m_path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

void LogFile::rotate()
{
    m_file.close();
    if (m_keptFiles == 0) {
        QFile::remove(m_path);
        return;
    }
    QFile::remove(rotatedPath(m_keptFiles));
    // Highest number first, because QFile::rename does not overwrite: with 3 kept, .2 becomes .3
    // before .1 becomes .2.
    for (int n = m_keptFiles - 1; n >= 1; --n)
        QFile::rename(rotatedPath(n), rotatedPath(n + 1));
    QFile::rename(m_path, rotatedPath(1));
}

void LogFile::append(const QByteArray& line)
{
    const QMutexLocker lock(&m_mutex);
    if (!open())
        return;
    const qint64 size = m_file.size();
    // The 1 is the line end: with a bound of 100, 60 bytes and a 39-byte line still fit.
    if (size > 0 && size + line.size() + 1 > m_maxBytes) {
        rotate();
        if (!open())
            return;
    }
    // One write per line, so lines of several threads never interleave.
    m_file.write(line + '\n');
}

} // namespace vesperon

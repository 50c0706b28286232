#pragma once

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>

namespace vesperon {

// One log file of bounded size, rotated: when a line would take the file past
// its bound, the file becomes "<name>.1", an older "<name>.1" becomes
// "<name>.2" and so on, the oldest beyond `keptFiles` is removed, and the line
// starts a new file. A line longer than the bound still goes whole into a file
// of its own. Write failures are dropped silently: the log must never stop the
// program. Any thread; each append holds the file's lock while it writes.
class LogFile {
public:
    LogFile(QString path, qint64 maxBytes, int keptFiles);

    // Appends `line` and a line end.
    void append(const QByteArray& line);

    QString path() const { return m_path; }
    // "<path>.<n>", n from 1 (the newest old file).
    QString rotatedPath(int n) const;

private:
    void rotate();
    bool open();

    QMutex m_mutex;
    QString m_path;
    qint64 m_maxBytes;
    int m_keptFiles;
    QFile m_file;
};

} // namespace vesperon

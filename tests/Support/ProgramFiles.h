#pragma once

// What a program's start may not touch, read from outside: every file of its
// data and settings folders (XDG_DATA_HOME and XDG_CONFIG_HOME of a home laid
// out as ChildHome and ProgramHome lay it out), its bytes and its time.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTest>

namespace vesperon::test {

struct FileState {
    QByteArray bytes;
    qint64 modifiedMs = 0;
    bool operator==(const FileState&) const = default;
};
using Files = QMap<QString, FileState>;

inline Files filesOf(const QString& root)
{
    Files files;
    for (const char* folder : {"data", "config"}) {
        QDirIterator it(QDir(root).filePath(QString::fromLatin1(folder)), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            FileState state;
            if (file.open(QIODevice::ReadOnly))
                state.bytes = file.readAll();
            state.modifiedMs = QFileInfo(path).lastModified().toMSecsSinceEpoch();
            files.insert(QDir(root).relativeFilePath(path), state);
        }
    }
    return files;
}

inline QString differences(const Files& before, const Files& after)
{
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            lines << QStringLiteral("removed: ") + it.key();
        else if (after.value(it.key()) != it.value())
            lines << QStringLiteral("changed: ") + it.key();
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            lines << QStringLiteral("made: ") + it.key();
    return lines.join(QLatin1Char('\n'));
}

// The running program's files once its start-up writes (the library's index,
// the settings) are done: the same for two seconds running.
inline Files settledFilesOf(const QString& root, int waitMs)
{
    Files files = filesOf(root);
    int quietTurns = 0;
    const QDeadlineTimer deadline(waitMs);
    while (quietTurns < 4 && !deadline.hasExpired()) {
        QTest::qWait(500);
        const Files now = filesOf(root);
        quietTurns = now == files ? quietTurns + 1 : 0;
        files = now;
    }
    return files;
}

} // namespace vesperon::test

#pragma once

// A home of its own for a process a test starts (the program itself): HOME, the
// XDG data, configuration and cache folders and a private runtime folder, all
// in one temporary folder, so that the child never reads or writes the user's
// settings, songs or sockets, nor those of another test running beside it.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace vesperon::test {

class ChildHome {
public:
    // A path below the home's folder: "data/Vesperon" is the program's support folder.
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // Makes the folders, the runtime folder for its owner alone (as the XDG
    // rules ask); false when one cannot be made.
    bool make() const
    {
        if (!m_dir.isValid())
            return false;
        for (const char* folder : {"home", "data", "config", "cache", "runtime"})
            if (!QDir().mkpath(path(QString::fromLatin1(folder))))
                return false;
        return QFile::setPermissions(path(QStringLiteral("runtime")),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The test's own environment with the home's folders in place of the user's.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        return env;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace vesperon::test

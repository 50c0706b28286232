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
    bool make() const { return m_dir.isValid() && makeFolders(m_dir.path()); }

    // The test's own environment with the home's folders in place of the user's.
    QProcessEnvironment environment() const { return environmentFor(m_dir.path()); }

    // The same for a home kept in a folder the caller owns (one that outlives a run).
    static bool makeFolders(const QString& root)
    {
        const QDir dir(root);
        for (const char* folder : {"home", "data", "config", "cache", "state", "runtime"})
            if (!QDir().mkpath(dir.filePath(QString::fromLatin1(folder))))
                return false;
        return QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static QProcessEnvironment environmentFor(const QString& root)
    {
        const QDir dir(root);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        // The program's log goes into the home, where a failing test reads it.
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        // Without a session bus address libdbus starts a bus through the X
        // display (autolaunch), shared by every program on that display; on a
        // loaded machine a program then hung for minutes in its first call to
        // the bus. A bus that does not exist fails at once, as on a machine
        // without one; a test that brings its own bus keeps it.
        if (!env.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-session-bus")));
        return env;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace vesperon::test

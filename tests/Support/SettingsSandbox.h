#pragma once

#include <Platform/Settings/Settings.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace vesperon::test {

// Clean user defaults for every test function. The program's settings file is
// moved into a folder of the test's own, so that a test run outside CTest's
// private HOME never reads or writes the user's real settings, and reset()
// (called from the test's init()) empties it: changes a former test left to
// the writer thread land first, so that none of them comes back after the
// clearing. The folder and its file go with the sandbox.
//
// Hold one as a member of the test object: it is made before initTestCase(),
// so before the first settings are read. Main thread.
class SettingsSandbox {
public:
    SettingsSandbox()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
    }
    ~SettingsSandbox()
    {
        // A sandbox that outlives the application (a static one) leaves the
        // writer alone; its folder goes all the same.
        if (QCoreApplication::instance())
            reset();
    }
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    static void reset()
    {
        Settings::flush();
        QSettings settings;
        settings.clear();
        settings.sync();
    }

    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

} // namespace vesperon::test

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

namespace vesperon::test {

// Several displays for a test under Qt's offscreen platform: writes the
// platform's screen file and points QT_QPA_PLATFORM at it. Must run before
// the application object is made; the first screen is the primary one.
struct OffscreenScreen {
    QString name;
    QRect frame;
};

inline void useOffscreenScreens(const QList<OffscreenScreen>& screens)
{
    static QTemporaryDir folder;
    QByteArray json = "{\"screens\":[";
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const OffscreenScreen& screen = screens.at(i);
        json += QStringLiteral("%1{\"name\":\"%2\",\"x\":%3,\"y\":%4,\"width\":%5,\"height\":%6,"
                               "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}")
                    .arg(i == 0 ? "" : ",", screen.name)
                    .arg(screen.frame.x())
                    .arg(screen.frame.y())
                    .arg(screen.frame.width())
                    .arg(screen.frame.height())
                    .toUtf8();
    }
    json += "]}";
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(json);
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    // Qt Quick draws in software here (no GPU under the offscreen platform), on
    // the GUI thread: Qt 6.4's threaded software render loop can deadlock when a
    // window is destroyed (the GUI thread joins a render thread that waits for it),
    // which hung a test on a two-core machine.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
}

// The three displays the output tests use: a primary 1920x1080 on the left,
// a 1280x720 in the middle and a 1920x1080 on the right.
inline QList<OffscreenScreen> threeScreens()
{
    return {{QStringLiteral("left"), QRect(0, 0, 1920, 1080)},
            {QStringLiteral("middle"), QRect(1920, 0, 1280, 720)},
            {QStringLiteral("right"), QRect(3200, 0, 1920, 1080)}};
}

} // namespace vesperon::test

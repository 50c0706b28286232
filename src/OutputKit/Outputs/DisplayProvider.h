#pragma once

#include <LiveKit/Outputs/OutputConfiguration.h>

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// One attached display: its stable identifier, its name and its frame on the
// virtual desktop (device-independent pixels). `screen` is the Qt screen
// behind it, none for displays a test makes up.
struct DisplayScreen {
    quint32 id = 0;
    QString name;
    QRect frame;
    QPointer<QScreen> screen;
};

// The displays the output windows may cover, and word of their coming and
// going. The real provider reads Qt's screens; tests hand in their own list.
// Main thread only; onChanged is raised on the main thread.
class DisplayProvider {
public:
    virtual ~DisplayProvider() = default;

    // Every attached display with an identifier, primary first.
    virtual QList<DisplayScreen> screens() const = 0;
    // The display the operator works on (the control window's), none without displays.
    virtual std::optional<quint32> mainDisplay() const = 0;
    // Where the mouse pointer is on the virtual desktop.
    virtual QPoint pointerPosition() const = 0;

    // Raised after a display was attached, detached, moved or resized.
    std::function<void()> onChanged;
};

namespace Displays {

// A display's identifier: the 32-bit FNV-1a hash of its name, manufacturer,
// model and serial number, each followed by a zero byte so that no two
// splits of the same letters meet. It depends on nothing that changes
// between runs or when the display is unplugged and plugged in again, which
// is why the session file may keep it.
quint32 identifier(const QString& name, const QString& manufacturer, const QString& model, const QString& serial);
quint32 identifier(const QScreen& screen);

// The menus' list: (id, name, size) of each display, primary first.
QList<AvailableScreen> available(const QList<DisplayScreen>& screens);
// The first display of the list; none for an empty list.
bool isPrimaryDisplay(const QList<DisplayScreen>& screens, quint32 displayID);
// Among the displays other than the main one, the largest by area; the
// earlier one on a tie; none when there is no other display.
std::optional<quint32> suggestedOutputScreen(const QList<DisplayScreen>& screens, std::optional<quint32> mainDisplay);

} // namespace Displays

} // namespace vesperon

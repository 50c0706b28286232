#include "MainWindowSetup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace vesperon {

std::optional<QSize> MainWindowSetup::grownSize(const QSize& frame)
{
    if (frame.height() >= kMinimumSize.height() && frame.width() >= kMinimumSize.width())
        return std::nullopt;
    return QSize(std::max(frame.width(), kDefaultSize.width()), std::max(frame.height(), kDefaultSize.height()));
}

Qt::WindowFlags MainWindowSetup::wantedFlags(Qt::WindowFlags flags)
{
    return (flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint) &
           ~Qt::WindowCloseButtonHint;
}

void MainWindowSetup::configure(QWidget& window)
{
    // Judged before the minimum applies, which would grow the window on its own.
    const std::optional<QSize> grown = grownSize(window.frameGeometry().size());
    window.setMinimumSize(kMinimumSize);
    const Qt::WindowFlags flags = window.windowFlags();
    const Qt::WindowFlags wanted = wantedFlags(flags);
    if (flags != wanted) {
        // Changing the flags of a shown window hides it; it comes back at once.
        const bool shown = window.isVisible();
        window.setWindowFlags(wanted);
        if (shown)
            window.show();
    }
    if (grown) {
        window.resize(*grown);
        const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        if (screen)
            window.setGeometry(
                QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(), screen->availableGeometry()));
    }
}

} // namespace vesperon

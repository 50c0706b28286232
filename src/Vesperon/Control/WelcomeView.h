#pragma once

#include <Vesperon/Control/WelcomeKeys.h>

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vesperon {

// The first-start guide: three numbered steps to the first song on the
// screen, a way straight to a new song from lyrics and one to the settings.
class WelcomeView : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeView(QWidget* parent = nullptr);

    std::function<void()> onNewSong;
    std::function<void()> onClose;
    std::function<void()> onOpenSettings;

    static constexpr int width = 620;
    // "1. 곡 넣기" and the others, in order.
    static QStringList stepTitles();
};

// Shows the guide over the control window exactly while "hasSeenWelcome" is
// not set, and sets it however the guide is closed. Main thread.
class WelcomeGuide : public QObject {
    Q_OBJECT

public:
    explicit WelcomeGuide(QWidget* window, QObject* parent = nullptr);
    ~WelcomeGuide() override;

    static QString seenKey() { return WelcomeKeys::seen.name(); }
    static bool hasBeenSeen();

    // Presents the guide when it has not been seen and is not up yet.
    void refresh();
    bool isShown() const { return m_sheet != nullptr; }

    // Opens the sheet that makes a song from lyrics, not filled from the clipboard.
    std::function<void()> openNewSong;
    std::function<void()> openSettings;

    static constexpr int newSongDelayMs = 400;

private:
    void dismissed();

    QPointer<QWidget> m_window;
    QPointer<QDialog> m_sheet;
};

} // namespace vesperon

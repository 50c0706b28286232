#pragma once

#include <Vesperon/Widgets/WindowBackdrop.h>

#include <QString>
#include <QStringList>

#include <functional>

class QTabWidget;

namespace vesperon {

class AboutSettingsView;
class BackupService;
class GroupPresetStore;
class LibraryStore;
class LiveController;
class MediaLibrary;
class MediaMove;
class SettingsStore;
class SongImporter;
class ShortcutStore;
class StageLayoutStore;
class UpdateController;

// Stands in a settings tab whose subsystem is not built yet: it names what
// will be there and changes nothing.
class SettingsPlaceholderTab : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPlaceholderTab(const QString& title, QWidget* parent = nullptr);
};

// The settings window: nine tabs in a fixed order at a fixed size, each a
// view of its own handed the stores it works on. The tabs keep no settings
// of their own and have no apply or cancel step: every control writes at
// once to the store or controller that owns the value. Built anew each time
// the window is opened, so every tab starts from its initial state. Main thread.
class SettingsView : public WindowBackdrop {
    Q_OBJECT

public:
    // What the tabs work on; the application owns all of it.
    struct Stores {
        SettingsStore* settings = nullptr;
        LiveController* live = nullptr;
        LibraryStore* library = nullptr;
        SongImporter* importer = nullptr;
        MediaLibrary* media = nullptr;
        MediaMove* mediaMove = nullptr;
        StageLayoutStore* stageLayouts = nullptr;
        ShortcutStore* shortcuts = nullptr;
        // The group kinds; their tab stays a placeholder without them.
        GroupPresetStore* groupPresets = nullptr;
        UpdateController* updates = nullptr;
        // The program's one cloud backup; the backup tab stays a placeholder without it.
        BackupService* backup = nullptr;
        // The File tab's request for a new song from the pasted lyrics.
        std::function<void()> onImportLyrics;
        // The General tab's quit button: the program's own quit control.
        std::function<void()> onQuit;
    };

    // The smallest size; the window is fixed at the size its tabs need in
    // the fonts this system draws, never smaller.
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 470;

    explicit SettingsView(const Stores& stores, QWidget* parent = nullptr);

    QTabWidget& tabs() const { return *m_tabs; }
    AboutSettingsView* about() const { return m_about; }

    // The tab titles in their order, and the symbol each is drawn with.
    static QStringList tabTitles();
    static QStringList tabSymbols();

private:
    QSize fittingSize() const;

    QTabWidget* m_tabs = nullptr;
    AboutSettingsView* m_about = nullptr;
};

} // namespace vesperon

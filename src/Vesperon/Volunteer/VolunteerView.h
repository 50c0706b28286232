#pragma once

#include "VolunteerPINPrompt.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vesperon {

class LibraryStore;
class LiveController;
class OutputPane;
class OutputMonitoring;
class OwnerAuthenticator;
class PlaylistStore;
class VolunteerMode;
class VolunteerSlideGrid;

// The simplified screen a volunteer runs the service from: the open song's
// title and the output state, the selected playlist, big cards of the open
// song's slides, monitors of the picture on air and of the next one, black
// and clear switches and big previous and next buttons. It owns nothing:
// every action is a call on the live controller or on volunteer mode, so the
// output lock decides as for the operator. It has no keys of its own (the
// control window's key filter stays in force), refuses drops, and lays the
// PIN prompt over itself while volunteer mode asks for the number.
// Main thread.
class VolunteerView : public QWidget {
    Q_OBJECT

public:
    struct Stores {
        VolunteerMode* volunteer = nullptr;
        LiveController* live = nullptr;
        PlaylistStore* playlists = nullptr;
        LibraryStore* library = nullptr;
        OutputMonitoring* outputs = nullptr;
        OwnerAuthenticator* owner = nullptr;
    };

    // Every store but the library, the outputs and the owner check is required.
    explicit VolunteerView(const Stores& stores, QWidget* parent = nullptr);
    ~VolunteerView() override;

    VolunteerSlideGrid& slideGrid() const { return *m_grid; }
    QScrollArea& slideScroll() const { return *m_slideScroll; }
    VolunteerPINPrompt* pinPrompt() const { return m_prompt; }
    OutputPane& nextPane() const { return *m_nextPane; }

    // Everything derived from the stores, drawn again.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildPlaylistColumn();
    QWidget* buildSlideArea();
    QWidget* buildMonitorColumn();
    QWidget* buildBottomBar();
    void refreshEntries();
    void refreshSwitches();
    void followLiveSlide();
    void followPrompt();

    Stores m_stores;
    QLabel* m_title = nullptr;
    QLabel* m_badge = nullptr;
    QPushButton* m_exit = nullptr;
    QLabel* m_playlistHeader = nullptr;
    QScrollArea* m_entryScroll = nullptr;
    QWidget* m_entryList = nullptr;
    QVBoxLayout* m_entryRows = nullptr;
    QLabel* m_noEntries = nullptr;
    QWidget* m_slideArea = nullptr;
    QScrollArea* m_slideScroll = nullptr;
    VolunteerSlideGrid* m_grid = nullptr;
    QWidget* m_noSlides = nullptr;
    OutputPane* m_livePane = nullptr;
    OutputPane* m_nextPane = nullptr;
    QLabel* m_end = nullptr;
    QPushButton* m_black = nullptr;
    QPushButton* m_clear = nullptr;
    QPointer<VolunteerPINPrompt> m_prompt;
    std::optional<int> m_followedLiveIndex;
    QString m_entriesShown;
};

} // namespace vesperon

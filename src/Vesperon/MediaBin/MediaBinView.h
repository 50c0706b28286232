#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

#include <memory>

class QAbstractItemView;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace vesperon {

class AudioDetails;
class LiveController;
class MediaBinItemModel;
class MediaBinState;
class MediaLibrary;
class MediaPlaylists;
class ThumbnailCache;
class WindowCapture;

// The media bin in the control window: the source column (store, linked
// folders, media playlists), the toolbar, the items as a grid or the audio
// list, the notices that take their place, the import and summary bands and
// the status line. All decisions are MediaBinState's; this view draws it and
// turns clicks, menus, drags and drops into its calls. GUI thread only.
class MediaBinView : public QWidget {
    Q_OBJECT

public:
    // capture: the window capture the capture card shows and picks for (the
    // outputs' own, in this process or in the output host); none: this
    // process's WindowCapture::shared().
    MediaBinView(MediaLibrary& media, LiveController& live, ThumbnailCache& thumbnails, AudioDetails& audioDetails,
                 MediaPlaylists& playlists, WindowCapture* capture = nullptr, QWidget* parent = nullptr);
    ~MediaBinView() override;

    MediaBinState& state() const { return *m_state; }
    // Reloads the web page the outputs show; the web page tile's reload button.
    std::function<void()> reloadWebPage;
    QAbstractItemView* grid() const;
    QAbstractItemView* audioList() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSourceColumn();
    QWidget* buildToolbar();
    QWidget* buildMainArea();
    void refresh();
    void refreshSources();
    void showMenu(QAbstractItemView* view, const QPoint& at);
    void chooseFilesToImport();
    void openStorageFolder();
    void createPlaylist();
    bool handleDrop(QAbstractItemView* view, QEvent* event);

    std::unique_ptr<MediaBinState> m_state;
    ThumbnailCache& m_thumbnails;
    AudioDetails& m_audioDetails;
    WindowCapture& m_capture;
    MediaBinItemModel* m_model = nullptr;
    QListWidget* m_sources = nullptr;
    QLineEdit* m_search = nullptr;
    QButtonGroup* m_tabs = nullptr;
    QToolButton* m_sortButton = nullptr;
    QProgressBar* m_scanning = nullptr;
    QStackedWidget* m_main = nullptr;
    QListView* m_grid = nullptr;
    QTreeView* m_audio = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_missingFolderPath = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_importBand = nullptr;
    QLabel* m_importText = nullptr;
    QWidget* m_summaryBand = nullptr;
    QLabel* m_summaryText = nullptr;
    QToolButton* m_showSkipped = nullptr;
    QListWidget* m_skippedList = nullptr;
    // The lines m_skippedList holds, so that a refresh keeps it open.
    QStringList m_shownSkipped;
    QWidget* m_statusLine = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_help = nullptr;
    QLabel* m_dropOverlay = nullptr;
};

} // namespace vesperon

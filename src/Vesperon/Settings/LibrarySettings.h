#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace vesperon {

class ElidedLabel;
class LibraryStore;
class MediaLibrary;
class MediaMove;

// The media storage tab: where the media folder lives and whether its disk is
// connected, moving it to another folder (typically an external disk) and
// back, where songs and settings live, and how many songs and media files
// there are. The move itself belongs to MediaMove, which outlives the window;
// this tab starts it, keeps its buttons off while it runs and shows its
// status line. Main thread.
class LibrarySettings : public QWidget {
    Q_OBJECT

public:
    LibrarySettings(LibraryStore& library, MediaLibrary& media, MediaMove& mediaMove, QWidget* parent = nullptr);

    // Asks for the folder to move the media into; none when cancelled. Tests replace it.
    std::function<std::optional<QUrl>()> chooseFolder;
    // Shows a folder in the file manager. Tests replace it.
    std::function<void(const QUrl&)> openFolder;

    // The chosen folder's "Vesperon 미디어".
    static QUrl moveTarget(const QUrl& chosenFolder);
    static QString chooserMessage() { return QStringLiteral("미디어를 저장할 폴더를 선택하세요 (외장 디스크 권장)"); }
    // "12곡 · 내용 없음 3개"; the empty count reads "…" until it is known.
    static QString songCountText(int songs, std::optional<int> empty);

    void changeLocation();
    void moveToInternal();
    void openDataRoot();
    void rescan();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startMove(const QUrl& target);
    void showLocation();
    void showStatus();
    void showCounts();

    LibraryStore& m_library;
    MediaLibrary& m_media;
    MediaMove& m_mediaMove;
    std::optional<QString> m_refusal;
    ElidedLabel* m_mediaRoot = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_internal = nullptr;
    QWidget* m_missing = nullptr;
    QLabel* m_status = nullptr;
    ElidedLabel* m_dataRoot = nullptr;
    QLabel* m_songs = nullptr;
    QList<QLabel*> m_shelves;
};

} // namespace vesperon

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace vesperon {

// The list with `id`'s first occurrence taken out and put in at `index`
// (clamped to the list); unchanged when the list lacks the id.
QStringList movingID(const QString& id, int index, const QStringList& list);

// One reorder drag of the media bin, from the pick-up of a cell or row until
// its drop or its abandonment, with the live preview of the new order that
// the grid and the list draw meanwhile.
//
// The release of the button is learnt two ways, because a drag in progress
// cannot poll the button on every desktop: the view reports the end of its
// QDrag (noteReleased), and while a drag runs a 50 ms timer asks
// `isButtonDown`. After the release the drag stays active for the 0.6 s
// grace, so a drop that follows is still honoured; then it resets. No timer
// runs outside a drag. GUI thread only.
class MediaBinDrag : public QObject {
    Q_OBJECT

public:
    using ButtonProbe = std::function<bool()>;
    // A monotonic clock in milliseconds.
    using Clock = std::function<qint64()>;

    static constexpr int kPollIntervalMs = 50;
    static constexpr int kReleaseGraceMs = 600;

    // Defaults: the primary mouse button as the application sees it, and a
    // monotonic clock.
    explicit MediaBinDrag(ButtonProbe isButtonDown = {}, Clock now = {}, QObject* parent = nullptr);

    const std::optional<QStringList>& preview() const { return m_preview; }
    const std::optional<QString>& carriedID() const { return m_carriedID; }
    const std::optional<QString>& draggingID() const { return m_draggingID; }
    const QStringList& original() const { return m_original; }
    std::optional<qint64> releasedAt() const { return m_releasedAt; }
    bool isWatching() const { return m_watcher.isActive(); }

    // A drag start: reset, then carry `id` and watch the button.
    void begin(const QString& id);
    void reset();
    void startWatcher();
    bool isActive() const;
    void hover(const QString& target, const QStringList& order);
    // The order to commit, if the drag changed it; ends the drag.
    std::optional<QStringList> finish();
    void poll();
    // The platform drag ended (its QDrag::exec returned): the button is up.
    void noteReleased();

signals:
    void previewChanged();
    void carriedIDChanged();
    // The grace passed without a drop; the items go back to their order.
    void abandoned();

private:
    void setPreview(const std::optional<QStringList>& preview);
    void setCarriedID(const std::optional<QString>& id);

    ButtonProbe m_isButtonDown;
    Clock m_now;
    std::optional<QStringList> m_preview;
    std::optional<QString> m_carriedID;
    std::optional<QString> m_draggingID;
    QStringList m_original;
    std::optional<qint64> m_releasedAt;
    QTimer m_watcher;
};

// What a drop target proposes for the drag over it.
enum class DropProposal { copy, move, forbidden };

// The drop target of one grid cell or audio row: while a reorder drag is
// active, hovering moves the carried item to this one's place and a drop
// commits; otherwise the drop is a file import. Accepts file URLs only.
struct MediaCellDropDelegate {
    QString target;
    MediaBinDrag* drag = nullptr;
    QStringList order;
    std::function<void(bool)> setTargeted;
    std::function<void(const QStringList& ids)> commit;
    std::function<void()> importDrop;

    bool validateDrop(bool carriesFileURLs) const { return carriesFileURLs; }
    // True when the hover moved the preview (to be animated).
    bool dropEntered() const;
    DropProposal dropUpdated() const;
    void dropExited() const;
    bool performDrop() const;
};

// The drop target of a larger area: the scrolling area of the grid or list
// (with `commit`), or the content column as a whole (without: it takes only
// drags from outside the bin).
struct MediaBinDropDelegate {
    MediaBinDrag* drag = nullptr;
    std::function<void(const QStringList& ids)> commit;
    std::function<void(bool)> setTargeted;
    std::function<void()> importDrop;

    bool validateDrop(bool carriesFileURLs) const;
    void dropEntered() const;
    DropProposal dropUpdated() const;
    void dropExited() const;
    bool performDrop() const;
};

} // namespace vesperon

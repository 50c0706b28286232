#pragma once

#include "StageLayoutStore.h"

#include <QObject>

#include <functional>
#include <optional>

namespace vesperon {

// Keeps the stage layouts the live controller uses in step with the choices
// of the layout store while the stage settings are on screen: both are handed
// over when it starts, the main layout when its choice changes or the list
// changes (so that removing the main layout hands over the store's new
// choice), the picture layout when its choice or the list changes. Every
// hand-over re-reads the store. Main thread.
class StageLayoutHandoff : public QObject {
    Q_OBJECT

public:
    explicit StageLayoutHandoff(StageLayoutStore& store, QObject* parent = nullptr);

    // Where the layouts go: the live controller's stage layout and picture layout.
    std::function<void(const StageLayout&)> handStageLayout;
    std::function<void(const std::optional<StageLayout>&)> handStagePictureLayout;

    // Hands both over and follows the store until stop().
    void start();
    void stop();
    bool isFollowing() const { return m_following; }

private:
    void selectionChanged();
    void layoutsChanged();
    void handMain();
    void handPicture();

    StageLayoutStore& m_store;
    bool m_following = false;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_pictureSelectedID;
    std::optional<StageLayout> m_handedMain;
};

} // namespace vesperon

#pragma once

#include <ServiceKit/Stage/StageLayoutHandoff.h>

#include <QWidget>

class QComboBox;

namespace vesperon {

class LiveController;
class StageLayoutStore;

// The stage settings tab: which display carries the stage monitor (any but
// the audience display), which layout it uses while a picture is on air, and
// the layout editor. While it is on screen the live controller's stage
// layouts follow the store's choices. Keeps nothing of its own; the display
// list is read anew whenever it may have changed. Main thread.
class StageSettings : public QWidget {
    Q_OBJECT

public:
    StageSettings(LiveController& live, StageLayoutStore& stageLayouts, QWidget* parent = nullptr);

    StageLayoutHandoff& handoff() { return m_handoff; }

    // "Main — 1920×1080".
    static QString displayEntryText(const QString& name, const QSizeF& size);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showDisplays();
    void showLayouts();

    LiveController& m_live;
    StageLayoutStore& m_stageLayouts;
    StageLayoutHandoff m_handoff;
    QComboBox* m_displayPicker = nullptr;
    QComboBox* m_picturePicker = nullptr;
};

} // namespace vesperon

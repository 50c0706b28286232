/*
 * Lets the user pick the stage display and the layout for pictures, with the layout editor below.
 * A display choice goes straight to the live controller, a layout choice to the layout store. Both
 * pickers are rebuilt from their owners' state on signals, so they hold no choice of their own.
 * While the tab is visible the handoff runs, passing layouts on to the live controller through two
 * callbacks.
 */
#include "StageSettings.h"

#include "OutputSettings.h"
#include "SettingsForm.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Stage/StageLayoutStore.h>
#include <Vesperon/Stage/StageLayoutEditor.h>

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vesperon {

StageSettings::StageSettings(LiveController& live, StageLayoutStore& stageLayouts, QWidget* parent)
    : QWidget(parent), m_live(live), m_stageLayouts(stageLayouts), m_handoff(stageLayouts)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);

    auto* form = new QWidget;
    // The upper part keeps this height; the editor has the only stretch and takes the rest.
    form->setFixedHeight(200);
    auto* formColumn = new QVBoxLayout(form);
    QGroupBox* monitor = SettingsForm::section(QStringLiteral("스테이지 모니터"));
    auto* pickers = new QFormLayout;
    m_displayPicker = new QComboBox;
    m_displayPicker->setObjectName(QStringLiteral("stageDisplay"));
    pickers->addRow(QStringLiteral("디스플레이"), m_displayPicker);
    m_picturePicker = new QComboBox;
    m_picturePicker->setObjectName(QStringLiteral("pictureLayout"));
    pickers->addRow(QStringLiteral("이미지·영상일 때"), m_picturePicker);
    SettingsForm::column(monitor)->addLayout(pickers);
    monitor->layout()->addWidget(SettingsForm::caption(
        QStringLiteral("무대에서 보는 화면입니다. 배경 영상은 나가지 않고, 블랙이나 자막 지우기를 눌러도 가사가 "
                       "남습니다. 그림만 있는 슬라이드나 단독 이미지·영상을 송출하는 동안에는 '이미지·영상일 때' "
                       "레이아웃으로 바뀝니다.")));
    formColumn->addWidget(monitor);
    column->addWidget(form);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);
    auto* editor = new StageLayoutEditor(m_stageLayouts, m_live);
    editor->setObjectName(QStringLiteral("stageLayoutEditor"));
    column->addWidget(editor, 1);

    // Set before the first start(), which happens when the tab is shown. Both callbacks capture
    // this view, whose member the handoff is.
    m_handoff.handStageLayout = [this](const StageLayout& layout) { m_live.setStageLayout(layout); };
    m_handoff.handStagePictureLayout = [this](const std::optional<StageLayout>& layout) {
        m_live.setStagePictureLayout(layout);
    };

    // activated is emitted for a user's choice only. The rebuilding in showDisplays() changes the
    // index from code and so cannot start or stop the stage output; the same holds for the layout
    // picker and the store.
    connect(m_displayPicker, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_displayPicker->itemData(index);
        // The first entry carries a null value and means no stage output; the others carry a
        // screen id.
        if (value.isNull())
            m_live.stopStageOutput();
        else
            m_live.startStageOutput(value.toUInt());
    });
    connect(m_picturePicker, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_picturePicker->itemData(index);
        // The null value of the first entry becomes an empty optional, which stands for using the
        // same layout as for subtitles.
        m_stageLayouts.setPictureSelectedID(value.isNull() ? std::nullopt : std::optional<QUuid>(value.toUuid()));
    });
    connect(&m_live, &LiveController::rolesChanged, this, &StageSettings::showDisplays);
    // The screen signals belong to QGuiApplication, while instance() returns the base type.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &StageSettings::showDisplays);
        connect(app, &QGuiApplication::screenRemoved, this, &StageSettings::showDisplays);
    }
    connect(&m_stageLayouts, &StageLayoutStore::layoutsChanged, this, &StageSettings::showLayouts);
    connect(&m_stageLayouts, &StageLayoutStore::selectionChanged, this, &StageSettings::showLayouts);
    showDisplays();
    showLayouts();
}

QString StageSettings::displayEntryText(const QString& name, const QSizeF& size)
{
    // For example "Projector — 1920×1080".
    return name + QStringLiteral(" — ") + OutputSettings::sizeText(size);
}

void StageSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Reads the displays again, so that the list is current each time the tab appears.
    showDisplays();
    m_handoff.start();
}

void StageSettings::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Pairs with the start() in showEvent(), so the handoff does not go on behind a hidden tab.
    m_handoff.stop();
}

void StageSettings::showDisplays()
{
    m_displayPicker->clear();
    m_displayPicker->addItem(QStringLiteral("사용 안 함"), QVariant());
    const std::optional<quint32> audience = m_live.activeScreenID();
    for (const AvailableScreen& screen : m_live.availableScreens()) {
        // The display that carries the audience output is not offered for the stage.
        if (audience && screen.id == *audience)
            continue;
        m_displayPicker->addItem(displayEntryText(screen.name, screen.size), screen.id);
    }
    const std::optional<quint32> stage = m_live.stageScreenID();
    // With screens 1, 2 and 3 and the audience on 1, the entries are off, 2 and 3, and a stage on
    // 3 gives index 2. A stage screen that is not listed gives -1, which the next line turns into
    // 0, the off entry.
    const int index = stage ? m_displayPicker->findData(*stage) : 0;
    m_displayPicker->setCurrentIndex(std::max(index, 0));
}

void StageSettings::showLayouts()
{
    // The list is rebuilt from scratch, so renamed, added and removed layouts need no handling of
    // their own.
    m_picturePicker->clear();
    m_picturePicker->addItem(QStringLiteral("자막과 같은 레이아웃"), QVariant());
    for (const StageLayout& layout : m_stageLayouts.layouts())
        m_picturePicker->addItem(layout.name, layout.id);
    const std::optional<QUuid>& chosen = m_stageLayouts.pictureSelectedID();
    const int index = chosen ? m_picturePicker->findData(*chosen) : 0;
    // A chosen layout that is no longer in the list shows as the first entry; the id in the store
    // is left as it is.
    m_picturePicker->setCurrentIndex(std::max(index, 0));
}

} // namespace vesperon

#include "moc_StageSettings.cpp"

/*
 * Lets the operator set the audio device, output mode and transition time, and lists the connected
 * screens. User input goes to the live controller, the device also to the settings store, and the
 * change signals of both bring the widgets up to date through the show methods. Those methods read
 * the current value from its owner, so changes made elsewhere appear here too. Audio devices are
 * listed anew on each show, while screens are also followed by signals. The flag m_updating keeps
 * a refresh of the slider from being taken for user input.
 */
#include "OutputSettings.h"

#include "SettingsForm.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioDevices.h>
#include <ServiceKit/Settings/SettingsStore.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesperon {

namespace {

// In tenths of a second, so 30 is 3.0 seconds. The slider's range and the clamp in setTransition
// share it and must agree.
constexpr int kMaximumTenths = 30;

// Equal digit widths keep a changing number from jittering. The style hint lets Qt pick another
// fixed-width font where no family of that name exists.
QLabel* monospacedCaption(const QString& text)
{
    QLabel* label = SettingsForm::caption(text);
    label->setWordWrap(false);
    QFont font = label->font();
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    return label;
}

} // namespace

OutputSettings::OutputSettings(SettingsStore& settings, LiveController& live, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_live(live)
{
    // Not called during construction, only from reload, so it can be replaced before the first
    // listing.
    listDevices = [] { return AudioDevices::outputDevices(); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    // The content must have its layout before this call; QScrollArea does not show a widget whose
    // layout is added later.
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The live controller measures the output frame rate by itself while an
    // output is live; this section says where the reading shows.
    QGroupBox* diagnosis = SettingsForm::section(QStringLiteral("송출 진단"));
    diagnosis->layout()->addWidget(
        SettingsForm::caption(QStringLiteral("영상 트랜스포트 아래에 실제로 나간 프레임 수가 나옵니다. 원본보다 낮으면 "
                                             "주황색으로 표시됩니다. 송출 중에는 저절로 세며, 따로 켜거나 끌 것은 "
                                             "없습니다.")));
    column->addWidget(diagnosis);

    QGroupBox* audio = SettingsForm::section(QStringLiteral("오디오 출력"));
    auto* deviceForm = new QFormLayout;
    m_devicePicker = new QComboBox;
    m_devicePicker->setObjectName(QStringLiteral("audioDevice"));
    deviceForm->addRow(QStringLiteral("장치"), m_devicePicker);
    SettingsForm::column(audio)->addLayout(deviceForm);
    audio->layout()->addWidget(SettingsForm::caption(QStringLiteral("음악과 영상 소리 모두 이 장치로 나갑니다.")));
    m_deviceWarning = SettingsForm::caption(QStringLiteral("⚠ 선택한 장치를 찾을 수 없어 기본 출력으로 재생합니다"),
                                            SettingsForm::Tone::warning);
    m_deviceWarning->setObjectName(QStringLiteral("deviceMissing"));
    audio->layout()->addWidget(m_deviceWarning);
    column->addWidget(audio);

    QGroupBox* mode = SettingsForm::section(QStringLiteral("조작 방식"));
    auto* modeForm = new QFormLayout;
    m_modePicker = new QComboBox;
    m_modePicker->setObjectName(QStringLiteral("outputMode"));
    m_modePicker->addItem(QStringLiteral("직접 송출"), int(LiveController::OutputMode::direct));
    m_modePicker->addItem(QStringLiteral("프리뷰 / 프로그램"), int(LiveController::OutputMode::previewProgram));
    modeForm->addRow(QStringLiteral("클릭하면"), m_modePicker);
    SettingsForm::column(mode)->addLayout(modeForm);
    mode->layout()->addWidget(SettingsForm::caption(
        QStringLiteral("프리뷰/프로그램에서는 무엇을 눌러도 프리뷰에 대기하고, TAKE를 눌러야 나갑니다. 직접 송출은 "
                       "클릭한 것이 곧바로 회중 화면에 나가므로 리허설이 아니면 권하지 않습니다.")));
    column->addWidget(mode);

    QGroupBox* transition = SettingsForm::section(QStringLiteral("전환"));
    auto* transitionRow = new QHBoxLayout;
    transitionRow->addWidget(new QLabel(QStringLiteral("전환 시간")), 0, Qt::AlignVCenter);
    m_transition = new QSlider(Qt::Horizontal);
    m_transition->setObjectName(QStringLiteral("transition"));
    m_transition->setRange(0, kMaximumTenths);
    m_transition->setSingleStep(1);
    m_transition->setPageStep(1);
    transitionRow->addWidget(m_transition, 1, Qt::AlignVCenter);
    m_transitionValue = monospacedCaption(QString());
    m_transitionValue->setObjectName(QStringLiteral("transitionValue"));
    m_transitionValue->setFixedWidth(48);
    m_transitionValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    transitionRow->addWidget(m_transitionValue, 0, Qt::AlignVCenter);
    SettingsForm::column(transition)->addLayout(transitionRow);
    column->addWidget(transition);

    QGroupBox* displays = SettingsForm::section(QStringLiteral("디스플레이"));
    displays->setObjectName(QStringLiteral("displays"));
    // The cast is unchecked and relies on section giving its box a QVBoxLayout. showDisplays
    // empties this layout completely, so nothing permanent may be put into it.
    m_displays = static_cast<QVBoxLayout*>(displays->layout());
    column->addWidget(displays);
    column->addStretch(1);

    // activated fires only for a choice by the user, so rebuilding the list in showDevices does
    // not store a device. The system default carries a null value, which becomes an empty option
    // here.
    connect(m_devicePicker, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_devicePicker->itemData(index);
        chooseDevice(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
    });
    connect(m_modePicker, &QComboBox::activated, this, [this](int index) {
        m_live.setOutputMode(LiveController::OutputMode(m_modePicker->itemData(index).toInt()));
    });
    // Unlike activated, valueChanged also fires when code calls setValue, hence the check of the
    // flag.
    connect(m_transition, &QSlider::valueChanged, this, [this](int value) {
        if (!m_updating)
            setTransition(value);
    });
    connect(&m_settings, &SettingsStore::audioOutputDeviceUIDChanged, this, &OutputSettings::showDevices);
    connect(&m_live, &LiveController::audioOutputDeviceChanged, this, &OutputSettings::showDeviceWarning);
    connect(&m_live, &LiveController::outputModeChanged, this, &OutputSettings::showMode);
    connect(&m_live, &LiveController::transitionChanged, this, &OutputSettings::showTransition);
    connect(&m_live, &LiveController::rolesChanged, this, &OutputSettings::showDisplays);
    // instance() returns the base type; screen changes are followed only if it really is a GUI
    // application.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &OutputSettings::showDisplays);
        connect(app, &QGuiApplication::screenRemoved, this, &OutputSettings::showDisplays);
    }

    // No devices have been listed by this tab yet at this point; the names come with the first
    // reload.
    showDevices();
    showMode();
    showTransition();
    showDisplays();
}

// Zero means a hard cut and gets a word instead of a number: 0 gives "컷", 5 gives "0.5초", 30 gives
// "3.0초".
QString OutputSettings::transitionText(int tenths)
{
    if (tenths == 0)
        return QStringLiteral("컷");
    return QString::asprintf("%.1f", tenths / 10.0) + QStringLiteral("초");
}

// Fractions are cut off, not rounded: a width of 1706.67 reads 1706.
QString OutputSettings::sizeText(const QSizeF& size)
{
    return QString::number(qint64(size.width())) + QStringLiteral("×") + QString::number(qint64(size.height()));
}

void OutputSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload();
}

// The device list must be fetched before showDevices, which builds the picker from the kept copy.
void OutputSettings::reload()
{
    m_devices = listDevices ? listDevices() : QList<AudioDevice>();
    showDevices();
    showDisplays();
}

// Storing the choice can already trigger showDevices and its warning check through the store's
// signal, before the live controller has the new device. The last call therefore checks again once
// both have it.
void OutputSettings::chooseDevice(const std::optional<QString>& uid)
{
    m_settings.setAudioOutputDeviceUID(uid);
    m_live.setAudioOutputDeviceUID(uid);
    showDeviceWarning();
}

// Takes fractions and out-of-range values: 12.4 becomes 12, 45 becomes 30 and -1 becomes 0. NaN
// has to be turned away first, as it would pass through clamp and has no valid int value;
// infinities are ignored too. The final refresh puts the slider back on the controller's value
// even if no change was signalled.
void OutputSettings::setTransition(double tenths)
{
    if (!std::isfinite(tenths))
        return;
    const double rounded = std::round(std::clamp(tenths, 0.0, double(kMaximumTenths)));
    m_live.setCrossfadeTenths(int(rounded));
    showTransition();
}

void OutputSettings::showDevices()
{
    m_updating = true;
    m_devicePicker->clear();
    m_devicePicker->addItem(QStringLiteral("시스템 기본"), QVariant());
    for (const AudioDevice& device : m_devices)
        m_devicePicker->addItem(device.name, device.id);
    const std::optional<QString>& chosen = m_settings.audioOutputDeviceUID();
    int index = 0;
    if (chosen) {
        // findData gives -1 for an unlisted device. With two devices listed and a third stored,
        // the rows are default, first, second and the stored identifier, and index 3 is selected.
        index = m_devicePicker->findData(*chosen);
        if (index < 0) {
            // A stored device that is not connected stays the choice; name it by its identifier.
            m_devicePicker->addItem(*chosen, *chosen);
            index = m_devicePicker->count() - 1;
        }
    }
    m_devicePicker->setCurrentIndex(index);
    m_updating = false;
    showDeviceWarning();
}

void OutputSettings::showDeviceWarning()
{
    // Without a check function the warning stays hidden.
    m_deviceWarning->setVisible(isOutputDeviceMissing && isOutputDeviceMissing());
}

void OutputSettings::showMode()
{
    // The item data holds the enum as an int, so the order of the items does not matter. A mode
    // without an item would leave the box blank.
    m_modePicker->setCurrentIndex(m_modePicker->findData(int(m_live.outputMode())));
}

void OutputSettings::showTransition()
{
    // The flag must cover setValue, which emits valueChanged at once; without it the refresh would
    // call setTransition again.
    m_updating = true;
    m_transition->setValue(m_live.crossfadeTenths());
    m_updating = false;
    m_transitionValue->setText(transitionText(m_live.crossfadeTenths()));
}

void OutputSettings::showDisplays()
{
    // A layout item does not own its widget, so both are deleted. Rows go at once rather than
    // later, so old and new ones with the same object name never exist side by side.
    while (m_displays->count() > 0) {
        QLayoutItem* item = m_displays->takeAt(0);
        // The rows hold no signal connections that could be running now.
        delete item->widget();
        delete item;
    }
    const QList<AvailableScreen> screens = m_live.availableScreens();
    // The list counts the operator's own screen too, so an external one needs at least two
    // entries. With a single screen the notice appears and that screen's row still follows below
    // it.
    if (screens.size() < 2) {
        QLabel* none = SettingsForm::caption(QStringLiteral("연결된 외부 디스플레이가 없습니다"));
        none->setObjectName(QStringLiteral("noExternalDisplay"));
        m_displays->addWidget(none);
    }
    for (const AvailableScreen& screen : screens) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("display-%1").arg(screen.id));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(screen.name);
        name->setObjectName(QStringLiteral("displayName"));
        layout->addWidget(name);
        layout->addStretch(1);
        QLabel* size = monospacedCaption(sizeText(screen.size));
        size->setObjectName(QStringLiteral("displaySize"));
        layout->addWidget(size);
        m_displays->addWidget(row);
    }
}

} // namespace vesperon

#include "moc_OutputSettings.cpp"

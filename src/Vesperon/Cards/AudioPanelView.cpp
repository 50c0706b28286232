/*
 * Wires a column of controls to the audio engine as a loop: a click or slider move calls the
 * engine, the engine's change signal runs a refresh method, and that method writes the engine's
 * value back into the widgets. The refresh methods block a slider's signals while they set it, so
 * the engine's own updates do not come back to it as commands. A device choice takes a longer
 * path, through the settings and the live controller. The device list is a cached copy:
 * reloadDevices reads the source, refreshDevices only redraws from that copy.
 */
#include "AudioPanelView.h"

#include "CardStyle.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioDevices.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <ServiceKit/Cards/MusicLabels.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <Vesperon/Widgets/ProgramIcons.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vesperon {
namespace {

// Slider positions are whole numbers, so the volume is held in thousandths: position 750 is sent
// as 0.75.
constexpr int volumeSteps = 1000;
// The fade slider moves in half seconds, 0 to 8.
constexpr int fadeStepsPerSecond = 2;
// One position is a millisecond: 83.25 seconds is position 83250.
constexpr int seekStepsPerSecond = 1000;

// The symbol's name is also kept as a property, so it can be read back from the button. Code that
// swaps the icon later has to update the property with it, as refreshNowPlaying does.
QToolButton* symbolButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(ProgramIcons::icon(symbol));
    button->setProperty("symbol", symbol);
    return button;
}

// Passing the holder to the constructor installs the layout on it, so the holder must not have a
// layout yet. The margins are cleared because the surrounding column already sets the gaps.
QHBoxLayout* rowOf(QWidget* holder, int spacing)
{
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// The engine, the live controller and the settings are held by reference and must outlive the
// panel. The controls are built and connected first; the refresh calls at the end then fill them.
AudioPanelView::AudioPanelView(AudioEngine& audio, LiveController& live, SettingsStore& settings, QWidget* parent)
    : QWidget(parent), m_audio(audio), m_live(live), m_settings(settings)
{
    setObjectName(QStringLiteral("audioPanel"));
    // Set before anything can call reloadDevices; setDeviceSource may replace it later.
    m_deviceSource = [] { return AudioDevices::outputDevices(); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    // Title and repeat.
    auto* titleRow = new QWidget(this);
    QHBoxLayout* titleLayout = rowOf(titleRow, 6);
    titleLayout->addWidget(
        CardStyle::label(QStringLiteral("음악"), CardStyle::Font::headline, CardStyle::primaryText(), titleRow));
    titleLayout->addStretch(1);
    m_repeat = new QComboBox(titleRow);
    m_repeat->setObjectName(QStringLiteral("repeatMode"));
    m_repeat->setFixedWidth(130);
    // The order of these entries must match the values of AudioEngine::RepeatMode, because the
    // index is cast straight to it and refreshNowPlaying casts it back.
    m_repeat->addItems({QStringLiteral("반복 없음"), QStringLiteral("한 곡 반복"), QStringLiteral("전체 반복")});
    // The activated signal reports only the user's picks, so setting the index from code does not
    // call the engine.
    connect(m_repeat, &QComboBox::activated, this,
            [this](int index) { m_audio.setRepeatMode(AudioEngine::RepeatMode(index)); });
    titleLayout->addWidget(m_repeat);
    column->addWidget(titleRow);

    // Now playing and the transport.
    m_title = CardStyle::label(QString(), CardStyle::Font::callout, CardStyle::primaryText(), this);
    m_title->setObjectName(QStringLiteral("nowPlaying"));
    column->addWidget(m_title);
    // The four buttons share one holder so that refreshNowPlaying can enable or disable them with
    // a single call.
    m_transport = new QWidget(this);
    m_transport->setObjectName(QStringLiteral("transport"));
    QHBoxLayout* transport = rowOf(m_transport, 10);
    QToolButton* previous = symbolButton(QStringLiteral("backward.fill"), QStringLiteral("previous"), m_transport);
    m_playPause = symbolButton(QStringLiteral("play.fill"), QStringLiteral("playPause"), m_transport);
    QToolButton* next = symbolButton(QStringLiteral("forward.fill"), QStringLiteral("next"), m_transport);
    QToolButton* stop = symbolButton(QStringLiteral("stop.fill"), QStringLiteral("stop"), m_transport);
    connect(previous, &QToolButton::clicked, this, [this] { m_audio.previous(); });
    connect(m_playPause, &QToolButton::clicked, this, [this] { m_audio.togglePlayPause(); });
    connect(next, &QToolButton::clicked, this, [this] { m_audio.next(); });
    connect(stop, &QToolButton::clicked, this, [this] { m_audio.stop(); });
    for (QToolButton* button : {previous, m_playPause, next, stop})
        transport->addWidget(button);
    transport->addStretch(1);
    column->addWidget(m_transport);

    // Position.
    m_seek = new QSlider(Qt::Horizontal, this);
    m_seek->setObjectName(QStringLiteral("seek"));
    // Fires for drags, clicks on the groove and keys alike, and during a drag too, so the position
    // follows the handle. It would fire for playback progress as well if refreshPosition did not
    // block it.
    connect(m_seek, &QSlider::valueChanged, this,
            [this](int value) { m_audio.seek(double(value) / seekStepsPerSecond); });
    column->addWidget(m_seek);
    auto* times = new QWidget(this);
    QHBoxLayout* timeRow = rowOf(times, 0);
    m_elapsed = CardStyle::label(QString(), CardStyle::Font::caption2, CardStyle::secondaryText(), times);
    m_elapsed->setObjectName(QStringLiteral("elapsed"));
    m_remaining = CardStyle::label(QString(), CardStyle::Font::caption2, CardStyle::secondaryText(), times);
    m_remaining->setObjectName(QStringLiteral("remainingTime"));
    timeRow->addWidget(m_elapsed);
    timeRow->addStretch(1);
    timeRow->addWidget(m_remaining);
    column->addWidget(times);

    // Volume and fade.
    auto* volumeRow = new QWidget(this);
    QHBoxLayout* volumeLayout = rowOf(volumeRow, 6);
    auto* speaker = new QLabel(volumeRow);
    speaker->setPixmap(ProgramIcons::icon(QStringLiteral("speaker.fill")).pixmap(12, 12));
    volumeLayout->addWidget(speaker);
    m_volume = new QSlider(Qt::Horizontal, volumeRow);
    m_volume->setObjectName(QStringLiteral("volume"));
    // A slider clamps its value to its range, and the default range ends at 99, so this must come
    // before refreshLevels sets a value such as 750.
    m_volume->setRange(0, volumeSteps);
    connect(m_volume, &QSlider::valueChanged, this,
            [this](int value) { m_audio.setVolume(double(value) / volumeSteps); });
    volumeLayout->addWidget(m_volume, 1);
    m_volumeText = CardStyle::label(QString(), CardStyle::Font::caption2, CardStyle::secondaryText(), volumeRow);
    m_volumeText->setObjectName(QStringLiteral("volumeText"));
    m_volumeText->setFixedWidth(36);
    m_volumeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    volumeLayout->addWidget(m_volumeText);
    column->addWidget(volumeRow);

    auto* fadeRow = new QWidget(this);
    QHBoxLayout* fadeLayout = rowOf(fadeRow, 6);
    fadeLayout->addWidget(
        CardStyle::label(QStringLiteral("페이드"), CardStyle::Font::caption, CardStyle::secondaryText(), fadeRow));
    m_fade = new QSlider(Qt::Horizontal, fadeRow);
    m_fade->setObjectName(QStringLiteral("fade"));
    // Gives positions 0 to 16; position 5 is sent as 2.5 seconds.
    m_fade->setRange(0, 8 * fadeStepsPerSecond);
    connect(m_fade, &QSlider::valueChanged, this,
            [this](int value) { m_audio.setFadeDuration(double(value) / fadeStepsPerSecond); });
    fadeLayout->addWidget(m_fade, 1);
    m_fadeText = CardStyle::label(QString(), CardStyle::Font::caption2, CardStyle::secondaryText(), fadeRow);
    m_fadeText->setObjectName(QStringLiteral("fadeText"));
    m_fadeText->setFixedWidth(44);
    m_fadeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fadeLayout->addWidget(m_fadeText);
    column->addWidget(fadeRow);

    // Output device.
    auto* deviceHeader = new QWidget(this);
    QHBoxLayout* deviceHeaderRow = rowOf(deviceHeader, 6);
    deviceHeaderRow->addWidget(CardStyle::label(QStringLiteral("출력 장치"), CardStyle::Font::caption,
                                                CardStyle::secondaryText(), deviceHeader));
    deviceHeaderRow->addStretch(1);
    QToolButton* refreshDevices =
        symbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("refreshDevices"), deviceHeader);
    refreshDevices->setAutoRaise(true);
    connect(refreshDevices, &QToolButton::clicked, this, &AudioPanelView::reloadDevices);
    deviceHeaderRow->addWidget(refreshDevices);
    column->addWidget(deviceHeader);
    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("device"));
    // Picking the entry that is already shown also emits activated, so chooseDevice runs for that
    // too.
    connect(m_device, &QComboBox::activated, this, &AudioPanelView::chooseDevice);
    column->addWidget(m_device);
    column->addWidget(CardStyle::label(QStringLiteral("음악과 영상 소리 모두 이 장치로 나갑니다"),
                                       CardStyle::Font::caption2, CardStyle::tertiaryText(), this));
    // The warning row is built once and refreshDevices shows or hides it.
    m_missing = new QWidget(this);
    m_missing->setObjectName(QStringLiteral("deviceMissing"));
    QHBoxLayout* missingRow = rowOf(m_missing, 4);
    auto* warning = new QLabel(m_missing);
    warning->setPixmap(ProgramIcons::icon(QStringLiteral("exclamationmark.triangle.fill")).pixmap(11, 11));
    missingRow->addWidget(warning);
    QLabel* missingText = CardStyle::label(QStringLiteral("선택한 장치를 찾을 수 없어 기본 출력으로 재생합니다"),
                                           CardStyle::Font::caption2, CardStyle::orange(), m_missing);
    missingText->setWordWrap(true);
    missingRow->addWidget(missingText, 1);
    column->addWidget(m_missing);

    // Queue.
    m_queue = new QWidget(this);
    m_queue->setObjectName(QStringLiteral("queue"));
    auto* queueColumn = new QVBoxLayout(m_queue);
    queueColumn->setContentsMargins(0, 0, 0, 0);
    queueColumn->setSpacing(4);
    auto* queueHeader = new QWidget(m_queue);
    QHBoxLayout* queueHeaderRow = rowOf(queueHeader, 6);
    m_queueTitle = CardStyle::label(QString(), CardStyle::Font::caption, CardStyle::secondaryText(), queueHeader);
    m_queueTitle->setObjectName(QStringLiteral("queueTitle"));
    queueHeaderRow->addWidget(m_queueTitle);
    queueHeaderRow->addStretch(1);
    auto* clear = new QPushButton(QStringLiteral("비우기"), queueHeader);
    clear->setObjectName(QStringLiteral("clearQueue"));
    clear->setFlat(true);
    CardStyle::setFont(clear, CardStyle::Font::caption);
    connect(clear, &QPushButton::clicked, this, [this] { m_audio.clearQueue(); });
    queueHeaderRow->addWidget(clear);
    queueColumn->addWidget(queueHeader);
    auto* scroll = new QScrollArea(m_queue);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the inner widget follow the viewport's width and grow with its rows; past the maximum
    // height the list scrolls instead of stretching the card.
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(110);
    auto* rows = new QWidget(scroll);
    m_queueRows = new QVBoxLayout(rows);
    m_queueRows->setContentsMargins(0, 0, 0, 0);
    m_queueRows->setSpacing(0);
    // This stretch stays the last item for good. It keeps a short queue at the top, and
    // refreshQueue relies on it when it counts what is left to remove.
    m_queueRows->addStretch(1);
    scroll->setWidget(rows);
    queueColumn->addWidget(scroll);
    column->addWidget(m_queue);

    // The queue rows carry a mark for the current item and for whether it is playing, so the index
    // and playing signals below have to rebuild the rows as well as the title.
    connect(&m_audio, &AudioEngine::queueChanged, this, [this] {
        refreshNowPlaying();
        refreshQueue();
    });
    connect(&m_audio, &AudioEngine::currentIndexChanged, this, [this] {
        refreshNowPlaying();
        refreshQueue();
    });
    connect(&m_audio, &AudioEngine::isPlayingChanged, this, [this] {
        refreshNowPlaying();
        refreshQueue();
    });
    // Time and duration share one refresh because the slider's value only makes sense together
    // with its range.
    connect(&m_audio, &AudioEngine::currentTimeChanged, this, &AudioPanelView::refreshPosition);
    connect(&m_audio, &AudioEngine::durationChanged, this, &AudioPanelView::refreshPosition);
    connect(&m_audio, &AudioEngine::repeatModeChanged, this, &AudioPanelView::refreshNowPlaying);
    connect(&m_audio, &AudioEngine::volumeChanged, this, &AudioPanelView::refreshLevels);
    connect(&m_audio, &AudioEngine::fadeDurationChanged, this, &AudioPanelView::refreshLevels);
    // The missing flag and the stored choice can change separately, and refreshDevices shows both,
    // so either signal runs it.
    connect(&m_audio, &AudioEngine::outputDeviceMissingChanged, this, &AudioPanelView::refreshDevices);
    connect(&m_settings, &SettingsStore::audioOutputDeviceUIDChanged, this, &AudioPanelView::refreshDevices);

    // The signals above report only later changes, so the present state has to be read once here.
    refreshNowPlaying();
    refreshPosition();
    refreshLevels();
    refreshQueue();
    // The class name is needed: the local button called refreshDevices hides the method in this
    // scope. No devices have been read yet, so the list holds just the system default until the
    // first reload.
    AudioPanelView::refreshDevices();
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. They skip the reload; only a show made by the program itself reads the devices again.
void AudioPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Devices plugged in while the card was away show when it comes back.
    if (!event->spontaneous())
        reloadDevices();
}

// Reloads at once, so the list from the previous source does not stay on screen.
void AudioPanelView::setDeviceSource(std::function<QList<AudioDevice>()> source)
{
    m_deviceSource = std::move(source);
    reloadDevices();
}

void AudioPanelView::reloadDevices()
{
    // An empty function counts as a source with no devices, since calling it would throw.
    m_devices = m_deviceSource ? m_deviceSource() : QList<AudioDevice>();
    refreshDevices();
}

// Entry 0 is the system default, stored as no UID, and the devices follow from entry 1: index 3
// picks m_devices.at(2). An index outside the list also falls back to the default. This mapping
// holds only while the combo box and m_devices are filled together, as refreshDevices does.
void AudioPanelView::chooseDevice(int index)
{
    const std::optional<QString> uid =
        index <= 0 || index > m_devices.size() ? std::nullopt : std::optional<QString>(m_devices.at(index - 1).id);
    m_settings.setAudioOutputDeviceUID(uid);
    m_live.setAudioOutputDeviceUID(uid);
    // Puts the combo box and the warning in step with the result even if neither call above led to
    // a refresh.
    refreshDevices();
}

// Covers the title, the transport and the repeat mode. With no current item the title turns into a
// grey placeholder and the transport is disabled.
void AudioPanelView::refreshNowPlaying()
{
    const std::optional<MediaItem> current = m_audio.currentItem();
    const QString name = current ? current->name : QStringLiteral("재생 중인 곡 없음");
    // Before the first layout the label's width says little, so at least 200 pixels are assumed.
    // The text on the label may therefore be shortened; the tooltip and the fullText property keep
    // the whole name.
    m_title->setText(m_title->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(m_title->width(), 200)));
    m_title->setToolTip(name);
    m_title->setProperty("fullText", name);
    CardStyle::setColour(m_title, current ? CardStyle::primaryText() : CardStyle::secondaryText());
    m_transport->setEnabled(current.has_value());
    const QString symbol = m_audio.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    m_playPause->setIcon(ProgramIcons::icon(symbol));
    m_playPause->setProperty("symbol", symbol);
    const QSignalBlocker blocker(m_repeat);
    m_repeat->setCurrentIndex(int(m_audio.repeatMode()));
}

// Runs on each time update, so it has to stay cheap and must not cause a seek.
void AudioPanelView::refreshPosition()
{
    const double duration = m_audio.duration();
    {
        // Both calls below can emit valueChanged. If the slider stood at 200000 and a track of 180
        // seconds came in, setRange alone would clamp it to 180000 and, unblocked, seek the new
        // track to its end.
        const QSignalBlocker blocker(m_seek);
        // The range comes before the value, or a position beyond the old maximum would be cut off.
        // A duration of zero still gives 0 to 1000, so the slider never has an empty range.
        m_seek->setRange(0, int(std::lround(std::max(duration, 1.0) * seekStepsPerSecond)));
        m_seek->setValue(int(std::lround(m_audio.currentTime() * seekStepsPerSecond)));
    }
    // With no known duration the range above is only a filler, so the slider must not accept a
    // seek.
    m_seek->setEnabled(duration > 0);
    m_elapsed->setText(MediaItem::timecode(m_audio.currentTime()));
    m_remaining->setText(QLatin1Char('-') + MediaItem::timecode(m_audio.remainingTime()));
}

void AudioPanelView::refreshLevels()
{
    {
        // Rounding makes the blockers matter: a fade of 0.3 seconds lands on position 1, and
        // unblocked that would be sent back to the engine as 0.5. The texts below use the engine's
        // exact values.
        const QSignalBlocker volumeBlocker(m_volume);
        const QSignalBlocker fadeBlocker(m_fade);
        m_volume->setValue(int(std::lround(m_audio.volume() * volumeSteps)));
        m_fade->setValue(int(std::lround(m_audio.fadeDuration() * fadeStepsPerSecond)));
    }
    m_volumeText->setText(MusicLabels::volumeText(m_audio.volume()));
    m_fadeText->setText(MusicLabels::fadeText(m_audio.fadeDuration()));
}

// Rebuilds the combo box from the cached devices and the stored UID, without asking the system. It
// is cheap enough to run on any signal that touches the choice.
void AudioPanelView::refreshDevices()
{
    {
        const QSignalBlocker blocker(m_device);
        m_device->clear();
        m_device->addItem(QStringLiteral("시스템 기본"));
        // With nothing stored, entry 0 is chosen. With a UID stored the search starts at -1, which
        // leaves the box blank unless a device below matches.
        int chosen = m_settings.audioOutputDeviceUID() ? -1 : 0;
        for (const AudioDevice& device : std::as_const(m_devices)) {
            m_device->addItem(device.name, device.id);
            // An absent UID equals no device id, so the default stays chosen in that case. The
            // entry just added is the last one, hence count() - 1: the first device gets index 1.
            if (m_settings.audioOutputDeviceUID() == device.id)
                chosen = m_device->count() - 1;
        }
        // A stored device that is not listed matches no entry.
        m_device->setCurrentIndex(chosen);
    }
    m_missing->setVisible(m_audio.outputDeviceMissing());
}

// Throws the rows away and builds them anew, so a row's index and mark match the queue as it is
// now. An empty queue hides the whole section.
void AudioPanelView::refreshQueue()
{
    const QList<MediaItem>& queue = m_audio.queue();
    m_queue->setVisible(!queue.isEmpty());
    m_queueTitle->setText(MusicLabels::queueTitle(int(queue.size())));
    // Stops at one item, the trailing stretch. What comes before it is a row, so item->widget() is
    // not null here.
    while (m_queueRows->count() > 1) {
        // A row's own remove button may be what emptied the queue: old rows go later.
        QLayoutItem* item = m_queueRows->takeAt(0);
        // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
        // through the new ones.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt hands the layout item to the caller. Deleting it does not delete the widget it
        // pointed to.
        delete item;
    }
    for (int i = 0; i < queue.size(); ++i) {
        // Made without a parent; insertWidget below puts it under the scroll area's inner widget,
        // which then owns it.
        auto* rowHolder = new QWidget;
        rowHolder->setObjectName(QStringLiteral("queueRow"));
        QHBoxLayout* row = rowOf(rowHolder, 6);
        // Replaces the zero margins from rowOf to give the rows some height, as the column itself
        // has no spacing.
        row->setContentsMargins(0, 3, 0, 3);
        const bool isCurrent = m_audio.currentIndex() == i;
        // The playing state matters for the current row only: it shows the speaker or the pause
        // sign, the others a note.
        const QString symbol = !isCurrent            ? QStringLiteral("music.note")
                               : m_audio.isPlaying() ? QStringLiteral("speaker.wave.2.fill")
                                                     : QStringLiteral("pause.fill");
        auto* mark = new QLabel(rowHolder);
        mark->setObjectName(QStringLiteral("queueMark"));
        mark->setProperty("symbol", symbol);
        mark->setPixmap(ProgramIcons::icon(symbol).pixmap(10, 10));
        mark->setFixedWidth(14);
        row->addWidget(mark);
        row->addWidget(
            CardStyle::label(queue.at(i).name, CardStyle::Font::caption, CardStyle::primaryText(), rowHolder));
        row->addStretch(1);
        auto* remove = new QToolButton(rowHolder);
        remove->setObjectName(QStringLiteral("removeFromQueue"));
        remove->setAutoRaise(true);
        remove->setIcon(ProgramIcons::icon(QStringLiteral("xmark")));
        // Captures the position, not the item, so a song queued twice loses the right copy. The
        // position stays true because queueChanged rebuilds the rows.
        connect(remove, &QToolButton::clicked, this, [this, i] { m_audio.removeFromQueue(i); });
        row->addWidget(remove);
        // Inserting at i puts the row ahead of the stretch and keeps the queue's order.
        m_queueRows->insertWidget(i, rowHolder);
    }
}

} // namespace vesperon

#include "moc_AudioPanelView.cpp"

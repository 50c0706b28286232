#pragma once

#include "CaptionEvent.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAudioSource;
class QIODevice;

namespace vesperon {

// One transcriber run's microphone: the chosen input (an unknown or unplugged
// device falls back to the default input, silently), read in buffers of 4096
// frames, each converted to 16 kHz mono for the recogniser and, at most every
// 0.1 s, measured for the level meter (channel 0, -60 dBFS and below is 0,
// 0 dBFS is 1, linear in decibels between). Linux asks no per-program
// microphone permission, so there is no permission step.
//
// Lives on the thread that made it, which must run an event loop: its
// buffers are handled there. feed() is the seam through which tests and
// files hand it audio as if it came from the device.
class MicrophoneTap : public QObject {
    Q_OBJECT

public:
    static constexpr int framesPerBuffer = 4096;
    static constexpr int recogniserRate = 16000;

    using OnBuffer = std::function<void(std::vector<float> mono16k)>;
    using OnEvent = std::function<void(const CaptionEvent& event)>;

    explicit MicrophoneTap(QObject* parent = nullptr);
    ~MicrophoneTap() override;

    // Chooses the device and its format. Throws CaptionError "마이크 입력이
    // 없습니다. 입력 장치를 확인해 주세요." when there is no input or its
    // format has no rate or no channels.
    QAudioFormat prepare(const std::optional<QString>& deviceUID);
    // Opens the device. Throws CaptionError "마이크를 열지 못했습니다. (…)".
    void start(OnBuffer onBuffer, OnEvent onEvent);
    // Closes the device; safe to call at any time, twice included.
    void shutDown();

    const QAudioDevice& device() const { return m_device; }

    // Handles one buffer as if the device had delivered it `atMs` milliseconds
    // into the run: the level (when due) and the 16 kHz mono conversion.
    void feed(const QAudioFormat& format, const QByteArray& bytes, qint64 atMs);
    void setHandlers(OnBuffer onBuffer, OnEvent onEvent);

    // The level of channel 0 of interleaved float frames.
    static float level(const std::vector<float>& channel0);
    // One channel as floats: channel 0 of the buffer.
    static std::vector<float> firstChannel(const QAudioFormat& format, const QByteArray& bytes);
    // 16 kHz mono: three channels or more keep only the first, fewer are mixed down.
    static std::vector<float> toRecogniserFormat(const QAudioFormat& format, const QByteArray& bytes);

private:
    void readAvailable();

    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_input = nullptr;
    QByteArray m_partial;
    QElapsedTimer m_clock;
    std::optional<qint64> m_lastLevelReportMs;
    OnBuffer m_onBuffer;
    OnEvent m_onEvent;
};

} // namespace vesperon

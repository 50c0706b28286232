/*
 * Reads the chosen microphone and turns its raw bytes into 16 kHz mono samples and level events.
 * prepare() must come before start(), which opens the device and format that prepare() stored.
 * From then on the device's readyRead signal drives readAvailable(), which cuts the stream into
 * whole buffers and passes each to feed(). feed() calls the two handlers, and shutDown() closes
 * the device and drops unfinished bytes.
 */
#include "MicrophoneTap.h"

#include "CaptionError.h"

#include <QAudioSource>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesperon {

namespace {

constexpr qint64 levelIntervalMs = 100;

// Scales each sample format to about -1 to 1. Unsigned 8-bit audio has its silence at 128, so 0
// becomes -1 and 192 becomes 0.5.
float sampleAt(const QAudioFormat& format, const char* frame, int channel)
{
    const int bytes = format.bytesPerSample();
    const char* at = frame + qsizetype(channel) * bytes;
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        return (float(quint8(*at)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        qint16 value;
        // Copied byte by byte because the position in the buffer may not be aligned for the type.
        std::memcpy(&value, at, sizeof value);
        return float(value) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        qint32 value;
        std::memcpy(&value, at, sizeof value);
        // Divided as a double, since a float cannot hold every 32-bit integer exactly.
        return float(double(value) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    case QAudioFormat::Unknown:
    case QAudioFormat::NSampleFormats:
        break;
    }
    return 0.0f;
}

// Guards the conversions below, which divide by the frame size, the channel count and the sample
// rate.
bool isUsable(const QAudioFormat& format)
{
    return format.sampleRate() > 0 && format.channelCount() > 0 && format.bytesPerSample() > 0 &&
           format.sampleFormat() != QAudioFormat::Unknown;
}

} // namespace

MicrophoneTap::MicrophoneTap(QObject* parent) : QObject(parent)
{
    m_clock.start();
}

MicrophoneTap::~MicrophoneTap()
{
    shutDown();
}

QAudioFormat MicrophoneTap::prepare(const std::optional<QString>& deviceUID)
{
    // The default input is set first, so an identifier that matches no device simply leaves it in
    // place.
    m_device = QMediaDevices::defaultAudioInput();
    if (deviceUID) {
        for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
            if (QString::fromUtf8(device.id()) == *deviceUID) {
                m_device = device;
                break;
            }
        }
    }
    if (m_device.isNull())
        throw CaptionError::noInput();
    QAudioFormat format = m_device.preferredFormat();
    // The recogniser wants floats; every Linux sound server converts.
    if (m_device.isFormatSupported([&] {
            QAudioFormat asFloat = format;
            asFloat.setSampleFormat(QAudioFormat::Float);
            return asFloat;
        }()))
        format.setSampleFormat(QAudioFormat::Float);
    if (!isUsable(format))
        throw CaptionError::noInput();
    m_format = format;
    return format;
}

void MicrophoneTap::setHandlers(OnBuffer onBuffer, OnEvent onEvent)
{
    m_onBuffer = std::move(onBuffer);
    m_onEvent = std::move(onEvent);
}

void MicrophoneTap::start(OnBuffer onBuffer, OnEvent onEvent)
{
    // Before a successful prepare() the format is still the default one, which is not usable, so
    // start() throws here.
    if (!isUsable(m_format))
        throw CaptionError::noInput();
    setHandlers(std::move(onBuffer), std::move(onEvent));
    m_source = std::make_unique<QAudioSource>(m_device, m_format);
    // The size is in bytes and must be set before the source starts. Stereo floats take 8 bytes a
    // frame, so 4096 frames make 32768 bytes.
    m_source->setBufferSize(framesPerBuffer * m_format.bytesPerFrame());
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        // Read before shutDown(), which destroys the source that holds the error.
        const QAudio::Error error = m_source->error();
        shutDown();
        throw CaptionError::openFailed(error == QAudio::OpenError ? QStringLiteral("장치를 열 수 없음")
                                                                  : QStringLiteral("오류 %1").arg(int(error)));
    }
    connect(m_input, &QIODevice::readyRead, this, &MicrophoneTap::readAvailable);
}

void MicrophoneTap::shutDown()
{
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    // The source owns this device, so the pointer is dead once the source is gone; null makes
    // readAvailable() return at once.
    m_input = nullptr;
    m_partial.clear();
}

// Deliveries come in any size, so bytes collect until a full buffer is there. With 32768-byte
// buffers, 40000 waiting bytes give one feed() call and leave 7232 for the next delivery.
void MicrophoneTap::readAvailable()
{
    if (!m_input)
        return;
    m_partial += m_input->readAll();
    const qsizetype bufferBytes = qsizetype(framesPerBuffer) * m_format.bytesPerFrame();
    while (m_partial.size() >= bufferBytes) {
        feed(m_format, m_partial.left(bufferBytes), m_clock.elapsed());
        m_partial.remove(0, bufferBytes);
    }
}

// Every usable buffer is converted for the recogniser, but the level is measured only when due.
// After a report at 1000 ms, a buffer at 1100 ms is still skipped and one at 1101 ms is measured.
void MicrophoneTap::feed(const QAudioFormat& format, const QByteArray& bytes, qint64 atMs)
{
    if (!isUsable(format))
        return;
    if (m_onBuffer)
        m_onBuffer(toRecogniserFormat(format, bytes));
    if (m_lastLevelReportMs && atMs - *m_lastLevelReportMs <= levelIntervalMs)
        return;
    const std::vector<float> channel0 = firstChannel(format, bytes);
    if (channel0.empty())
        return;
    m_lastLevelReportMs = atMs;
    if (m_onEvent)
        m_onEvent(CaptionEvent::level(level(channel0)));
}

float MicrophoneTap::level(const std::vector<float>& channel0)
{
    if (channel0.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const float sample : channel0)
        sum += sample * sample;
    const float rms = std::sqrt(sum / float(channel0.size()));
    // The floor keeps the logarithm away from zero, so silence comes out as -120 dB and is clamped
    // to 0. An RMS of 0.1 is -20 dB, which gives 40 / 60, about 0.67.
    const float value = (20.0f * std::log10(std::max(rms, 0.000001f)) + 60.0f) / 60.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

std::vector<float> MicrophoneTap::firstChannel(const QAudioFormat& format, const QByteArray& bytes)
{
    std::vector<float> samples;
    if (!isUsable(format))
        return samples;
    const int frameBytes = format.bytesPerFrame();
    // Whole-number division drops an incomplete frame at the end, so no read passes the end of the
    // bytes.
    const qsizetype frames = bytes.size() / frameBytes;
    samples.reserve(std::size_t(frames));
    for (qsizetype i = 0; i < frames; ++i)
        samples.push_back(sampleAt(format, bytes.constData() + i * frameBytes, 0));
    return samples;
}

// Mixes to mono first and then resamples by linear interpolation, so the rate change runs over one
// channel only. Audio already at 16 kHz returns after the mix.
std::vector<float> MicrophoneTap::toRecogniserFormat(const QAudioFormat& format, const QByteArray& bytes)
{
    std::vector<float> mono;
    if (!isUsable(format))
        return mono;
    const int channels = format.channelCount();
    const int frameBytes = format.bytesPerFrame();
    const qsizetype frames = bytes.size() / frameBytes;
    mono.reserve(std::size_t(frames));
    for (qsizetype i = 0; i < frames; ++i) {
        const char* frame = bytes.constData() + i * frameBytes;
        if (channels >= 3) {
            mono.push_back(sampleAt(format, frame, 0));
        } else {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += sampleAt(format, frame, c);
            mono.push_back(sum / float(channels));
        }
    }
    const int rate = format.sampleRate();
    if (rate == recogniserRate || mono.empty())
        return mono;
    // Rounded up so the tail is kept: 4096 frames at 48000 Hz give 1365.33, hence 1366 samples.
    const auto outFrames = std::size_t(std::ceil(double(mono.size()) * recogniserRate / rate));
    std::vector<float> resampled;
    resampled.reserve(outFrames);
    const double step = double(rate) / recogniserRate;
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double position = double(i) * step;
        const auto index = std::size_t(position);
        // The last input sample has no neighbour to interpolate towards, so it is repeated. In the
        // 48000 Hz case, output 1365 falls on input 4095 and ends here.
        if (index + 1 >= mono.size()) {
            resampled.push_back(mono.back());
            continue;
        }
        // At 44100 Hz the step is 2.75625, so output 1 lies 0.75625 of the way from input 2 to
        // input 3.
        const auto fraction = float(position - double(index));
        resampled.push_back(mono[index] + (mono[index + 1] - mono[index]) * fraction);
    }
    return resampled;
}

} // namespace vesperon

#include "moc_MicrophoneTap.cpp"

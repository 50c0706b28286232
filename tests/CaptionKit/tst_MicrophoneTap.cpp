/*
 * Feeds made-up audio to the microphone tap and checks its two outputs: a level for the meter and
 * mono samples at 16 kHz for the recogniser. The helpers build interleaved buffers from a wave
 * function, so the expected level or sample can be worked out by hand. The time of each buffer is
 * an argument in milliseconds, which lets the tests check the pace of the level reports without
 * waiting. Handlers are set before the first feed, and their results are read straight after it.
 */
#include <CaptionKit/MicrophoneTap.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace vesperon;

namespace {

QAudioFormat format(int rate, int channels, QAudioFormat::SampleFormat sample = QAudioFormat::Float)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sample);
    return f;
}

// Interleaved frames; channel c of frame i is wave(c, i).
template <typename Wave> QByteArray frames(const QAudioFormat& f, int count, Wave wave)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < f.channelCount(); ++c) {
            const float value = wave(c, i);
            if (f.sampleFormat() == QAudioFormat::Int16) {
                // 1.0 * 32768 does not fit in 16 bits, so the top is held at 32767 / 32768; -1.0
                // maps exactly to -32768.
                const auto sample = qint16(std::lround(std::clamp(value, -1.0f, 32767.0f / 32768.0f) * 32768.0f));
                bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
            } else {
                // Every format other than Int16 is written as float, so a test that asks for
                // another sample format needs its own branch here.
                bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
            }
        }
    }
    return bytes;
}

float sine(int i, double hz, int rate, float amplitude = 1.0f)
{
    return amplitude * float(std::sin(2.0 * std::numbers::pi * hz * i / rate));
}

} // namespace

class TestMicrophoneTap : public QObject {
    Q_OBJECT

private slots:
    void levels_data()
    {
        QTest::addColumn<QString>("wave");
        QTest::addColumn<int>("sampleFormat");
        QTest::addColumn<float>("level");
        QTest::addColumn<float>("tolerance");
        // rms 0.707 is -3 dBFS: (60 - 3.01) / 60.
        QTest::newRow("full-scale sine") << "sine" << int(QAudioFormat::Float) << 0.9498f << 0.002f;
        QTest::newRow("full-scale sine, 16 bit") << "sine" << int(QAudioFormat::Int16) << 0.9498f << 0.002f;
        // A level at either end of the scale is clamped to it, so these rows allow no tolerance.
        // The sines do not end on a whole period and need a little.
        QTest::newRow("clipped square") << "square" << int(QAudioFormat::Float) << 1.0f << 0.0f;
        QTest::newRow("silence") << "silence" << int(QAudioFormat::Float) << 0.0f << 0.0f;
        QTest::newRow("below -60 dBFS") << "quiet" << int(QAudioFormat::Float) << 0.0f << 0.0f;
        // -20 dBFS rms: (60 - 20) / 60.
        QTest::newRow("-20 dBFS") << "tenth" << int(QAudioFormat::Float) << 0.6667f << 0.002f;
    }
    void levels()
    {
        QFETCH(QString, wave);
        QFETCH(int, sampleFormat);
        QFETCH(float, level);
        QFETCH(float, tolerance);
        const QAudioFormat f = format(48000, 2, QAudioFormat::SampleFormat(sampleFormat));
        // Only channel 0 is measured: channel 1 is always loud.
        const QByteArray bytes = frames(f, MicrophoneTap::framesPerBuffer, [&](int c, int i) {
            // If this channel were mixed in, the silent and quiet rows would give a high level and
            // fail.
            if (c == 1)
                return 1.0f;
            if (wave == QLatin1String("sine"))
                return sine(i, 440, 48000);
            if (wave == QLatin1String("square"))
                return (i / 50) % 2 ? 1.0f : -1.0f;
            // 0.0005 is about -66 dBFS, under the -60 that counts as zero.
            if (wave == QLatin1String("quiet"))
                return 0.0005f;
            if (wave == QLatin1String("tenth"))
                return (i % 2) ? 0.1f : -0.1f;
            return 0.0f;
        });
        MicrophoneTap tap;
        QList<float> reported;
        // No handler for the samples is set here; levels must be reported without one. The size is
        // checked before first() is used, because first() needs a list that is not empty.
        tap.setHandlers({}, [&](const CaptionEvent& event) { reported.append(event.asLevel()->value); });
        tap.feed(f, bytes, 1000);
        QCOMPARE(reported.size(), 1);
        QVERIFY2(std::abs(reported.first() - level) <= tolerance, qPrintable(QString::number(reported.first())));
    }

    void levelAtMostEveryTenthOfASecond()
    {
        const QAudioFormat f = format(48000, 1);
        const QByteArray bytes =
            frames(f, MicrophoneTap::framesPerBuffer, [](int, int i) { return sine(i, 440, 48000); });
        MicrophoneTap tap;
        int reports = 0;
        int buffers = 0;
        tap.setHandlers([&](std::vector<float>) { ++buffers; }, [&](const CaptionEvent&) { ++reports; });
        tap.feed(f, bytes, 0);
        tap.feed(f, bytes, 50);
        QCOMPARE(reports, 1);
        // Exactly 100 ms after the last report is still too soon; 101 ms is enough. The samples
        // are not held back like this: all four buffers are passed on.
        tap.feed(f, bytes, 100);
        QCOMPARE(reports, 1);
        tap.feed(f, bytes, 101);
        QCOMPARE(reports, 2);
        QCOMPARE(buffers, 4);
    }

    void convertsToRecogniserFormat_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<float>("expected");
        // Channel c carries the constant 0.1 * (c + 1).
        QTest::newRow("mono 16 kHz") << 16000 << 1 << 0.1f;
        // Two channels are averaged, (0.1 + 0.2) / 2 = 0.15. With three or more, only channel 0 is
        // used.
        QTest::newRow("stereo is mixed down") << 48000 << 2 << 0.15f;
        QTest::newRow("three channels keep the first") << 44100 << 3 << 0.1f;
        QTest::newRow("four channels keep the first") << 48000 << 4 << 0.1f;
    }
    void convertsToRecogniserFormat()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(float, expected);
        const QAudioFormat f = format(rate, channels);
        const QByteArray bytes =
            frames(f, MicrophoneTap::framesPerBuffer, [](int c, int) { return 0.1f * float(c + 1); });
        const std::vector<float> mono = MicrophoneTap::toRecogniserFormat(f, bytes);
        // The length is rounded up: 4096 frames give 1366 samples from 48 kHz and 1487 from 44.1
        // kHz. The 4096 has to match framesPerBuffer, which made the input. The loop below
        // includes the last sample, so the end of the buffer must not fade towards zero.
        QCOMPARE(mono.size(), std::size_t(std::ceil(4096.0 * 16000 / rate)));
        for (const float sample : mono)
            QVERIFY(std::abs(sample - expected) < 1e-6f);
    }

    void resamplingKeepsThePitch()
    {
        // 48 kHz to 16 kHz: a 1 kHz tone keeps 16 samples a period.
        const QAudioFormat f = format(48000, 1);
        const QByteArray bytes = frames(f, 4800, [](int, int i) { return sine(i, 1000, 48000, 0.5f); });
        const std::vector<float> mono = MicrophoneTap::toRecogniserFormat(f, bytes);
        QCOMPARE(mono.size(), std::size_t(1600));
        // Output sample i is compared with the tone at the same moment, so a delay would fail as
        // well as a wrong pitch. The last sample is left out of the comparison.
        for (std::size_t i = 0; i + 1 < mono.size(); ++i)
            QVERIFY(std::abs(mono[i] - sine(int(i), 1000, 16000, 0.5f)) < 0.01f);
    }

    void unusableFormatGivesNothing()
    {
        MicrophoneTap tap;
        int calls = 0;
        tap.setHandlers([&](std::vector<float>) { ++calls; }, [&](const CaptionEvent&) { ++calls; });
        tap.feed(format(0, 1), QByteArray(400, '\0'), 0);
        // 200 ms after the first feed, so the limit on level reports cannot be what keeps the
        // handlers quiet.
        tap.feed(format(48000, 0), QByteArray(400, '\0'), 200);
        QCOMPARE(calls, 0);
        QVERIFY(MicrophoneTap::toRecogniserFormat(format(48000, 2), QByteArray()).empty());
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The class with Q_OBJECT is declared in a
// .cpp file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestMicrophoneTap)
#include "tst_MicrophoneTap.moc"

#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vesperon {

// One platform player holding one audio file, as the music player drives it.
// Made by an AudioBackend; lives on the main thread. Volume is linear, 0...1.
class AudioPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    // Routes the sound to the output device with this identifier; none, or an
    // identifier that is not present, is the system's default output.
    virtual void setOutputDevice(const std::optional<QString>& uid) = 0;
    virtual double position() const = 0;
    // The file's playing time once known; nothing before that or when it has none.
    virtual std::optional<double> duration() const = 0;

signals:
    // The file played to its end.
    void ended();
    // The file cannot be opened or played; `reason` is the platform's, for the log.
    void failed(const QString& reason);
};

// Makes players and answers which output devices are present. The music player
// is built on this so that its transport can be driven by a fake in tests.
// Main thread.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::unique_ptr<AudioPlayer> makePlayer(const QUrl& url) = 0;
    virtual bool isOutputAvailable(const QString& uid) const = 0;
};

} // namespace vesperon

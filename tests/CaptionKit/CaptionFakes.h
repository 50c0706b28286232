#pragma once

#include <CaptionKit/CaptionSink.h>
#include <CaptionKit/CaptionTranslationPort.h>
#include <CaptionKit/SermonTranscribing.h>
#include <CaptionKit/TranslationKeyStoring.h>
#include <Platform/Settings/Settings.h>

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vesperon::test {

// What the outputs were told, in order.
class RecordingSink : public CaptionSink {
public:
    void setLiveCaption(const QString& text) override { captions.append(text); }
    void setCaptionPriority(CaptionPriority priority) override { priorities.append(priority); }
    void setCaptionsOnAudience(bool shows) override { audience.append(shows); }

    QStringList captions;
    QList<CaptionPriority> priorities;
    QList<bool> audience;
};

// A transcriber the test drives by hand: it keeps the callbacks of its start,
// ends the start when told, and counts its stops.
class ManualTranscriber : public SermonTranscribing {
public:
    void start(const std::optional<QString>& deviceUID, Downloading downloading, Events events,
               Started started) override
    {
        device = deviceUID;
        this->downloading = std::move(downloading);
        this->events = std::move(events);
        this->started = std::move(started);
    }
    void stop(std::function<void()> stopped) override
    {
        ++stopCalls;
        if (stopped)
            stopped();
    }

    void finishStart(std::exception_ptr error = nullptr) { started(error); }
    void send(const CaptionEvent& event) { events(event); }

    std::optional<QString> device;
    Downloading downloading;
    Events events;
    Started started;
    int stopCalls = 0;
};

// Translation that answers only when the test says so.
class ManualTranslation : public CaptionTranslationPort {
public:
    std::optional<QString> reconfigure(const TranslationChoice& choice, int firstIndex) override
    {
        resets.append(QPair<bool, int>(choice.translates, firstIndex));
        choices.append(choice);
        return choice.translates ? status : std::nullopt;
    }
    void enqueue(const QString& text, int index) override { queued.append(QPair<QString, int>(text, index)); }
    TranslationKeyStoring& keys() override { return keyStore; }

    std::optional<QString> status;
    QList<QPair<bool, int>> resets;
    QList<TranslationChoice> choices;
    QList<QPair<QString, int>> queued;
    InMemoryKeyStore keyStore;
};

// Every setting the caption controller stores, so each test starts from the defaults.
inline bool removeCaptionSettings()
{
    for (const char* key : {"sermonCaptionInput", "sermonCaptionPriority", "sermonCaptionSaves", "sermonTranslates",
                            "sermonTranslationEngine", "sermonTranslationProvider", "sermonTranslationLanguage",
                            "sermonTranslationDisplay"})
        if (!Settings::remove(QString::fromLatin1(key)))
            return false;
    return true;
}

} // namespace vesperon::test

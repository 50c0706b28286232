/*
 * Lets a test drive session code without real displays or files: answers come from public fields
 * the test sets, and commands are appended as short text to one list. Commands do not feed back
 * into the answers, so starting an audience output leaves the audience display ID as it was; of
 * the commands, only opening changes the open item. Opens and the wait for outputs finish inside
 * the call by default, or are parked until the test releases them, so the moments in between can
 * be tested.
 */
#pragma once

#include <ServiceKit/Session/SessionLive.h>

#include <QStringList>

#include <functional>
#include <utility>

namespace vesperon::test {

// The live side of the session as a record of what was asked of it, in order.
class RecordingSessionLive : public SessionLive {
public:
    LibraryItemPtr openItem() const override { return m_open; }
    std::optional<int> liveIndex() const override { return live; }
    std::optional<QString> backgroundPath() const override { return background; }
    std::optional<quint32> audienceDisplayID() const override { return audience; }
    std::optional<quint32> stageDisplayID() const override { return stage; }
    bool showsLogo() const override { return logo; }

    // A bool goes through arg() as a number, so the entries read runningOrder:1 and
    // runningOrder:0.
    void setShowsRunningOrder(bool shows) override { calls << QStringLiteral("runningOrder:%1").arg(shows); }
    void setBackground(const MediaItem& item) override { calls << QStringLiteral("background:") + item.url.fileName(); }
    // Opened at once, unless opens are held: then the test ends the read
    // with finishOpen.
    void open(const LibraryItemPtr& item, std::function<void(bool opened)> done) override
    {
        calls << QStringLiteral("open:") + item->info.url.fileName();
        if (holdsOpens) {
            // There is room for one held open: another open before finishOpen() takes its place,
            // and the first done is dropped uncalled.
            m_pending = {item, std::move(done)};
            return;
        }
        m_open = item;
        done(true);
    }
    void finishOpen(bool opened)
    {
        // Emptied before done runs, so done may itself ask for another held open without losing
        // it. With opened false the former item stays open.
        auto [item, done] = std::exchange(m_pending, {});
        if (opened)
            m_open = item;
        if (done)
            done(opened);
    }
    int openSlideCount() const override { return slideCount; }
    void stageSlide(int index, bool showsLogo) override
    {
        calls << QStringLiteral("stage:%1").arg(index) + (showsLogo ? QStringLiteral("+logo") : QString());
    }
    QList<quint32> connectedDisplays() const override { return connected; }
    // At once, unless the outputs are held unknown: then the test ends the wait with outputsKnown.
    void whenOutputsKnown(std::function<void()> then) override
    {
        if (holdsOutputs) {
            m_outputsWait = std::move(then);
            return;
        }
        then();
    }
    void outputsKnown()
    {
        // Cleared first, so a callback that calls whenOutputsKnown() again is answered at once
        // instead of being parked.
        holdsOutputs = false;
        if (auto then = std::exchange(m_outputsWait, {}))
            then();
    }
    void startAudienceOutput(quint32 id) override { calls << QStringLiteral("audience:%1").arg(id); }
    void startStageOutput(quint32 id) override { calls << QStringLiteral("stageOutput:%1").arg(id); }

    void setOpenItem(LibraryItemPtr item) { m_open = std::move(item); }

    QStringList calls;
    std::optional<int> live;
    std::optional<QString> background;
    std::optional<quint32> audience;
    std::optional<quint32> stage;
    bool logo = false;
    int slideCount = 0;
    QList<quint32> connected;
    bool holdsOpens = false;
    bool holdsOutputs = false;

private:
    LibraryItemPtr m_open;
    std::pair<LibraryItemPtr, std::function<void(bool)>> m_pending;
    std::function<void()> m_outputsWait;
};

} // namespace vesperon::test

#include "LiveOutputRoles.h"

#include <LiveKit/LiveKitLog.h>

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <utility>

namespace vesperon {

LiveOutputRoles::LiveOutputRoles(OutputDisplays& displays, Hooks hooks, QObject* parent)
    : QObject(parent), m_displays(displays), m_hooks(std::move(hooks))
{
    // The displays may call back from behind a queue after the roles went; a
    // guarded pointer makes such a late call do nothing.
    const QPointer<LiveOutputRoles> self(this);
    m_displays.onScreensChanged = [self] {
        if (self)
            self->handleScreensChanged();
    };
    m_displays.onRequestStop = [self](quint32 displayID) {
        if (self)
            self->handleOutputStopRequest(displayID);
    };
    m_displays.onMainThreadRecovered = [self] {
        if (self)
            self->noteMainThreadRecovered();
    };
    m_displays.onWindowClosed = [self](quint32 displayID) {
        if (self)
            self->handleOutputWindowClosed(displayID);
    };
    m_displays.onOutputsAdopted = [self](const QList<OutputConfiguration>& windows) {
        if (self)
            self->adoptOutputs(windows);
    };
    m_displays.onEarlierWindowsKnown = [self] {
        if (self)
            emit self->earlierWindowsKnown();
    };
}

LiveOutputRoles::~LiveOutputRoles()
{
    // The display port is shared and may outlive the roles.
    m_displays.onScreensChanged = nullptr;
    m_displays.onRequestStop = nullptr;
    m_displays.onMainThreadRecovered = nullptr;
    m_displays.onWindowClosed = nullptr;
    m_displays.onOutputsAdopted = nullptr;
    m_displays.onEarlierWindowsKnown = nullptr;
}

QString LiveOutputRoles::recoveryNotice()
{
    return QStringLiteral("앱이 잠시 멈춰 커서를 되돌렸습니다 — 큰 파일을 넣는 중이었다면 끝날 때까지 기다려 주세요");
}

void LiveOutputRoles::setRole(std::optional<quint32>& field, std::optional<quint32> value)
{
    if (field == value)
        return;
    field = value;
    emit rolesChanged();
}

void LiveOutputRoles::clearIf(std::optional<quint32>& field, quint32 displayID)
{
    if (field == displayID)
        setRole(field, std::nullopt);
}

OutputConfiguration LiveOutputRoles::configurationFor(quint32 displayID, OutputRole role) const
{
    OutputConfiguration configuration;
    configuration.displayID = displayID;
    configuration.role = role;
    configuration.isEnabled = true;
    configuration.theme =
        role == OutputRole::audience && m_hooks.audienceTheme ? m_hooks.audienceTheme() : SlideTheme::sanctuary();
    if (role == OutputRole::broadcast && m_hooks.broadcastStyle)
        configuration.broadcastStyle = m_hooks.broadcastStyle();
    if (role == OutputRole::stage) {
        configuration.stageLayout = m_stageLayout;
        configuration.stagePictureLayout = m_stagePictureLayout;
    }
    return configuration;
}

void LiveOutputRoles::reconfigureStage()
{
    if (!m_stageScreenID)
        return;
    // What start-up hands over is no reason to change a stage window an
    // earlier run left showing; the operator's change is.
    if (showsAdoptedStage() && isPuttingBack())
        return;
    m_adoptedStage.reset();
    m_displays.configure(stageConfiguration(*m_stageScreenID));
}

// An equal layout would give the stage display the very configuration it
// has: the editor and the stage tab may both hand the same one over. A stage
// window taken over may show another, and takes the operator's.
void LiveOutputRoles::setStageLayout(const StageLayout& layout)
{
    const bool changed = layout != m_stageLayout;
    if (!changed && !(showsAdoptedStage() && !isPuttingBack()))
        return;
    m_stageLayout = layout;
    reconfigureStage();
    if (changed)
        emit stageLayoutsChanged();
}

void LiveOutputRoles::setStagePictureLayout(const std::optional<StageLayout>& layout)
{
    const bool changed = layout != m_stagePictureLayout;
    if (!changed && !(showsAdoptedStage() && !isPuttingBack()))
        return;
    m_stagePictureLayout = layout;
    reconfigureStage();
    if (changed)
        emit stageLayoutsChanged();
}

OutputConfiguration LiveOutputRoles::stageConfiguration(quint32 displayID) const
{
    return configurationFor(displayID, OutputRole::stage);
}

void LiveOutputRoles::leaveEarlierDisplay(std::optional<quint32> earlier, quint32 displayID)
{
    // A role moving to another display takes its window with it; left open,
    // the earlier window would go on showing the picture with no role to stop
    // it. The new window opens first, so live output never ends in between.
    if (earlier && *earlier != displayID)
        m_displays.removeOutput(*earlier);
}

std::optional<quint32>& LiveOutputRoles::fieldFor(OutputRole role)
{
    switch (role) {
    case OutputRole::stage:
        return m_stageScreenID;
    case OutputRole::broadcast:
        return m_broadcastScreenID;
    case OutputRole::audience:
        break;
    }
    return m_activeScreenID;
}

void LiveOutputRoles::closeStrays(std::optional<quint32> except)
{
    const QSet<quint32> strays = std::exchange(m_strays, {});
    for (const quint32 displayID : strays) {
        if (displayID != except)
            m_displays.removeOutput(displayID);
    }
}

void LiveOutputRoles::startAudienceOutput(quint32 displayID)
{
    closeStrays(displayID);
    const std::optional<quint32> earlier = m_activeScreenID;
    // The display stops being the stage display too: its configuration is
    // replaced, and a stage layout change must not turn it back.
    clearIf(m_stageScreenID, displayID);
    clearIf(m_broadcastScreenID, displayID);
    setRole(m_activeScreenID, displayID);
    m_displays.configure(configurationFor(displayID, OutputRole::audience));
    leaveEarlierDisplay(earlier, displayID);
    if (m_hooks.pushOutput)
        m_hooks.pushOutput(false);
}

void LiveOutputRoles::startStageOutput(quint32 displayID)
{
    closeStrays(displayID);
    const std::optional<quint32> earlier = m_stageScreenID;
    clearIf(m_activeScreenID, displayID);
    clearIf(m_broadcastScreenID, displayID);
    setRole(m_stageScreenID, displayID);
    m_adoptedStage.reset();
    m_displays.configure(stageConfiguration(displayID));
    leaveEarlierDisplay(earlier, displayID);
    if (m_hooks.pushOutput)
        m_hooks.pushOutput(false);
}

void LiveOutputRoles::startBroadcastOutput(quint32 displayID)
{
    closeStrays(displayID);
    const std::optional<quint32> earlier = m_broadcastScreenID;
    clearIf(m_activeScreenID, displayID);
    clearIf(m_stageScreenID, displayID);
    setRole(m_broadcastScreenID, displayID);
    m_displays.configure(configurationFor(displayID, OutputRole::broadcast));
    leaveEarlierDisplay(earlier, displayID);
    if (m_hooks.pushOutput)
        m_hooks.pushOutput(false);
}

void LiveOutputRoles::stopAudienceOutput()
{
    closeStrays();
    if (!m_activeScreenID)
        return;
    m_displays.removeOutput(*m_activeScreenID);
    setRole(m_activeScreenID, std::nullopt);
    refreshLiveOutput();
    if (m_hooks.livePositionChanged)
        m_hooks.livePositionChanged();
}

void LiveOutputRoles::stopStageOutput()
{
    closeStrays();
    if (!m_stageScreenID)
        return;
    m_displays.removeOutput(*m_stageScreenID);
    setRole(m_stageScreenID, std::nullopt);
    refreshLiveOutput();
    // The session records the stage display; it must not name a stopped one.
    if (m_hooks.livePositionChanged)
        m_hooks.livePositionChanged();
}

void LiveOutputRoles::stopBroadcastOutput()
{
    closeStrays();
    if (!m_broadcastScreenID)
        return;
    m_displays.removeOutput(*m_broadcastScreenID);
    setRole(m_broadcastScreenID, std::nullopt);
    refreshLiveOutput();
    if (m_hooks.livePositionChanged)
        m_hooks.livePositionChanged();
}

void LiveOutputRoles::stopAllOutputs()
{
    if (m_hooks.releaseOutputLock)
        m_hooks.releaseOutputLock();
    // Every window goes, those no role took too.
    m_strays.clear();
    m_displays.removeAllOutputs();
    setRole(m_activeScreenID, std::nullopt);
    setRole(m_stageScreenID, std::nullopt);
    setRole(m_broadcastScreenID, std::nullopt);
    refreshLiveOutput();
    if (m_hooks.livePositionChanged)
        m_hooks.livePositionChanged();
}

void LiveOutputRoles::refreshLiveOutput()
{
    const bool was = m_hasLiveOutput;
    m_hasLiveOutput = m_displays.hasOpenOutputs();
    if (was != m_hasLiveOutput)
        emit rolesChanged();
    if (was && !m_hasLiveOutput && onLiveOutputEnded)
        onLiveOutputEnded();
}

void LiveOutputRoles::resumeOutputs(const SessionDisplays& displays)
{
    if (qEnvironmentVariable("VESPERON_RESUME_OUTPUT") != QLatin1String("1"))
        return;
    QSet<quint32> attached;
    for (const AvailableScreen& screen : m_displays.availableScreens())
        attached.insert(screen.id);
    if (displays.audienceDisplayID && attached.contains(*displays.audienceDisplayID))
        startAudienceOutput(*displays.audienceDisplayID);
    if (displays.stageDisplayID && attached.contains(*displays.stageDisplayID) &&
        displays.stageDisplayID != displays.audienceDisplayID)
        startStageOutput(*displays.stageDisplayID);
}

void LiveOutputRoles::handleOutputStopRequest(quint32 displayID)
{
    if (m_stageScreenID == displayID && m_activeScreenID != displayID)
        stopStageOutput();
    else if (m_broadcastScreenID == displayID)
        stopBroadcastOutput();
    else
        stopAllOutputs();
}

void LiveOutputRoles::handleOutputWindowClosed(quint32 displayID)
{
    if (m_activeScreenID == displayID) {
        stopAudienceOutput();
    } else if (m_stageScreenID == displayID) {
        stopStageOutput();
    } else if (m_broadcastScreenID == displayID) {
        stopBroadcastOutput();
    } else {
        // A window no role names any more: it goes all the same.
        m_strays.remove(displayID);
        m_displays.removeOutput(displayID);
        refreshLiveOutput();
    }
}

void LiveOutputRoles::handleScreensChanged()
{
    refreshLiveOutput();
    // What is on air did not change by the operator's hand.
    const auto push = [this] {
        if (m_hooks.pushOutput)
            m_hooks.pushOutput(false);
    };
    if (m_hooks.putBack)
        m_hooks.putBack(push);
    else
        push();
}

void LiveOutputRoles::adoptOutputs(const QList<OutputConfiguration>& windows)
{
    QSet<quint32> attached;
    for (const AvailableScreen& screen : m_displays.availableScreens())
        attached.insert(screen.id);
    const auto adopt = [&] {
        for (const OutputConfiguration& window : windows) {
            // A display this run gave a role of its own is configured as that role already.
            if (m_activeScreenID == window.displayID || m_stageScreenID == window.displayID ||
                m_broadcastScreenID == window.displayID)
                continue;
            std::optional<quint32>& field = fieldFor(window.role);
            if (field || !window.isEnabled || !attached.contains(window.displayID)) {
                qCInfo(lcLiveKit) << "LiveOutputRoles: a window left open on display" << window.displayID << "as"
                                  << OutputRoles::table.word(window.role)
                                  << "takes no role; it closes with the next output change";
                m_strays.insert(window.displayID);
                continue;
            }
            qCInfo(lcLiveKit) << "LiveOutputRoles: taking over the" << OutputRoles::table.word(window.role)
                              << "window left open on display" << window.displayID;
            setRole(field, window.displayID);
            if (window.role == OutputRole::stage)
                m_adoptedStage = window.displayID;
            // Handed back exactly as it is shown: the outputs find nothing to change.
            m_displays.configure(window);
        }
        refreshLiveOutput();
    };
    if (m_hooks.putBack)
        m_hooks.putBack(adopt);
    else
        adopt();
    // The session records the displays that now carry the roles.
    if (m_hooks.livePositionChanged)
        m_hooks.livePositionChanged();
}

QList<quint32> LiveOutputRoles::strayDisplays() const
{
    QList<quint32> displays(m_strays.begin(), m_strays.end());
    std::sort(displays.begin(), displays.end());
    return displays;
}

void LiveOutputRoles::noteMainThreadRecovered()
{
    qCInfo(lcLiveKit) << "main thread recovered; pointer given back";
    emit noticeRaised(recoveryNotice());
}

} // namespace vesperon

#include "moc_LiveOutputRoles.cpp"

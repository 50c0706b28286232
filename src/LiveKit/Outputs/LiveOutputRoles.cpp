#include "LiveOutputRoles.h"

#include <LiveKit/LiveKitLog.h>

#include <QPointer>
#include <QSet>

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
}

LiveOutputRoles::~LiveOutputRoles()
{
    // The display port is shared and may outlive the roles.
    m_displays.onScreensChanged = nullptr;
    m_displays.onRequestStop = nullptr;
    m_displays.onMainThreadRecovered = nullptr;
    m_displays.onWindowClosed = nullptr;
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
    if (m_stageScreenID)
        m_displays.configure(stageConfiguration(*m_stageScreenID));
}

// An equal layout would give the stage display the very configuration it
// has: the editor and the stage tab may both hand the same one over.
void LiveOutputRoles::setStageLayout(const StageLayout& layout)
{
    if (layout == m_stageLayout)
        return;
    m_stageLayout = layout;
    reconfigureStage();
    emit stageLayoutsChanged();
}

void LiveOutputRoles::setStagePictureLayout(const std::optional<StageLayout>& layout)
{
    if (layout == m_stagePictureLayout)
        return;
    m_stagePictureLayout = layout;
    reconfigureStage();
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

void LiveOutputRoles::startAudienceOutput(quint32 displayID)
{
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
    const std::optional<quint32> earlier = m_stageScreenID;
    clearIf(m_activeScreenID, displayID);
    clearIf(m_broadcastScreenID, displayID);
    setRole(m_stageScreenID, displayID);
    m_displays.configure(stageConfiguration(displayID));
    leaveEarlierDisplay(earlier, displayID);
    if (m_hooks.pushOutput)
        m_hooks.pushOutput(false);
}

void LiveOutputRoles::startBroadcastOutput(quint32 displayID)
{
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
        m_displays.removeOutput(displayID);
        refreshLiveOutput();
    }
}

void LiveOutputRoles::handleScreensChanged()
{
    refreshLiveOutput();
    if (m_hooks.pushOutput)
        m_hooks.pushOutput(false);
}

void LiveOutputRoles::noteMainThreadRecovered()
{
    qCInfo(lcLiveKit) << "main thread recovered; pointer given back";
    emit noticeRaised(recoveryNotice());
}

} // namespace vesperon

#include "moc_LiveOutputRoles.cpp"

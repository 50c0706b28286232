#include "MediaBinDrag.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>

namespace vesperon {

QStringList movingID(const QString& id, int index, const QStringList& list)
{
    const qsizetype at = list.indexOf(id);
    if (at < 0)
        return list;
    QStringList result = list;
    result.removeAt(at);
    result.insert(std::clamp<qsizetype>(index, 0, result.size()), id);
    return result;
}

namespace {

qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

} // namespace

MediaBinDrag::MediaBinDrag(ButtonProbe isButtonDown, Clock now, QObject* parent)
    : QObject(parent)
    , m_isButtonDown(isButtonDown ? std::move(isButtonDown) : ButtonProbe([] {
        return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    }))
    , m_now(now ? std::move(now) : Clock(monotonicMs))
{
    m_watcher.setInterval(kPollIntervalMs);
    connect(&m_watcher, &QTimer::timeout, this, &MediaBinDrag::poll);
}

void MediaBinDrag::begin(const QString& id)
{
    reset();
    m_draggingID = id;
    startWatcher();
}

void MediaBinDrag::reset()
{
    setPreview(std::nullopt);
    setCarriedID(std::nullopt);
    m_draggingID.reset();
    m_original.clear();
    m_releasedAt.reset();
    m_watcher.stop();
}

void MediaBinDrag::startWatcher()
{
    m_watcher.start();
}

bool MediaBinDrag::isActive() const
{
    return m_draggingID && (!m_releasedAt || m_now() - *m_releasedAt < kReleaseGraceMs);
}

void MediaBinDrag::hover(const QString& target, const QStringList& order)
{
    if (!m_draggingID || !order.contains(*m_draggingID) || !order.contains(target))
        return;
    if (!m_preview)
        m_original = order;
    const QStringList current = m_preview ? *m_preview : order;
    const qsizetype at = current.indexOf(target);
    if (at < 0)
        return;
    setPreview(movingID(*m_draggingID, int(at), current));
    setCarriedID(m_draggingID);
}

std::optional<QStringList> MediaBinDrag::finish()
{
    std::optional<QStringList> result;
    if (m_preview && *m_preview != m_original)
        result = m_preview;
    reset();
    return result;
}

void MediaBinDrag::poll()
{
    if (!m_draggingID)
        return;
    if (!m_releasedAt) {
        if (!m_isButtonDown())
            m_releasedAt = m_now();
        return;
    }
    if (!isActive()) {
        reset();
        emit abandoned();
    }
}

void MediaBinDrag::noteReleased()
{
    if (m_draggingID && !m_releasedAt)
        m_releasedAt = m_now();
}

void MediaBinDrag::setPreview(const std::optional<QStringList>& preview)
{
    if (m_preview == preview)
        return;
    m_preview = preview;
    emit previewChanged();
}

void MediaBinDrag::setCarriedID(const std::optional<QString>& id)
{
    if (m_carriedID == id)
        return;
    m_carriedID = id;
    emit carriedIDChanged();
}

namespace {

bool isActive(const MediaBinDrag* drag)
{
    return drag && drag->isActive();
}

void tellTargeted(const std::function<void(bool)>& set, bool targeted)
{
    if (set)
        set(targeted);
}

bool commitFinished(MediaBinDrag* drag, const std::function<void(const QStringList&)>& commit)
{
    if (const std::optional<QStringList> order = drag->finish(); order && commit)
        commit(*order);
    return true;
}

} // namespace

bool MediaCellDropDelegate::dropEntered() const
{
    if (!isActive(drag)) {
        tellTargeted(this->setTargeted, true);
        return false;
    }
    const std::optional<QStringList> before = drag->preview();
    drag->hover(target, order);
    return drag->preview() != before;
}

DropProposal MediaCellDropDelegate::dropUpdated() const
{
    return isActive(drag) ? DropProposal::move : DropProposal::copy;
}

void MediaCellDropDelegate::dropExited() const
{
    tellTargeted(this->setTargeted, false);
}

bool MediaCellDropDelegate::performDrop() const
{
    tellTargeted(this->setTargeted, false);
    if (!isActive(drag)) {
        if (importDrop)
            importDrop();
        return true;
    }
    return commitFinished(drag, commit);
}

bool MediaBinDropDelegate::validateDrop(bool carriesFileURLs) const
{
    if (!carriesFileURLs)
        return false;
    return commit ? true : !isActive(drag);
}

void MediaBinDropDelegate::dropEntered() const
{
    if (!isActive(drag))
        tellTargeted(this->setTargeted, true);
}

DropProposal MediaBinDropDelegate::dropUpdated() const
{
    if (!isActive(drag))
        return DropProposal::copy;
    return commit ? DropProposal::move : DropProposal::forbidden;
}

void MediaBinDropDelegate::dropExited() const
{
    tellTargeted(this->setTargeted, false);
}

bool MediaBinDropDelegate::performDrop() const
{
    tellTargeted(this->setTargeted, false);
    if (!isActive(drag)) {
        if (importDrop)
            importDrop();
        return true;
    }
    if (!commit)
        return false;
    return commitFinished(drag, commit);
}

} // namespace vesperon

#include "moc_MediaBinDrag.cpp"

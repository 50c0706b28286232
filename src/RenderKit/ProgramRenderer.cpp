#include "ProgramRenderer.h"
#include "SlideRenderer.h"

#include <SongKit/Model/SongCodec.h>

#include <QCoreApplication>

#include <algorithm>

namespace vesperon {

bool SlidePictureKey::operator==(const SlidePictureKey& other) const
{
    if (documentSize != other.documentSize || pixelSize != other.pixelSize ||
        devicePixelRatio != other.devicePixelRatio || !(theme == other.theme))
        return false;
    if (slide == other.slide)
        return true;
    if (!slide || !other.slide || slide->uuid != other.slide->uuid)
        return false;
    return SongCodec::sameContent(*slide, *other.slide);
}

ProgramRenderer::ProgramRenderer()
{
    // One thread that stays: pictures are drawn one after another, in the order asked for.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
    m_thread.setObjectName(QStringLiteral("ProgramRenderer"));
}

ProgramRenderer::~ProgramRenderer()
{
    // A picture still being drawn posts its result to this object: wait for it.
    m_thread.waitForDone();
}

ProgramRenderer& ProgramRenderer::shared()
{
    // Goes with the application object, so that its thread ends while Qt's
    // per-thread data still exists; made again should anything ask after that.
    static QPointer<ProgramRenderer> renderer;
    if (!renderer) {
        renderer = new ProgramRenderer;
        if (QCoreApplication* application = QCoreApplication::instance()) {
            renderer->setParent(application);
            // No picture is drawn while the application takes its fonts down.
            connect(application, &QCoreApplication::aboutToQuit, renderer, [] { renderer->m_thread.waitForDone(); });
        }
    }
    return *renderer;
}

void ProgramRenderer::request(const SlidePictureKey& key, QObject* receiver, Delivery deliver)
{
    if (!receiver)
        return;
    watch(receiver);
    const quint64 ticket = ++m_nextTicket;
    m_tickets.insert(receiver, ticket);

    if (const std::optional<QImage> picture = held(key)) {
        deliver(*picture);
        return;
    }
    Waiter waiter{QPointer<QObject>(receiver), ticket, std::move(deliver)};
    if (m_running && m_running->key == key) {
        m_running->waiters.append(std::move(waiter));
        return;
    }
    for (Job& job : m_queue) {
        if (job.key == key) {
            job.waiters.append(std::move(waiter));
            return;
        }
    }
    m_queue.append(Job{key, {std::move(waiter)}});
    startNext();
}

void ProgramRenderer::cancel(QObject* receiver)
{
    // A ticket nobody holds: whatever the receiver waits for is no longer wanted.
    if (m_tickets.contains(receiver))
        m_tickets.insert(receiver, ++m_nextTicket);
}

void ProgramRenderer::watch(QObject* receiver)
{
    if (m_watched.contains(receiver))
        return;
    m_watched.insert(receiver);
    connect(receiver, &QObject::destroyed, this, [this, receiver] {
        m_watched.remove(receiver);
        m_tickets.remove(receiver);
        if (m_audienceSizes.remove(receiver))
            updateAudienceSize();
    });
}

void ProgramRenderer::setAudienceSize(QObject* view, std::optional<PictureSize> size)
{
    if (!view)
        return;
    if (size && !size->pixels.isEmpty()) {
        watch(view);
        m_audienceSizes.insert(view, *size);
    } else {
        m_audienceSizes.remove(view);
    }
    updateAudienceSize();
}

void ProgramRenderer::updateAudienceSize()
{
    std::optional<PictureSize> largest;
    for (const PictureSize& size : std::as_const(m_audienceSizes)) {
        const auto area = [](const PictureSize& s) { return qint64(s.pixels.width()) * s.pixels.height(); };
        // The size shown now wins a tie, so two equal displays never swap it.
        if (!largest || area(size) > area(*largest) ||
            (area(size) == area(*largest) && m_audienceSize && size == *m_audienceSize))
            largest = size;
    }
    if (largest == m_audienceSize)
        return;
    m_audienceSize = largest;
    emit audienceSizeChanged();
}

std::optional<QImage> ProgramRenderer::held(const SlidePictureKey& key) const
{
    for (const auto& [heldKey, picture] : m_held) {
        if (heldKey == key)
            return picture;
    }
    return std::nullopt;
}

bool ProgramRenderer::isWanted(const Waiter& waiter) const
{
    return waiter.receiver && m_tickets.value(waiter.receiver.data()) == waiter.ticket;
}

void ProgramRenderer::startNext()
{
    if (m_running)
        return;
    while (!m_queue.isEmpty()) {
        Job job = m_queue.takeFirst();
        const bool wanted =
            std::any_of(job.waiters.cbegin(), job.waiters.cend(), [this](const Waiter& w) { return isWanted(w); });
        if (!wanted)
            continue;
        m_running = std::move(job);
        break;
    }
    if (!m_running)
        return;
    const SlidePictureKey key = m_running->key;
    m_thread.start([this, key] {
        QImage picture;
        if (key.slide) {
            if (std::optional<QImage> drawn =
                    SlideRenderer::render(*key.slide, key.documentSize, QSizeF(key.pixelSize), key.theme)) {
                picture = std::move(*drawn);
                // Set here, once: setting it on the main thread would copy the pixels.
                picture.setDevicePixelRatio(key.devicePixelRatio);
            }
        }
        // Dropped with the renderer when it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, picture] { finished(picture); }, Qt::QueuedConnection);
    });
}

void ProgramRenderer::finished(const QImage& picture)
{
    if (!m_running)
        return;
    Job job = std::move(*m_running);
    m_running.reset();
    hold(job.key, picture);
    for (const Waiter& waiter : job.waiters) {
        if (isWanted(waiter))
            waiter.deliver(picture);
    }
    startNext();
}

void ProgramRenderer::hold(const SlidePictureKey& key, const QImage& picture)
{
    for (qsizetype index = 0; index < m_held.size(); ++index) {
        if (m_held[index].first == key) {
            m_held.removeAt(index);
            break;
        }
    }
    m_held.prepend({key, picture});
    while (m_held.size() > heldPictures)
        m_held.removeLast();
}

} // namespace vesperon

#include "moc_ProgramRenderer.cpp"

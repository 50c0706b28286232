#include "ProgramRenderer.h"
#include <RenderKit/Slides/SlideRenderer.h>

#include <SongKit/Model/Slide.h>

#include <QColor>
#include <QColorSpace>
#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace vesperon {

namespace {

// Whether the two themes draw this slide alike: without text only the
// background rules and the inset draw anything.
bool drawAlike(const Slide& slide, const SlideTheme& one, const SlideTheme& other)
{
    if (one == other)
        return true;
    if (!slide.textElements().isEmpty())
        return false;
    return one.showsBackground == other.showsBackground && one.safeAreaInset == other.safeAreaInset &&
           (one.showsBackground || one.fallbackBackgroundColor == other.fallbackBackgroundColor);
}

} // namespace

bool SlidePictureKey::operator==(const SlidePictureKey& other) const
{
    if (documentSize != other.documentSize || pixelSize != other.pixelSize ||
        devicePixelRatio != other.devicePixelRatio)
        return false;
    if (slide != other.slide) {
        if (!slide || !other.slide || slide->uuid != other.slide->uuid || *slide != *other.slide)
            return false;
    }
    return slide ? drawAlike(*slide, theme, other.theme) : theme == other.theme;
}

ProgramRenderer::ProgramRenderer()
{
    // One thread that stays: pictures are drawn one after another, in the order asked for.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
    m_thread.setObjectName(QStringLiteral("ProgramRenderer"));
    m_clock.start();
    m_prewarmTimer.setSingleShot(true);
    m_prewarmTimer.setInterval(prewarmDelayMs);
    connect(&m_prewarmTimer, &QTimer::timeout, this, &ProgramRenderer::startPrewarm);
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
    if (const std::optional<SlidePictureKey> source = scaledSource(key, receiver)) {
        requestScaled(*source, key, std::move(waiter));
        return;
    }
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
    m_queue.append(Job{key, {std::move(waiter)}, {}, std::nullopt});
    startNext();
}

std::optional<SlidePictureKey> ProgramRenderer::scaledSource(const SlidePictureKey& key, QObject* receiver) const
{
    // Text is laid out for its pixel size and theme; a slide without text
    // scales down as it would be drawn.
    if (!m_audienceSize || !key.slide || !key.slide->textElements().isEmpty() || m_audienceSizes.contains(receiver))
        return std::nullopt;
    const QSize audience = m_audienceSize->pixels;
    const QSize wanted = key.pixelSize;
    if (wanted.width() < 1 || wanted.height() < 1 || wanted.width() >= audience.width() ||
        wanted.height() >= audience.height())
        return std::nullopt;
    // The same shape up to the rounding of a side: the document sits alike in both.
    const qint64 skew = qAbs(qint64(wanted.width()) * audience.height() - qint64(wanted.height()) * audience.width());
    if (skew > std::max(audience.width(), audience.height()))
        return std::nullopt;
    SlidePictureKey source = key;
    source.pixelSize = audience;
    source.devicePixelRatio = m_audienceSize->devicePixelRatio;
    // As the audience views draw it: on a clear ground, their media show
    // through; the smaller picture gets its own ground under it.
    source.theme.showsBackground = false;
    source.theme.fallbackBackgroundColor = RVColor::clear;
    return source;
}

void ProgramRenderer::requestScaled(const SlidePictureKey& source, const SlidePictureKey& key, Waiter waiter)
{
    const auto join = [&](Job& job) {
        for (Scaled& scaled : job.scaled) {
            if (scaled.key == key) {
                scaled.waiters.append(std::move(waiter));
                return;
            }
        }
        job.scaled.append(Scaled{key, {std::move(waiter)}});
    };
    // A job being drawn takes no more sizes: joined here, it is scaled once
    // the drawing is held (finished() queues what the drawing did not make).
    if (m_running && m_running->key == source) {
        join(*m_running);
        return;
    }
    for (Job& job : m_queue) {
        if (job.key == source) {
            join(job);
            return;
        }
    }
    Job job{source, {}, {}, held(source)};
    join(job);
    m_queue.append(std::move(job));
    startNext();
}

void ProgramRenderer::cancel(QObject* receiver)
{
    // A ticket nobody holds: whatever the receiver waits for is no longer wanted.
    if (m_tickets.contains(receiver))
        m_tickets.insert(receiver, ++m_nextTicket);
}

std::chrono::milliseconds ProgramRenderer::drawingFor() const
{
    const qint64 since = m_drawingSinceMs.load(std::memory_order_relaxed);
    return std::chrono::milliseconds(since < 0 ? 0 : std::max<qint64>(m_clock.elapsed() - since, 0));
}

bool ProgramRenderer::waitForDrawing(std::chrono::milliseconds bound)
{
    return m_thread.waitForDone(int(std::min<qint64>(bound.count(), std::numeric_limits<int>::max())));
}

bool ProgramRenderer::isBusy() const
{
    if (m_running || !m_queue.isEmpty())
        return true;
    return std::any_of(m_prewarms.cbegin(), m_prewarms.cend(),
                       [this](const SlidePictureKey& key) { return !held(key); });
}

void ProgramRenderer::prewarm(const SlidePictureKey& key, QObject* receiver)
{
    if (!receiver)
        return;
    if (!key.slide) {
        m_prewarms.remove(receiver);
        return;
    }
    watch(receiver);
    m_prewarms.insert(receiver, key);
    if (!m_running && m_queue.isEmpty() && !m_prewarmTimer.isActive())
        m_prewarmTimer.start();
}

void ProgramRenderer::startPrewarm()
{
    // Pictures views wait for come first; finished() starts the wait again.
    if (m_running || !m_queue.isEmpty())
        return;
    for (auto it = m_prewarms.begin(); it != m_prewarms.end();) {
        const SlidePictureKey key = it.value();
        it = m_prewarms.erase(it);
        if (held(key))
            continue;
        m_running = Job{key, {}, {}, std::nullopt};
        launch();
        return;
    }
}

void ProgramRenderer::watch(QObject* receiver)
{
    if (m_watched.contains(receiver))
        return;
    m_watched.insert(receiver);
    connect(receiver, &QObject::destroyed, this, [this, receiver] {
        m_watched.remove(receiver);
        m_tickets.remove(receiver);
        m_prewarms.remove(receiver);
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

bool ProgramRenderer::isWanted(const Job& job) const
{
    const auto wanted = [this](const Waiter& waiter) { return isWanted(waiter); };
    if (std::any_of(job.waiters.cbegin(), job.waiters.cend(), wanted))
        return true;
    return std::any_of(job.scaled.cbegin(), job.scaled.cend(), [&](const Scaled& scaled) {
        return std::any_of(scaled.waiters.cbegin(), scaled.waiters.cend(), wanted);
    });
}

void ProgramRenderer::startNext()
{
    if (m_running)
        return;
    while (!m_queue.isEmpty()) {
        Job job = m_queue.takeFirst();
        if (!isWanted(job))
            continue;
        m_running = std::move(job);
        break;
    }
    if (!m_running) {
        // Idle: the views draw their frames, then the pictures named ahead are drawn.
        if (!m_prewarms.isEmpty())
            m_prewarmTimer.start();
        return;
    }
    launch();
}

void ProgramRenderer::launch()
{
    const SlidePictureKey key = m_running->key;
    const std::optional<QImage> held = m_running->held;
    struct Size {
        QSize pixels;
        double ratio = 1;
        QColor ground;
    };
    QList<Size> sizes;
    for (const Scaled& scaled : std::as_const(m_running->scaled)) {
        const SlideTheme& theme = scaled.key.theme;
        const RVColor ground = theme.showsBackground && scaled.key.slide ? scaled.key.slide->backgroundColor
                                                                         : theme.fallbackBackgroundColor;
        sizes.append({scaled.key.pixelSize, scaled.key.devicePixelRatio,
                      ground.alpha > 0 ? ground.qColor() : QColor(Qt::transparent)});
    }
    PictureBuffers* buffers = &m_buffers;
    m_thread.start([this, key, held, sizes, buffers] {
        m_drawingSinceMs.store(m_clock.elapsed(), std::memory_order_relaxed);
        QImage picture;
        if (held) {
            picture = *held;
        } else if (key.slide) {
            if (std::optional<QImage> drawn = SlideRenderer::render(*key.slide, key.documentSize, QSizeF(key.pixelSize),
                                                                    key.theme, std::nullopt, buffers)) {
                picture = std::move(*drawn);
                // Set here, once: setting it on the main thread would copy the pixels.
                picture.setDevicePixelRatio(key.devicePixelRatio);
            }
        }
        QList<QImage> scaled;
        for (const Size& size : sizes) {
            QImage smaller;
            if (!picture.isNull()) {
                smaller = picture.scaled(size.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                if (size.ground.alpha() > 0) {
                    QImage grounded(smaller.size(), QImage::Format_ARGB32_Premultiplied);
                    grounded.setColorSpace(picture.colorSpace());
                    grounded.fill(size.ground);
                    QPainter painter(&grounded);
                    painter.drawImage(0, 0, smaller);
                    painter.end();
                    smaller = std::move(grounded);
                }
                smaller.setDevicePixelRatio(size.ratio);
            }
            scaled.append(smaller);
        }
        m_drawingSinceMs.store(-1, std::memory_order_relaxed);
        // Dropped with the renderer when it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, picture, scaled] { finished(picture, scaled); }, Qt::QueuedConnection);
    });
}

void ProgramRenderer::finished(const QImage& picture, const QList<QImage>& scaledPictures)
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
    Job late{job.key, {}, {}, picture};
    for (qsizetype index = 0; index < job.scaled.size(); ++index) {
        Scaled& scaled = job.scaled[index];
        if (index >= scaledPictures.size()) {
            // Joined while the drawing ran.
            late.scaled.append(std::move(scaled));
            continue;
        }
        hold(scaled.key, scaledPictures.at(index));
        for (const Waiter& waiter : scaled.waiters) {
            if (isWanted(waiter))
                waiter.deliver(scaledPictures.at(index));
        }
    }
    if (!late.scaled.isEmpty())
        m_queue.prepend(std::move(late));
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

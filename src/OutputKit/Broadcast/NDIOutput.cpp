/*
 * Ties the caption words to a running NDI sender. A start loads the runtime on one worker queue,
 * and the result hops back to the main thread, where the sender is created and a first render is
 * scheduled. Renders run on a second queue and pass their frames directly to the sender. State is
 * touched only on the main thread: jobs carry copies and return through queued calls that first
 * check the weak handle m_self.
 */
#include "NDIOutput.h"

#include "NDISender.h"
#include <OutputKit/OutputLog.h>

#include <QCoreApplication>

namespace vesperon {

namespace {
constexpr auto finishWait = std::chrono::milliseconds(2000);
} // namespace

NDIOutput::NDIOutput(QObject* parent) : NDIOutput(&NDIRuntime::load, parent) {}

NDIOutput::NDIOutput(RuntimeLoader loadRuntime, QObject* parent)
    : QObject(parent)
    , m_loadRuntime(std::move(loadRuntime))
    , m_renderFrame(&NDIFrameBuffer::render)
    , m_self(std::make_shared<NDIOutput*>(this))
{
    m_renderQueue.setMaxThreadCount(1);
    m_renderQueue.setObjectName(QStringLiteral("app.vesperon.ndi.render"));
    m_loadQueue.setMaxThreadCount(1);
    m_loadQueue.setObjectName(QStringLiteral("app.vesperon.ndi.load"));
}

NDIOutput::~NDIOutput()
{
    // Clearing m_self first makes hops that are already queued find nothing. Draining the queues
    // then ensures no job is still running when the members go.
    m_self.reset();
    m_loadQueue.waitForDone();
    m_renderQueue.waitForDone();
    // A copy is kept because stop drops m_sender, and the wait below still needs the sender.
    const std::shared_ptr<NDISender> last = m_sender;
    stop();
    // The library must be given back before the program goes on to tear
    // itself down; the loop wakes at once, so this is short.
    if (last && !last->waitUntilFinished(finishWait))
        qCWarning(lcOutputKit) << "NDI sender did not end in time";
}

QString NDIOutput::sourceName()
{
    return QStringLiteral("Vesperon 방송");
}

QStringList NDIOutput::sourceNames()
{
    return {sourceName(), QStringLiteral("Vesperon Captions")};
}

void NDIOutput::update(const QString& text, const BroadcastStyle& style)
{
    if (text == m_text && style == m_style)
        return;
    m_text = text;
    m_style = style;
    scheduleRender();
}

std::optional<NDIError> NDIOutput::start()
{
    if (isRunning())
        return std::nullopt;
    m_loading = true;
    // The ticket tells apart loads that overlap: after start, stop, start, the first result
    // carries 1 while m_loadTicket is 2, so it is dropped even though m_loading is true again.
    const quint64 ticket = ++m_loadTicket;
    const std::weak_ptr<NDIOutput*> self = m_self;
    m_loadQueue.start([self, ticket, load = m_loadRuntime] {
        NDIRuntime::Result loaded = load();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ticket, loaded = std::move(loaded)] {
                if (const auto alive = self.lock())
                    (*alive)->runtimeLoaded(ticket, loaded);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void NDIOutput::runtimeLoaded(quint64 ticket, NDIRuntime::Result loaded)
{
    // Stopped while the runtime loaded, or started again after that stop: the
    // newer start's own load decides.
    if (!m_loading || ticket != m_loadTicket)
        return;
    m_loading = false;
    if (const auto* error = std::get_if<NDIError>(&loaded)) {
        qCWarning(lcOutputKit) << "NDI runtime not loaded:" << error->message() << error->detail();
        if (onFailure)
            onFailure(*error);
        return;
    }
    auto runtime = std::get<std::shared_ptr<const NDIRuntime>>(std::move(loaded));

    // The sender reports from its own thread; the report is acted on here only
    // if this output still exists and still runs that very sender.
    auto sender = std::make_shared<std::weak_ptr<NDISender>>();
    const std::weak_ptr<NDIOutput*> self = m_self;
    // The callback must exist before the sender it names, so it reads a shared slot that is filled
    // after construction and before the thread starts. The slot is weak because the sender owns
    // this callback; a strong pointer would keep the sender alive for good.
    auto reportFailure = [self, sender](const NDIError& error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, failed = *sender, error] {
                if (const auto alive = self.lock())
                    (*alive)->senderFailed(failed, error);
            },
            Qt::QueuedConnection);
    };
    m_sender = std::make_shared<NDISender>(std::move(runtime), sourceNames(), reportFailure);
    *sender = m_sender;
    m_sender->start();
    scheduleRender();
}

// Does not wait for the thread, which holds its own reference and winds down by itself. Clearing
// m_loading makes runtimeLoaded ignore a load still under way.
void NDIOutput::stop()
{
    m_loading = false;
    if (!m_sender)
        return;
    m_sender->requestStop();
    m_sender.reset();
}

void NDIOutput::senderFailed(const std::weak_ptr<NDISender>& failed, const NDIError& error)
{
    const std::shared_ptr<NDISender> reporter = failed.lock();
    // A sender stopped or replaced meanwhile has nothing more to say.
    if (!m_sender || reporter != m_sender)
        return;
    // Dropped before onFailure runs, so the handler already sees isRunning() as false.
    m_sender.reset();
    qCWarning(lcOutputKit) << "NDI output stopped:" << error.message();
    if (onFailure)
        onFailure(error);
}

void NDIOutput::scheduleRender()
{
    if (!m_sender)
        return;
    // Changes during a render collapse into one more render: if B and C arrive while A is drawn, B
    // is skipped and C follows A.
    if (m_renderInFlight) {
        m_renderAgain = true;
        return;
    }
    m_renderInFlight = true;
    const std::weak_ptr<NDIOutput*> self = m_self;
    // The job keeps the sender it was scheduled for, so a late frame cannot reach a newer one. A
    // sender started during that render gets its own frame through m_renderAgain.
    m_renderQueue.start([self, sender = m_sender, render = m_renderFrame, text = m_text, position = m_style.position,
                         size = m_style.size] {
        sender->setFrame(render(text, position, size, frameWidth, frameHeight));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (const auto alive = self.lock())
                    (*alive)->renderFinished();
            },
            Qt::QueuedConnection);
    });
}

void NDIOutput::renderFinished()
{
    m_renderInFlight = false;
    emit frameRendered();
    if (m_renderAgain) {
        m_renderAgain = false;
        scheduleRender();
    }
}

} // namespace vesperon

#include "moc_NDIOutput.cpp"

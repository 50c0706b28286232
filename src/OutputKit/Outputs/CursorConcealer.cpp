#include "CursorConcealer.h"

#include <OutputKit/OutputLog.h>

#include <Platform/Desktop/PointerRestore.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace vesperon {

namespace {

// The real backend: a blank cursor on the output window hides the pointer
// exactly while it is over that window, which is what hiding per display means here.
class WindowCursorBackend final : public CursorConcealer::Backend {
public:
    void hideCursor(CursorConcealer::DisplayID, QWindow* window) override
    {
        if (window)
            window->setCursor(Qt::BlankCursor);
    }

    void showCursor(CursorConcealer::DisplayID, QWindow* window) override
    {
        if (window)
            window->unsetCursor();
    }

    void resetCursor(CursorConcealer::DisplayID, QWindow* window) override
    {
        // Qt still believes the blank cursor is set and would skip the next
        // hide as unchanged; unsetting it sets the default pointer, which the
        // watchdog has already put there.
        if (window)
            window->unsetCursor();
    }

    std::optional<std::uint32_t> nativeWindow(QWindow* window) const override
    {
        // Only an X11 window can be reached through a private connection; on
        // Wayland and offscreen the emergency path has nothing to do.
        if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
            return std::nullopt;
        return static_cast<std::uint32_t>(window->winId());
    }
};

} // namespace

CursorConcealer& CursorConcealer::shared()
{
    static CursorConcealer* instance = [] {
        auto* concealer = new CursorConcealer(nullptr, {}, QCoreApplication::instance());
        return concealer;
    }();
    return *instance;
}

CursorConcealer::CursorConcealer(std::unique_ptr<Backend> backend, EmergencyRestore restore, QObject* parent)
    : QObject(parent)
    , m_backend(backend ? std::move(backend) : std::make_unique<WindowCursorBackend>())
    , m_restore(restore ? std::move(restore) : EmergencyRestore([](const QList<std::uint32_t>& windows) {
        PointerRestore::restoreDefaultPointer(windows);
    }))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &CursorConcealer::showAll);
}

CursorConcealer::~CursorConcealer() = default;

void CursorConcealer::setWindow(DisplayID display, QWindow* window)
{
    QWindow* previous = m_windows.value(display);
    if (previous == window)
        return;
    // A display that is hidden stays hidden whichever window covers it: the
    // old window gets its pointer back, the new one hides it.
    const bool hidden = m_hiddenDisplays.contains(display);
    if (hidden && previous)
        m_backend->showCursor(display, previous);
    if (window)
        m_windows.insert(display, window);
    else
        m_windows.remove(display);
    publish();
    if (hidden && window)
        m_backend->hideCursor(display, window);
}

void CursorConcealer::hide(DisplayID display)
{
    if (m_hiddenDisplays.contains(display))
        return;
    m_hiddenDisplays.insert(display);
    publish();
    m_backend->hideCursor(display, m_windows.value(display));
    qCDebug(lcOutputKit) << "pointer hidden on display" << display;
}

void CursorConcealer::show(DisplayID display)
{
    const bool wasHidden = m_hiddenDisplays.remove(display);
    publish();
    if (wasHidden) {
        m_backend->showCursor(display, m_windows.value(display));
        qCDebug(lcOutputKit) << "pointer shown on display" << display;
    }
}

void CursorConcealer::showAll()
{
    const QSet<DisplayID> hidden = m_hiddenDisplays;
    for (DisplayID display : hidden)
        m_backend->showCursor(display, m_windows.value(display));
    m_hiddenDisplays.clear();
    publish();
}

void CursorConcealer::forgetAll()
{
    const QSet<DisplayID> hidden = m_hiddenDisplays;
    for (DisplayID display : hidden)
        m_backend->resetCursor(display, m_windows.value(display));
    m_hiddenDisplays.clear();
    publish();
}

bool CursorConcealer::pointerIsOver(const QRect& screenFrame)
{
    return screenFrame.contains(QCursor::pos());
}

void CursorConcealer::publish()
{
    // Native window ids are gathered here, on the main thread, so the
    // emergency path never has to ask a QWindow.
    QHash<DisplayID, QList<std::uint32_t>> published;
    for (DisplayID display : std::as_const(m_hiddenDisplays)) {
        QList<std::uint32_t> natives;
        if (const std::optional<std::uint32_t> native = m_backend->nativeWindow(m_windows.value(display)))
            natives.append(*native);
        published.insert(display, natives);
    }
    std::lock_guard<std::mutex> guard(m_publishedLock);
    m_published.swap(published);
}

QSet<CursorConcealer::DisplayID> CursorConcealer::emergencyShowAll()
{
    QHash<DisplayID, QList<std::uint32_t>> taken;
    {
        std::lock_guard<std::mutex> guard(m_publishedLock);
        taken.swap(m_published);
    }
    QSet<DisplayID> displays;
    QList<std::uint32_t> natives;
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        displays.insert(it.key());
        natives.append(it.value());
    }
    if (!displays.isEmpty())
        m_restore(natives);
    return displays;
}

} // namespace vesperon

#include "moc_CursorConcealer.cpp"

#include "SplitLayoutMemory.h"

#include <Platform/Settings/Settings.h>
#include <Vesperon/VesperonLog.h>

#include <QEvent>
#include <QSplitter>

namespace vesperon {

SplitLayoutMemory::SplitLayoutMemory(const SettingKey<QByteArray>& key, QWidget* parent)
    : QWidget(parent), m_key(key), m_name(key.name())
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_storeDelay.setSingleShot(true);
    m_storeDelay.setInterval(250);
    connect(&m_storeDelay, &QTimer::timeout, this, &SplitLayoutMemory::store);
    // By the next turn the caller has normally put the widget into its pane.
    QTimer::singleShot(0, this, &SplitLayoutMemory::apply);
}

SplitLayoutMemory::~SplitLayoutMemory()
{
    if (m_storeDelay.isActive())
        store();
}

QSplitter* SplitLayoutMemory::splitter() const
{
    return m_splitter;
}

bool SplitLayoutMemory::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        apply();
    return QWidget::event(event);
}

void SplitLayoutMemory::apply()
{
    QSplitter* found = nullptr;
    for (QWidget* above = parentWidget(); above && !found; above = above->parentWidget())
        found = qobject_cast<QSplitter*>(above);
    if (!found || found->objectName() == m_name)
        return;
    if (m_splitter)
        disconnect(m_splitter, nullptr, this, nullptr);
    m_splitter = found;
    found->setObjectName(m_name);
    const std::optional<QByteArray> stored = Settings::find(m_key);
    if (stored && !found->restoreState(*stored))
        qCInfo(lcVesperon) << "split layout" << m_name << "unreadable, default positions kept";
    connect(found, &QSplitter::splitterMoved, this, [this] {
        // Taken now: by the time the write is due the splitter may be gone.
        m_pending = m_splitter->saveState();
        m_storeDelay.start();
    });
}

void SplitLayoutMemory::store()
{
    m_storeDelay.stop();
    if (m_pending.isEmpty())
        return;
    // The dividers stay where the operator put them if the write fails: moving
    // them back under the hand would be worse than a layout the next start forgets.
    Settings::setDeferred(m_key, m_pending, nullptr,
                          [name = m_name] { qCWarning(lcVesperon) << "split layout" << name << "not stored"; });
    m_pending.clear();
}

} // namespace vesperon

#include "moc_SplitLayoutMemory.cpp"

/*
 * Fills a window with one colour whenever it is exposed, through a backing store that is then
 * flushed to the screen; painted counts the finished rounds.
 */
#pragma once

#include <QBackingStore>
#include <QColor>
#include <QExposeEvent>
#include <QPainter>
#include <QWindow>

namespace vesperon::test {

// Another program's window for capture tests: one colour, painted through a backing store.
class ColourWindow : public QWindow {
public:
    explicit ColourWindow(QColor colour) : m_colour(colour), m_store(this) {}
    int painted = 0;

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (!isExposed())
            return;
        const QRect area(QPoint(), size());
        m_store.resize(size());
        m_store.beginPaint(area);
        QPainter painter(m_store.paintDevice());
        painter.fillRect(area, m_colour);
        // The painter must release the device before the store ends painting and flushes.
        painter.end();
        m_store.endPaint();
        m_store.flush(area);
        ++painted;
    }

private:
    QColor m_colour;
    QBackingStore m_store;
};

} // namespace vesperon::test

#pragma once

#include <QColor>
#include <QWidget>

namespace vesperon {

// A filled status symbol drawn in one colour: "checkmark.circle.fill",
// "xmark.circle.fill", "xmark.octagon.fill" or "exclamationmark.triangle.fill".
// Drawn here rather than taken from the icon theme, whose status icons carry
// the theme's own colours and would not show the severity's colour. Main thread.
class StatusSymbol : public QWidget {
    Q_OBJECT
public:
    StatusSymbol(QString name, QColor color, int sizePx, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    const QColor& color() const { return m_color; }
    void setSymbol(const QString& name, const QColor& color);

    QSize sizeHint() const override { return QSize(m_sizePx, m_sizePx); }

    // The colours of the dark look.
    static QColor green();
    static QColor red();
    static QColor orange();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QColor m_color;
    int m_sizePx;
};

} // namespace vesperon

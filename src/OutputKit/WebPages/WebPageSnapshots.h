#pragma once

#include <QImage>
#include <QObject>

namespace vesperon {

// The latest still picture of the web page on the outputs, for the control
// window's web-page views. Observers hear only of another picture (setting
// none over none, or the same picture again, tells nobody). Main thread.
class WebPageSnapshots : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    static WebPageSnapshots& shared();

    const QImage& image() const { return m_image; }
    // A null image: none.
    void setImage(const QImage& image);

signals:
    void changed();

private:
    QImage m_image;
};

} // namespace vesperon

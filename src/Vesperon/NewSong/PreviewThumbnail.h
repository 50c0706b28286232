#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace vesperon {

// One slide of the new-song preview: the picture fitted to the width with its
// aspect kept (a black 16:9 box when the renderer made none), in a rounded
// frame with a one-pixel border. Main thread only.
class PreviewThumbnail : public QWidget {
    Q_OBJECT

public:
    explicit PreviewThumbnail(std::optional<QImage> image, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> m_image;
};

} // namespace vesperon

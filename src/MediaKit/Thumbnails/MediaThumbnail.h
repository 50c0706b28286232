#pragma once

#include <QObject>

namespace vesperon {

// The observable box of one cached thumbnail: `version` rises each time the
// thumbnail lands or the cache is cleared, and views redraw on
// versionChanged(). Owned by its ThumbnailCache; main thread.
class MediaThumbnail : public QObject {
    Q_OBJECT

public:
    explicit MediaThumbnail(QObject* parent = nullptr) : QObject(parent) {}

    quint64 version() const { return m_version; }
    void setVersion(quint64 version)
    {
        if (version == m_version)
            return;
        m_version = version;
        emit versionChanged();
    }

signals:
    void versionChanged();

private:
    quint64 m_version = 0;
};

} // namespace vesperon

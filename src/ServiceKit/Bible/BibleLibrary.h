#pragma once

#include <Platform/Desktop/ResourceLocator.h>
#include <SongKit/Bible/Bible.h>

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vesperon {

// The one place the program keeps the Bible text: the resource Bible/krv.json
// that ships with it, read and decoded once, on a worker thread, and published
// here. A failed or missing load leaves its Korean message in loadError and is
// tried again on the next load(); a loaded text is never replaced. Also names
// the folder of passages shown without being saved.
// Lives on the main thread; only the reading and decoding run elsewhere.
class BibleLibrary : public QObject {
    Q_OBJECT

public:
    explicit BibleLibrary(ResourceLocator locator = ResourceLocator::standard(), QObject* parent = nullptr);

    // The loaded text; null until a load has succeeded.
    const std::shared_ptr<const Bible>& krv() const { return m_krv; }
    bool isLoaded() const { return m_krv != nullptr; }
    bool isLoading() const { return m_isLoading; }
    // The last failure, as the user sees it; nothing clears it.
    const std::optional<QString>& loadError() const { return m_loadError; }
    // How many reading tasks have been started so far.
    int loadsStarted() const { return m_loadsStarted; }

    // Starts reading the text unless it is loaded or being read; returns at
    // once. A missing resource sets loadError at once, without a task.
    void load();

    // The folder "성경 바로 송출" of the support folder, made when missing. It
    // never fails: when the folder cannot be made its path is returned all the
    // same, and the write into it reports the failure. Any thread; blocks on
    // the file system.
    static QString goLiveFolder();

signals:
    void changed();

private:
    ResourceLocator m_locator;
    std::shared_ptr<const Bible> m_krv;
    std::optional<QString> m_loadError;
    bool m_isLoading = false;
    int m_loadsStarted = 0;
};

} // namespace vesperon

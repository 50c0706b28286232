#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vesperon {

// The Bible text that ships with the program, loaded once on request. The
// text and its reader arrive with the Bible's own issue (#13); until then no
// resource ships, which load() records as the library's load error.
// Lives on the main thread.
class BibleLibrary : public QObject {
    Q_OBJECT

public:
    explicit BibleLibrary(QObject* parent = nullptr) : QObject(parent) {}

    bool isLoaded() const { return m_isLoaded; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& loadError() const { return m_loadError; }

    // Loads the text only when it is neither loaded nor loading.
    void load();

signals:
    void changed();

private:
    bool m_isLoaded = false;
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
};

} // namespace vesperon

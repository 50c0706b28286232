#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vesperon {

class LiveController;

// The media bin's tile of saved web pages: lists the live controller's
// saved web pages, adds a page from an address and a name, renames, reorders and
// deletes pages, sends one out with a click and marks the page on air or
// waiting for TAKE. The pages and what is on air are the store's and the
// controller's; the tile's own state is what is typed, the last add's
// problem and which row is being renamed. Main thread.
class WebPageCell : public QWidget {
    Q_OBJECT
public:
    // reload: loads the outputs' web page again (the output window controller's).
    WebPageCell(LiveController& live, std::function<void()> reload, QWidget* parent = nullptr);

    enum class Mark { none, staged, onAir };
    // What the row of `id` shows now.
    Mark mark(const QUuid& id) const;

    void sendOut(const QUuid& id);
    void add();
    void beginRename(const QUuid& id);
    void commitRename();
    void cancelRename();
    void remove(const QUuid& id);
    const std::optional<QUuid>& renamingID() const { return m_renamingID; }

    QListWidget* list() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Row;
    class Thumbnail;

    void rebuild();
    void refreshMarks();
    void showMenu(const QPoint& at);
    void rowsMoved(int from, int to);

    LiveController& m_live;
    std::function<void()> m_reload;
    std::optional<QUuid> m_renamingID;
    QString m_renameText;
    QPushButton* m_reloadButton;
    QWidget* m_warning;
    QLabel* m_notKept;
    QLabel* m_failure;
    QLabel* m_empty;
    QListWidget* m_list;
    QLineEdit* m_address;
    QLineEdit* m_name;
    QPushButton* m_add;
    QLabel* m_problem;
};

} // namespace vesperon

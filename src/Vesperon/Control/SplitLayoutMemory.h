#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QByteArray>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QSplitter;

namespace vesperon {

// Keeps the divider positions of a split across restarts. A zero-size widget
// placed inside one pane of a QSplitter: it finds the nearest enclosing
// splitter, names it, restores the positions stored under the name and from
// then on stores them whenever the operator moves a divider. Qt keeps no
// layouts of its own, so they live in the settings under the key, whose name
// the splitter takes (WindowLayoutKeys.h). A memory outside any splitter does
// nothing.
// Main thread only.
class SplitLayoutMemory : public QWidget {
    Q_OBJECT
public:
    explicit SplitLayoutMemory(const SettingKey<QByteArray>& key, QWidget* parent = nullptr);
    ~SplitLayoutMemory() override;

    QString name() const { return m_name; }
    // The splitter this memory names, once it has found one.
    QSplitter* splitter() const;

    // Names the enclosing splitter and restores its positions; nothing when
    // there is none yet or it carries the name already. Runs once on a later
    // turn of the event loop after construction, and again whenever the
    // widget is moved to another parent.
    void apply();

protected:
    bool event(QEvent* event) override;

private:
    void store();

    const SettingKey<QByteArray>& m_key;
    QString m_name;
    QPointer<QSplitter> m_splitter;
    // A drag moves the divider many times a second; the positions are
    // written once it rests.
    QTimer m_storeDelay;
    // The positions waiting for that write.
    QByteArray m_pending;
};

} // namespace vesperon

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace vesperon {

// Which of the program's stores are not being saved in this run: a store
// whose file was there but could not be read (it is kept, never written over,
// so this run's changes to it are lost at the next start), a store whose write
// failed (full disk, no permission), the settings. Stores report here; the
// control window names them to the operator, once per store.
//
// One per process (shared()); lives on the main thread. report() may be called
// from any thread and never blocks: from another thread it is queued.
class StoreHealth : public QObject {
    Q_OBJECT

public:
    static StoreHealth& shared();

    // `store`: the store's name as the operator knows it ("설정", "미디어 설정" …).
    // `reason`: for the log.
    void report(const QString& store, const QString& reason);

    // The stores reported so far, in the order of their first report.
    const QStringList& notSaved() const { return m_notSaved; }

    // Forgets every report; tests only.
    void reset();

signals:
    // The first report of a store in this run.
    void storeNotSaved(const QString& store);

private:
    explicit StoreHealth(QObject* parent = nullptr);
    void record(const QString& store, const QString& reason);

    QStringList m_notSaved;
};

} // namespace vesperon

#pragma once

#include <LiveKit/Editor/DocumentSession.h>

#include <QCoreApplication>
#include <QHash>
#include <QPromise>
#include <QString>
#include <QTest>

#include <memory>

namespace vesperon::test {

// Song reads the test finishes by hand, in the order it chooses. Installed as
// a session's song reader, it also shows that a file was asked for through
// the off-thread path: nothing is read until the test finishes the read.
struct HeldReads {
    DocumentSession::SongReader reader()
    {
        return [this](const QUrl& url) {
            auto promise = std::make_shared<QPromise<DocumentSession::SongRead>>();
            promise->start();
            pending.insert(url.fileName(), promise);
            ++asked;
            return promise->future();
        };
    }
    void finish(const QString& name, const DocumentSession::SongRead& read)
    {
        const auto promise = pending.take(name);
        QVERIFY2(promise, qPrintable(name));
        promise->addResult(read);
        promise->finish();
        // The result comes back through the event loop.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // By file name.
    QHash<QString, std::shared_ptr<QPromise<DocumentSession::SongRead>>> pending;
    int asked = 0;
};

} // namespace vesperon::test

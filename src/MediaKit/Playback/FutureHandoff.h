#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace vesperon {

// Hands the result of background work to `context` on its own thread, always
// through the event loop: never inside the call that started the work, even
// when the work is already done by then (QFuture::then with a context runs a
// finished future's continuation at once, in the middle of its caller). When
// the context is destroyed first, the handler is never called.
template <typename T, typename Handler> void whenFinished(QObject* context, QFuture<T> future, Handler handler)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<T>)
                             handler();
                         else
                             handler(watcher->future().result());
                     });
    watcher->setFuture(std::move(future));
}

} // namespace vesperon

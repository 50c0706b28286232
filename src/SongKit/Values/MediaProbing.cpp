/*
 * Keeps the process-wide media prober behind a mutex and forwards probes to it.
 */
#include "MediaProbing.h"

#include <QMutex>

namespace vesperon::MediaProbing {

namespace {

struct Registry {
    QMutex lock;
    std::shared_ptr<const MediaProber> prober;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void install(std::shared_ptr<const MediaProber> prober)
{
    Registry& r = registry();
    QMutexLocker lock(&r.lock);
    r.prober = std::move(prober);
}

std::shared_ptr<const MediaProber> installed()
{
    Registry& r = registry();
    QMutexLocker lock(&r.lock);
    return r.prober;
}

MediaFacts probe(const QUrl& url)
{
    // This shared pointer keeps the prober alive until the read ends, even if install() replaces
    // it meanwhile.
    const std::shared_ptr<const MediaProber> prober = installed();
    return prober ? prober->probe(url) : MediaFacts();
}

} // namespace vesperon::MediaProbing

#pragma once

#include <SongKit/Values/MediaProber.h>

#include <atomic>

namespace vesperon::test {

// A media prober that answers the same facts for every file and counts how
// often it was asked; installed with MediaProbing::install by tests of the
// song layer, which has no prober of its own.
class FixedMediaProber : public MediaProber {
public:
    explicit FixedMediaProber(MediaFacts answer) : m_answer(std::move(answer)) {}

    MediaFacts probe(const QUrl&) const override
    {
        ++m_asked;
        return m_answer;
    }

    int asked() const { return m_asked.load(); }

private:
    MediaFacts m_answer;
    mutable std::atomic<int> m_asked = 0;
};

} // namespace vesperon::test

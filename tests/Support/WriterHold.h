#pragma once

#include <Platform/Storage/BackgroundWriter.h>

#include <QSemaphore>

#include <memory>

namespace vesperon::test {

// Holds the program's writer thread until released, so that changes asked
// meanwhile are all waiting when it goes on.
class WriterHold {
public:
    WriterHold()
    {
        auto gate = m_gate;
        BackgroundWriter::shared().run([gate] {
            gate->acquire();
            return BackgroundWriter::Outcome();
        });
    }
    ~WriterHold() { release(); }
    WriterHold(const WriterHold&) = delete;
    WriterHold& operator=(const WriterHold&) = delete;

    void release()
    {
        if (!m_released)
            m_gate->release();
        m_released = true;
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
};

} // namespace vesperon::test

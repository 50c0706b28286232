/*
 * Gathers changed groups as bits in one mask and reports them when the nesting depth is zero.
 */
#include "LiveChanges.h"

#include <utility>

namespace vesperon {

LiveChanges::LiveChanges(std::function<void(unsigned groups)> report) : m_report(std::move(report)) {}

void LiveChanges::changed(LiveChange group)
{
    m_pending |= group;
    if (m_depth == 0)
        report();
}

void LiveChanges::report()
{
    // Emptied before the call, so an operation started by an observer does not report these bits
    // again.
    const unsigned pending = std::exchange(m_pending, 0u);
    if (pending && m_report)
        m_report(pending);
}

LiveChanges::Settle::Settle(LiveChanges& changes) : m_changes(changes)
{
    ++m_changes.m_depth;
}

LiveChanges::Settle::~Settle()
{
    if (--m_changes.m_depth == 0)
        m_changes.report();
}

} // namespace vesperon

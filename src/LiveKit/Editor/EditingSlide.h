#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace vesperon {

// Which slide of the open song's list the slide editor works on; none when
// it has none. The grid, the editor's list and its canvas follow it. Only a
// different index is announced, and at once (it is no part of an on-air
// operation). A part of the live controller, on the main thread.
class EditingSlide {
public:
    // changed: told after every different index.
    explicit EditingSlide(std::function<void()> changed) : m_changed(std::move(changed)) {}

    std::optional<int> index() const { return m_index; }
    void setIndex(std::optional<int> index);

private:
    std::function<void()> m_changed;
    std::optional<int> m_index;
};

} // namespace vesperon

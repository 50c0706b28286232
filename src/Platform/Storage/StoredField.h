#pragma once

#include <string_view>

namespace vesperon {

// One member of a stored record under its key. A store that lists its
// members this way reads and writes them from the same list, so each key is
// spelled once and the two directions cannot drift apart. Keys are plain
// ASCII literals; a list that a JsonWriter walks keeps them ascending.
template <typename Record, typename Value> struct StoredField {
    std::string_view key;
    Value Record::*member;
};

} // namespace vesperon

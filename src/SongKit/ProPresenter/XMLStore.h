#pragma once

#include <pugixml.hpp>

namespace vesperon {

// The tree behind an XMLDocument and all its handles. Elements taken out of
// the tree, copies and new elements wait under `detached`, a hidden last node
// of the same pugixml document, so that moving them back keeps their identity;
// it is never written out.
struct XMLStore {
    pugi::xml_document document;
    pugi::xml_node detached;
};

} // namespace vesperon

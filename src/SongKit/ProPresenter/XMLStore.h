#pragma once

#include <QByteArray>

#include <pugixml.hpp>

namespace vesperon {

// The tree behind an XMLDocument and all its handles. Elements taken out of
// the tree, copies and new elements wait under `detached`, a hidden last node
// of the same pugixml document, so that moving them back keeps their identity;
// it is never written out.
//
// A parsed document is parsed in place: its names and texts point into
// `source`, which lives as long as the tree. When the store goes, its source's
// allocation becomes the spare buffer of the thread it goes on
// (XMLDocument::spareBuffer), for the next file read.
struct XMLStore {
    QByteArray source;
    pugi::xml_document document;
    pugi::xml_node detached;

    XMLStore() = default;
    XMLStore(const XMLStore&) = delete;
    XMLStore& operator=(const XMLStore&) = delete;
    ~XMLStore();
};

} // namespace vesperon

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace pugi {
class xml_node;
struct xml_node_struct;
} // namespace pugi

namespace vesperon {

struct XMLStore;

// A handle on one element of an XMLDocument: a live view, never a copy. Two
// handles are equal when they stand for the same element object. A handle keeps
// its document's tree alive, so an element taken out of the tree stays usable
// (detached) and can be inserted again. Not thread-safe: one document, one
// thread at a time.
//
// Names and keys are compared exactly (case-sensitive) as UTF-8 bytes; every
// lookup counts elements only, while child indexes count nodes of every kind.
class XMLElement {
public:
    XMLElement() = default;

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const XMLElement& other) const { return m_node == other.m_node; }

    QString name() const;
    bool hasName(const char* name) const;

    // Child elements in order; text, CDATA, comment and other nodes skipped.
    QList<XMLElement> childElements() const;
    // The first child element with that element name.
    XMLElement firstChild(const char* name) const;
    // The first child element of any name whose rvXMLIvarName equals the key.
    XMLElement childForKey(const char* key) const;
    // The first child element named "array" whose rvXMLIvarName equals the key.
    XMLElement arrayElement(const char* key) const;
    // The child elements of arrayElement(key); empty when there is none.
    QList<XMLElement> arrayChildren(const char* key) const;
    // The child elements of arrayElement(key) named childName.
    QList<XMLElement> arrayChildren(const char* key, const char* childName) const;
    // The first child element whose attribute attributeName equals value.
    XMLElement firstChildWithAttribute(const char* attributeName, const char* value) const;

    // What findChildren looks for: a child element of that element name (any
    // name when null) whose rvXMLIvarName equals the key (any or none when null).
    // {name, nullptr} finds what firstChild(name) finds, {nullptr, key} what
    // childForKey(key) finds, {"array", key} what arrayElement(key) finds.
    struct ChildQuery {
        const char* name = nullptr;
        const char* key = nullptr;
    };
    // Several look-ups in one pass over the child elements: found[i] is the
    // first child element that matches queries[i], null when none does.
    void findChildren(const ChildQuery* queries, XMLElement* found, std::size_t count) const;
    template <std::size_t N> std::array<XMLElement, N> findChildren(const std::array<ChildQuery, N>& queries) const
    {
        std::array<XMLElement, N> found;
        findChildren(queries.data(), found.data(), N);
        return found;
    }

    // Attributes, in document order.
    bool hasAttribute(const char* name) const;
    std::optional<QString> attribute(const char* name) const;
    // The attribute's raw UTF-8 bytes; null when missing. Valid until the attribute changes.
    const char* rawAttribute(const char* name) const;
    std::optional<qint64> intAttribute(const char* name) const;
    // A finite number; anything else (nan and infinity included) counts as missing.
    std::optional<double> doubleAttribute(const char* name) const;
    std::optional<bool> boolAttribute(const char* name) const;
    // Several rawAttribute look-ups in one pass over the attribute list:
    // values[i] is what rawAttribute(names[i]) gives.
    void rawAttributes(const char* const* names, const char** values, std::size_t count) const;
    template <std::size_t N> std::array<const char*, N> rawAttributes(const std::array<const char*, N>& names) const
    {
        std::array<const char*, N> values;
        rawAttributes(names.data(), values.data(), N);
        return values;
    }
    QList<std::pair<QString, QString>> attributes() const;
    // Absent removes the attribute; an existing one changes in place, a new one is appended.
    void setAttribute(const char* name, const std::optional<QString>& value);

    // The concatenated text of everything inside the element.
    QString stringValue() const;
    // The same as UTF-8 bytes.
    QByteArray stringValueUtf8() const;
    // The string value read in place, for an element whose only child is one
    // text or CDATA node, or that has no child (empty); none otherwise. Valid
    // until the element changes.
    std::optional<std::string_view> textView() const;
    // Replaces every child node with one text node.
    void setStringValue(const QString& text);
    // The string value of each child node of any kind, in order.
    QList<QString> childNodeStrings() const;

    // Child nodes of every kind.
    int childCount() const;
    // The node index of a direct child element; none when it is not a child.
    std::optional<int> childIndex(const XMLElement& child) const;
    // Inserts a detached element at a node index (at the end when the index is
    // past the last node); appends when index is none. An element of another
    // document is copied; the handle of what was inserted is returned, null when
    // the element cannot go there (it is this element or one of its ancestors).
    XMLElement insertChild(const XMLElement& child, std::optional<int> index = std::nullopt);
    XMLElement appendChild(const XMLElement& child) { return insertChild(child); }
    // Takes a direct child element out of the tree; it stays usable, detached.
    bool removeChild(const XMLElement& child);
    // Takes the node at a node index out of the tree; false when there is none.
    bool removeChild(int index);

    // A detached deep copy of this element.
    XMLElement deepCopy() const;
    // A new detached element of the same document.
    XMLElement createElement(const char* name) const;
    // True when the element is in no tree (taken out, copied or created).
    bool isDetached() const;
    XMLElement parent() const;

private:
    friend class XMLDocument;
    XMLElement(std::shared_ptr<XMLStore> store, pugi::xml_node_struct* node);
    pugi::xml_node node() const;
    XMLElement wrap(const pugi::xml_node& node) const;

    std::shared_ptr<XMLStore> m_store;
    pugi::xml_node_struct* m_node = nullptr;
};

} // namespace vesperon

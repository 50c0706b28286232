/*
 * Reads and edits one node of a pugixml tree through a light handle: a node pointer plus a shared
 * hold on the store that owns the tree. Handles to the same node see each other's changes, and
 * most reads on an empty handle simply come back empty. Removed, copied and newly created elements
 * are parked under the store's detached node, which XMLDocument::data leaves out, until
 * insertChild moves them into place. Child positions count every node, text and comments included,
 * not just elements.
 */
#include "XMLElement.h"

#include "Pro6Values.h"
#include "XMLStore.h"

#include <Platform/Log/Assert.h>

#include <array>
#include <cstring>

namespace vesperon {

namespace {

bool isTextNode(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Text of every text and CDATA node below `top`, in document order; iterative so
// that no nesting can exhaust the stack.
void appendText(const pugi::xml_node& top, std::string& out)
{
    pugi::xml_node node = top.first_child();
    while (node) {
        if (isTextNode(node))
            out += node.value();
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs out of finished branches to the nearest node with a next sibling. Stopping at top
        // keeps the walk from running on into top's own siblings. In <a>x<b>y</b>z</a>, y has no
        // sibling, so the walk climbs to b and goes on to z, giving xyz.
        while (node && node != top && !node.next_sibling())
            node = node.parent();
        if (!node || node == top)
            break;
        node = node.next_sibling();
    }
}

constexpr const char* ivarName = "rvXMLIvarName";

// Equal texts; the first characters decide nearly every comparison of names
// and keys without a call.
bool sameText(const char* a, const char* b)
{
    return a[0] == b[0] && std::strcmp(a, b) == 0;
}

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text, qsizetype(std::strlen(text)));
}

} // namespace

XMLElement::XMLElement(std::shared_ptr<XMLStore> store, pugi::xml_node_struct* node)
    : m_store(std::move(store)), m_node(node)
{
}

pugi::xml_node XMLElement::node() const
{
    return pugi::xml_node(m_node);
}

XMLElement XMLElement::wrap(const pugi::xml_node& node) const
{
    // A null node gives a handle without a store too, so callers can test the result for a match.
    if (!node)
        return {};
    return XMLElement(m_store, node.internal_object());
}

QString XMLElement::name() const
{
    return fromUtf8(node().name());
}

bool XMLElement::hasName(const char* name) const
{
    // pugixml gives a null node the name "", so without the test of m_node an empty handle would
    // match an empty name.
    return m_node && std::strcmp(node().name(), name) == 0;
}

QList<XMLElement> XMLElement::childElements() const
{
    QList<XMLElement> children;
    for (pugi::xml_node child = node().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            children.append(wrap(child));
    return children;
}

XMLElement XMLElement::firstChild(const char* name) const
{
    for (pugi::xml_node child = node().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0)
            return wrap(child);
    return {};
}

XMLElement XMLElement::firstChildWithAttribute(const char* attributeName, const char* value) const
{
    for (pugi::xml_node child = node().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const pugi::xml_attribute attribute = child.attribute(attributeName);
        // The attribute must be tested first: a missing one reads as "" and would match an empty
        // value.
        if (attribute && std::strcmp(attribute.value(), value) == 0)
            return wrap(child);
    }
    return {};
}

// Answers several look-ups in one pass over the children: found[i] becomes the first child element
// that fits queries[i], or stays empty. A null name or key in a query matches anything. One child
// may answer several queries, and the pass ends once none is missing.
void XMLElement::findChildren(const ChildQuery* queries, XMLElement* found, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i)
        found[i] = XMLElement();
    std::size_t missing = count;
    for (pugi::xml_node child = node().first_child(); child && missing > 0; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* name = child.name();
        // The key is looked up once per child, and only when a query needs it.
        pugi::xml_attribute key;
        bool keyRead = false;
        for (std::size_t i = 0; i < count; ++i) {
            if (found[i].m_node || (queries[i].name && !sameText(name, queries[i].name)))
                continue;
            if (queries[i].key) {
                if (!keyRead) {
                    key = child.attribute(ivarName);
                    keyRead = true;
                }
                if (!key || !sameText(key.value(), queries[i].key))
                    continue;
            }
            found[i] = wrap(child);
            --missing;
        }
    }
}

XMLElement XMLElement::childForKey(const char* key) const
{
    return firstChildWithAttribute("rvXMLIvarName", key);
}

// Unlike childForKey, which takes an element of any name, this accepts only one named array, so
// another element with the same key is passed over.
XMLElement XMLElement::arrayElement(const char* key) const
{
    for (pugi::xml_node child = node().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::strcmp(child.name(), "array") != 0)
            continue;
        const pugi::xml_attribute attribute = child.attribute("rvXMLIvarName");
        if (attribute && std::strcmp(attribute.value(), key) == 0)
            return wrap(child);
    }
    return {};
}

QList<XMLElement> XMLElement::arrayChildren(const char* key) const
{
    const XMLElement array = arrayElement(key);
    return array ? array.childElements() : QList<XMLElement>();
}

QList<XMLElement> XMLElement::arrayChildren(const char* key, const char* childName) const
{
    QList<XMLElement> children;
    const XMLElement array = arrayElement(key);
    // A missing array and one without matching children give the same empty list.
    if (!array)
        return children;
    for (pugi::xml_node child = array.node().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::strcmp(child.name(), childName) == 0)
            children.append(wrap(child));
    return children;
}

bool XMLElement::hasAttribute(const char* name) const
{
    return bool(node().attribute(name));
}

// Null means the attribute is missing, while an empty one gives "". The pointer leads into the
// tree, so it must not be kept past a change to the attribute or the end of the document.
const char* XMLElement::rawAttribute(const char* name) const
{
    const pugi::xml_attribute attribute = node().attribute(name);
    return attribute ? attribute.value() : nullptr;
}

void XMLElement::rawAttributes(const char* const* names, const char** values, std::size_t count) const
{
    // The first characters of the names looked for: most attributes are passed
    // over on one bit test.
    std::array<quint64, 4> firstCharacters{};
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = nullptr;
        const auto first = static_cast<unsigned char>(names[i][0]);
        // One bit for each of the 256 byte values, in four words: 'r' is 114, so word 1, bit 50.
        // The unsigned cast keeps bytes above 127 from giving a negative index.
        firstCharacters[first >> 6] |= quint64(1) << (first & 63);
    }
    std::size_t missing = count;
    for (pugi::xml_attribute attribute = node().first_attribute(); attribute && missing > 0;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        const auto first = static_cast<unsigned char>(name[0]);
        if (!(firstCharacters[first >> 6] >> (first & 63) & 1))
            continue;
        // The bit test only shows that some wanted name starts this way; the full comparison
        // decides. The loop goes on after a match, so a name listed twice is filled in both
        // places.
        for (std::size_t i = 0; i < count; ++i) {
            // The first attribute of a name counts, as with rawAttribute.
            if (values[i] || !sameText(names[i], name))
                continue;
            values[i] = attribute.value();
            --missing;
        }
    }
}

std::optional<QString> XMLElement::attribute(const char* name) const
{
    const char* raw = rawAttribute(name);
    if (!raw)
        return std::nullopt;
    return fromUtf8(raw);
}

std::optional<qint64> XMLElement::intAttribute(const char* name) const
{
    const char* raw = rawAttribute(name);
    return raw ? Pro6Values::parseInteger(raw) : std::nullopt;
}

std::optional<double> XMLElement::doubleAttribute(const char* name) const
{
    const char* raw = rawAttribute(name);
    return raw ? Pro6Values::parseNumber(raw) : std::nullopt;
}

std::optional<bool> XMLElement::boolAttribute(const char* name) const
{
    const char* raw = rawAttribute(name);
    return raw ? Pro6Values::parseBool(raw) : std::nullopt;
}

QList<std::pair<QString, QString>> XMLElement::attributes() const
{
    QList<std::pair<QString, QString>> all;
    for (pugi::xml_attribute attribute = node().first_attribute(); attribute; attribute = attribute.next_attribute())
        all.append({fromUtf8(attribute.name()), fromUtf8(attribute.value())});
    return all;
}

void XMLElement::setAttribute(const char* name, const std::optional<QString>& value)
{
    if (!VESPERON_ASSERT(m_node))
        return;
    pugi::xml_node element = node();
    // No value removes the attribute, while an empty string keeps it with an empty value. An
    // existing attribute is changed in place and so keeps its position; a new one goes last.
    if (!value) {
        element.remove_attribute(name);
        return;
    }
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(value->toUtf8().constData());
}

QByteArray XMLElement::stringValueUtf8() const
{
    if (!m_node)
        return {};
    const pugi::xml_node element = node();
    const pugi::xml_node first = element.first_child();
    // The common case, one text node, without building a buffer.
    if (first && !first.next_sibling() && isTextNode(first))
        return QByteArray(first.value());
    std::string text;
    appendText(element, text);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Gives the text without copying, where that is possible. No children gives an empty view; several
// children, or a single one that is not text, give nullopt, and stringValueUtf8 must gather the
// text instead. The view points into the tree and ends with the text node it came from.
std::optional<std::string_view> XMLElement::textView() const
{
    if (!m_node)
        return std::nullopt;
    const pugi::xml_node first = node().first_child();
    if (!first)
        return std::string_view();
    if (first.next_sibling() || !isTextNode(first))
        return std::nullopt;
    return std::string_view(first.value());
}

QString XMLElement::stringValue() const
{
    return QString::fromUtf8(stringValueUtf8());
}

void XMLElement::setStringValue(const QString& text)
{
    if (!VESPERON_ASSERT(m_node))
        return;
    pugi::xml_node element = node();
    // These children are destroyed, not parked as removeChild does, so a handle to one of them or
    // to anything below it must not be used afterwards.
    while (element.first_child())
        element.remove_child(element.first_child());
    element.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
}

QList<QString> XMLElement::childNodeStrings() const
{
    QList<QString> strings;
    for (pugi::xml_node child = node().first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            strings.append(wrap(child).stringValue());
        } else {
            // Text, CDATA and comments give their own value, so the list has one entry for each
            // child node and its positions agree with childIndex.
            strings.append(fromUtf8(child.value()));
        }
    }
    return strings;
}

int XMLElement::childCount() const
{
    int count = 0;
    // White space between tags counts as well: in an element holding a line feed and then <b/>, b
    // is at index 1 and the count is 2.
    for (pugi::xml_node child = node().first_child(); child; child = child.next_sibling())
        ++count;
    return count;
}

std::optional<int> XMLElement::childIndex(const XMLElement& child) const
{
    int index = 0;
    // Compares node identity, not content, so an equal copy is not found.
    for (pugi::xml_node node_ = node().first_child(); node_; node_ = node_.next_sibling(), ++index)
        if (node_.internal_object() == child.m_node)
            return index;
    return std::nullopt;
}

XMLElement XMLElement::insertChild(const XMLElement& child, std::optional<int> index)
{
    if (!VESPERON_ASSERT(m_node && child.m_node))
        return {};
    pugi::xml_node element = node();
    pugi::xml_node before;
    if (index) {
        int position = 0;
        // Ends on the node to insert before, or on null when the index is at or past the end,
        // which means append. The child still counts at its old place: moving a to index 2 in a,
        // b, c puts it before c, giving b, a, c.
        for (before = element.first_child(); before && position < *index; before = before.next_sibling())
            ++position;
    }
    // pugixml can move a node only within its own document. A child from another one is copied:
    // the original stays where it was, and only the returned handle refers to the inserted
    // element.
    const bool sameDocument = child.m_store == m_store;
    pugi::xml_node inserted;
    if (before) {
        inserted = sameDocument ? element.insert_move_before(child.node(), before)
                                : element.insert_copy_before(child.node(), before);
    } else {
        inserted = sameDocument ? element.append_move(child.node()) : element.append_copy(child.node());
    }
    return wrap(inserted);
}

bool XMLElement::removeChild(const XMLElement& child)
{
    // Only a direct child is accepted; a deeper descendant or a node of another document is
    // refused.
    if (!m_node || !child.m_node || child.node().parent() != node())
        return false;
    // Moved rather than destroyed, so the handle stays valid and the element can be inserted
    // again. Its memory is held until the document goes.
    return bool(m_store->detached.append_move(child.node()));
}

bool XMLElement::removeChild(int index)
{
    if (!m_node || index < 0)
        return false;
    pugi::xml_node child = node().first_child();
    for (int position = 0; child && position < index; ++position)
        child = child.next_sibling();
    if (!child)
        return false;
    return bool(m_store->detached.append_move(child));
}

XMLElement XMLElement::deepCopy() const
{
    if (!m_node)
        return {};
    // The copy belongs to the same store, so insertChild can later move it into place without
    // copying again.
    return wrap(m_store->detached.append_copy(node()));
}

XMLElement XMLElement::createElement(const char* name) const
{
    // Only the store is needed: any handle of the document will do, and the new element has no tie
    // to this one.
    if (!VESPERON_ASSERT(m_store))
        return {};
    return wrap(m_store->detached.append_child(name));
}

bool XMLElement::isDetached() const
{
    if (!m_node)
        return false;
    pugi::xml_node ancestor = node().parent();
    // An element in the document climbs through the document node to null; a parked one, at
    // whatever depth, meets the detached node first.
    while (ancestor && ancestor != m_store->detached)
        ancestor = ancestor.parent();
    return bool(ancestor);
}

XMLElement XMLElement::parent() const
{
    if (!m_node)
        return {};
    const pugi::xml_node up = node().parent();
    // The root's parent is the document node, which is not an element, and a parked element's
    // parent is the detached node. Both count as having no parent.
    if (up.type() != pugi::node_element || up == m_store->detached)
        return {};
    return wrap(up);
}

} // namespace vesperon

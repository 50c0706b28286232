#include "XMLDocument.h"

#include "XMLStore.h"

#include <utility>

namespace vesperon {

namespace {

// White space and CDATA as they stand, comments, processing instructions and
// the declaration kept; DOCTYPE kept as an inert node (pugixml never reads its
// declarations, so no entity can expand and nothing is fetched). Parsed as a
// fragment so that stray top-level text is kept, and then refused.
constexpr unsigned parseOptions = pugi::parse_fragment | pugi::parse_cdata | pugi::parse_escapes |
                                  pugi::parse_wconv_attribute | pugi::parse_eol | pugi::parse_ws_pcdata |
                                  pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;

// The deepest nesting of nodes below `top` (its children at 1); stops counting
// once past `limit`. pugixml's own walk visits each node without a call per
// step, which matters on documents of a thousand nodes.
int depthBelow(pugi::xml_node& top, int limit)
{
    struct DepthWalker : pugi::xml_tree_walker {
        int limit = 0;
        int deepest = 0;
        bool for_each(pugi::xml_node&) override
        {
            // depth() counts the top's children as 0.
            deepest = std::max(deepest, depth() + 1);
            return deepest <= limit;
        }
    } walker;
    walker.limit = limit;
    top.traverse(walker);
    return walker.deepest;
}

bool isBlankText(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    return true;
}

// A fragment may hold what a document may not: no element, more than one,
// or text beside the element.
QString topLevelProblem(const pugi::xml_document& document)
{
    int elements = 0;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        switch (node.type()) {
        case pugi::node_element:
            if (++elements > 1)
                return QStringLiteral("extra content at the end of the document");
            break;
        case pugi::node_pcdata:
            if (!isBlankText(node.value()))
                return QStringLiteral("text outside the document element");
            break;
        case pugi::node_cdata:
            return QStringLiteral("CDATA outside the document element");
        default:
            break;
        }
    }
    if (elements == 0)
        return QStringLiteral("no document element found");
    return {};
}

// Parsing a fragment in place, pugixml ends the buffer by overwriting its last
// byte, so white space after the document element comes back one character
// short: written and read again, a file ending in two line feeds would lose
// one on every save. That white space is layout only (a document ends at its
// element), so none of it is kept, and every save writes the same bytes.
void dropTrailingWhiteSpace(pugi::xml_document& document)
{
    pugi::xml_node node = document.document_element().next_sibling();
    while (node) {
        const pugi::xml_node next = node.next_sibling();
        if (node.type() == pugi::node_pcdata)
            document.remove_child(node);
        node = next;
    }
}

// Buffers above this are freed with their document rather than kept for the
// next one: a thread keeps at most one ordinary song's worth of bytes.
constexpr qsizetype largestSpareBuffer = 4 * 1024 * 1024;

// Stores that outlive their thread's spare (destroyed at exit) free their bytes.
struct SpareBuffer {
    QByteArray bytes;
    bool alive = true;
    ~SpareBuffer() { alive = false; }
};
thread_local SpareBuffer spare;

struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

} // namespace

XMLStore::~XMLStore()
{
    // The tree goes first: its strings point into the source.
    document.reset();
    if (spare.alive && source.isDetached() && source.capacity() <= largestSpareBuffer &&
        source.capacity() > spare.bytes.capacity()) {
        source.resize(0);
        spare.bytes = std::move(source);
    }
}

QByteArray XMLDocument::spareBuffer()
{
    return spare.alive ? std::exchange(spare.bytes, QByteArray()) : QByteArray();
}

XMLDocument XMLDocument::parse(QByteArray bytes)
{
    if (bytes.size() > maximumBytes)
        throw ParseError(QStringLiteral("the document is larger than %1 bytes").arg(maximumBytes));
    auto store = std::make_shared<XMLStore>();
    store->source = std::move(bytes);
    // Parsed in place: no copy of the bytes is made (pugixml only allocates
    // where the text must be converted to UTF-8 first).
    const pugi::xml_parse_result result = store->document.load_buffer_inplace(
        store->source.data(), size_t(store->source.size()), parseOptions, pugi::encoding_auto);
    if (!result) {
        throw ParseError(
            QStringLiteral("%1 at byte %2").arg(QString::fromUtf8(result.description())).arg(result.offset));
    }
    if (const QString problem = topLevelProblem(store->document); !problem.isEmpty())
        throw ParseError(problem);
    if (depthBelow(store->document, maximumDepth) > maximumDepth)
        throw ParseError(QStringLiteral("elements are nested more than %1 levels deep").arg(maximumDepth));
    dropTrailingWhiteSpace(store->document);
    if (result.encoding != pugi::encoding_utf8) {
        // The text now held is UTF-8 and is written as UTF-8, so a declaration
        // naming the old encoding (ISO-8859-1, UTF-16) would make readers
        // decode it wrongly.
        const pugi::xml_node declaration = store->document.child("xml");
        if (pugi::xml_attribute encoding = declaration.attribute("encoding"))
            encoding.set_value("UTF-8");
    }
    store->detached = store->document.append_child(pugi::node_element);
    return XMLDocument(std::move(store));
}

XMLDocument XMLDocument::withRoot(const char* rootName)
{
    auto store = std::make_shared<XMLStore>();
    pugi::xml_node declaration = store->document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("utf-8");
    store->document.append_child(rootName);
    store->detached = store->document.append_child(pugi::node_element);
    return XMLDocument(std::move(store));
}

XMLElement XMLDocument::root() const
{
    return XMLElement(m_store, m_store->document.document_element().internal_object());
}

QByteArray XMLDocument::data() const
{
    ByteWriter writer;
    for (pugi::xml_node node = m_store->document.first_child(); node; node = node.next_sibling()) {
        if (node == m_store->detached)
            continue;
        node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
    return writer.bytes;
}

} // namespace vesperon

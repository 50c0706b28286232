#pragma once

#include <SongKit/ProPresenter/XMLElement.h>

#include <Platform/Core/Error.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace vesperon {

// One mutable XML tree, parsed keeping white space, CDATA, comments and
// attribute order, and written back compactly (no indentation added). White
// space after the document element is not kept, so a document written and
// read again is written with the same bytes.
// A document is data: no DTD is processed, no entity is expanded beyond the
// five predefined ones and character references, nothing is ever fetched, and
// both the input size and the nesting depth are bounded. Not thread-safe.
class XMLDocument {
public:
    // Bytes that are not a well-formed document, or exceed the bounds.
    class ParseError : public vesperon::Error {
    public:
        explicit ParseError(QString message) : m_message(std::move(message)) {}
        QString description() const override { return m_message; }

    private:
        QString m_message;
    };

    static constexpr qsizetype maximumBytes = 64 * 1024 * 1024;
    static constexpr int maximumDepth = 256;

    // Throws ParseError. The tree is built on the bytes themselves, which the
    // document keeps: handing them over with std::move spares a copy.
    static XMLDocument parse(QByteArray bytes);
    // An empty buffer for reading the next document into: the allocation of a
    // document this thread has finished with, so that a run of files reuses
    // one buffer instead of allocating (and faulting in) one for each file.
    static QByteArray spareBuffer();
    // A document holding only an empty root element of that name.
    static XMLDocument withRoot(const char* rootName);

    // The document element.
    XMLElement root() const;
    // The whole document as UTF-8 bytes, without indentation or line breaks added.
    QByteArray data() const;

private:
    explicit XMLDocument(std::shared_ptr<XMLStore> store) : m_store(std::move(store)) {}
    std::shared_ptr<XMLStore> m_store;
};

} // namespace vesperon

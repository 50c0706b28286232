#pragma once

#include "JsonValue.h"

#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace vesperon {

// A pull reader over one JSON document in UTF-8, for large stored files whose
// records are read straight into their own types instead of through a
// JsonValue tree. It accepts exactly what JsonValue::parse accepts (strict
// RFC 8259, a leading byte-order mark skipped, at most 256 levels deep) and
// throws the same JsonValue::SyntaxError on anything else. Strings are
// decoded from UTF-8 to UTF-16 in one pass, checking the UTF-8 as they go.
//
// The bytes must outlive the cursor. Not thread-safe; one cursor per document.
class JsonCursor {
public:
    explicit JsonCursor(QByteArrayView bytes);

    // The type of the next value; fails at the end of the input.
    JsonValue::Type peek();

    // Arrays: beginArray() consumes '['; then nextItem() before each item
    // answers whether one follows (consuming ',' or the closing ']').
    void beginArray();
    bool nextItem();

    // Objects: beginObject() consumes '{'; nextKey() reads the next key (and
    // its ':') and answers false at the closing '}'. The key is UTF-8 and
    // valid until the next call on the cursor.
    void beginObject();
    bool nextKey(std::string_view& key);

    // The next value, which must be of the named type (fails otherwise).
    QString string();
    bool boolean();
    JsonValue::Number number();
    void null();
    // Reads past the next value of any type, checking it like the others.
    void skip();

    // Nothing but white space may follow the document.
    void finish();
    // Whether only white space is left.
    bool atEnd();

    // For reading one large array in pieces, each with a cursor of its own:
    // the offsets of up to parts - 1 commas that separate items of the
    // top-level array, near equal fractions of the bytes, ascending. The
    // scan trusts the input; whatever it finds, each piece's cursor checks
    // its own bytes, so pieces that all read make a well-formed array.
    static std::vector<qsizetype> splitTopLevelArray(QByteArrayView bytes, int parts);
    // Starts a cursor over the bytes after one of those commas: it reads on
    // as inside the array (nextItem() first answers whether an item follows).
    void continueArray();

    [[noreturn]] void fail(const QString& problem) const;
    qsizetype offset() const { return qsizetype(m_p - m_begin); }

private:
    void skipSpace();
    void expect(char c, const QString& problem);
    const char* stringEnd(const char* p) const;
    static const char* stringEnd(const char* start, const char* end);
    char32_t hex4();

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    void open();
    void close();
    // Per array or object the caller has opened: whether it has had an item.
    std::vector<bool> m_hasItem;
    // A key that held escapes, decoded.
    std::string m_key;
};

} // namespace vesperon

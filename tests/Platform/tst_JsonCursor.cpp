// The pull reader for large stored files: it must accept exactly the
// documents the tree parser accepts and read the same values from them, and
// an array read in pieces must give what reading it whole gives.
#include <Platform/Json/JsonCursor.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>

#include <QTest>

#include <cmath>

using namespace vesperon;

namespace {

// Turns a document into one text by two routes, the tree parser and the pull cursor, and compares
// the texts, so that a difference in what is accepted or in what is read shows as unequal strings.
// Both describe overloads must write the same format and share this helper for numbers, so a
// change to one belongs in the other too. A refused document becomes the text "error". The pieces
// test cuts an array at the commas the splitter returns, reads the pieces one after another with
// fresh cursors and expects the text that one cursor gives for the whole.
void appendNumber(std::string& out, const JsonValue::Number& number)
{
    // The integer stands beside the double because 9007199254740993 has no exact double: by its
    // value alone it would look the same as 9007199254740992.
    if (number.integer)
        out += std::to_string(*number.integer) + "i";
    JsonWriter::appendNumber(out, number.value);
    // signbit tells -0.0 from 0.0, which compare equal; other negative numbers get the mark too.
    if (std::signbit(number.value))
        out += "s";
}

// The value as one text that shows every difference that matters: strings
// character for character, numbers with their integer part and sign.
void describe(const JsonValue& value, std::string& out)
{
    switch (value.type()) {
    case JsonValue::Type::null:
        out += "null";
        return;
    case JsonValue::Type::boolean:
        out += value.boolean() ? "true" : "false";
        return;
    case JsonValue::Type::number:
        appendNumber(out, value.number());
        return;
    case JsonValue::Type::string:
        JsonWriter::appendString(out, value.string());
        return;
    case JsonValue::Type::array:
        out += '[';
        for (const JsonValue& item : value.array()) {
            describe(item, out);
            out += ',';
        }
        out += ']';
        return;
    case JsonValue::Type::object:
        out += '{';
        for (const JsonValue::Member& member : value.object()) {
            JsonWriter::appendString(out, QString::fromStdString(member.key));
            out += ':';
            describe(member.value, out);
            out += ',';
        }
        out += '}';
        return;
    }
}

// Consumes one whole value, whatever its type, so that the caller's next nextItem or nextKey
// follows a value read to its end. The comma after the last item is written here as well, to match
// the tree's text.
void describe(JsonCursor& cursor, std::string& out)
{
    switch (cursor.peek()) {
    case JsonValue::Type::null:
        // There is no value to take, but the literal must still be read past.
        cursor.null();
        out += "null";
        return;
    case JsonValue::Type::boolean:
        out += cursor.boolean() ? "true" : "false";
        return;
    case JsonValue::Type::number:
        appendNumber(out, cursor.number());
        return;
    case JsonValue::Type::string:
        JsonWriter::appendString(out, cursor.string());
        return;
    case JsonValue::Type::array:
        cursor.beginArray();
        out += '[';
        while (cursor.nextItem()) {
            describe(cursor, out);
            out += ',';
        }
        out += ']';
        return;
    case JsonValue::Type::object: {
        cursor.beginObject();
        out += '{';
        std::string_view key;
        while (cursor.nextKey(key)) {
            // The key is written out before the recursion moves the cursor on, since the view is
            // no copy of its own.
            JsonWriter::appendString(out, QString::fromUtf8(key.data(), qsizetype(key.size())));
            out += ':';
            describe(cursor, out);
            out += ',';
        }
        out += '}';
        return;
    }
    }
}

// "error" when the document is refused.
std::string throughTree(const QByteArray& bytes)
{
    try {
        std::string out;
        describe(JsonValue::parse(bytes), out);
        return out;
    } catch (const JsonValue::SyntaxError&) {
        return "error";
    }
}

std::string throughCursor(const QByteArray& bytes)
{
    try {
        JsonCursor cursor(bytes);
        std::string out;
        describe(cursor, out);
        // describe stops after the first value, so it is this call that refuses "[1] x".
        cursor.finish();
        return out;
    } catch (const JsonValue::SyntaxError&) {
        // A fault may come after some items were already described; that partial text is dropped,
        // so the result equals the tree's.
        return "error";
    }
}

// The items of a top-level array read in pieces, described one after another.
std::string throughPieces(const QByteArray& bytes, int parts)
{
    // Offsets of commas between items: n of them make n + 1 pieces, and none makes the whole
    // document one piece.
    const std::vector<qsizetype> commas = JsonCursor::splitTopLevelArray(bytes, parts);
    std::string out = "[";
    try {
        qsizetype from = 0;
        for (std::size_t i = 0; i <= commas.size(); ++i) {
            const bool last = i == commas.size();
            const qsizetype to = last ? bytes.size() : commas[i];
            // The comma belongs to neither side. "[1,2,3]" cut at offsets 2 and 4 gives "[1", "2"
            // and "3]".
            JsonCursor cursor(QByteArrayView(bytes).sliced(from, to - from));
            // The opening bracket is in the first piece alone; a later one starts in the middle of
            // the array and must be told so.
            if (i == 0)
                cursor.beginArray();
            else
                cursor.continueArray();
            // A piece before the last has no closing bracket and stops where its bytes end. The
            // last one skips that test and asks nextItem until it meets the bracket, so a missing
            // bracket is still noticed.
            while (last || !cursor.atEnd()) {
                if (!cursor.nextItem())
                    break;
                describe(cursor, out);
                out += ',';
            }
            if (last)
                cursor.finish();
            from = to + 1;
        }
    } catch (const JsonValue::SyntaxError&) {
        return "error";
    }
    return out + "]";
}

// The innermost array is empty: a depth of 2 gives "[[]]".
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

class tst_JsonCursor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWhatTheTreeParserReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Stated apart from the comparison, because two readers that are wrong in the same way
        // would still agree.
        QTest::addColumn<bool>("valid");
        const auto row = [](const char* name, const QByteArray& json, bool valid) {
            QTest::newRow(name) << json << valid;
        };
        row("empty array", "[]", true);
        row("spaces everywhere", " \t[ {\"a\" : 1 , \"b\":[ ]} ,\r\n\"x\" ] \n", true);
        row("byte-order mark", "\xEF\xBB\xBF[1]", true);
        row("escapes", "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u0000\"]", true);
        row("escaped slash in a path", "[\"\\/songs\\/a.pro6\"]", true);
        // This pair and the raw four bytes in the next row both stand for U+1F3B5.
        row("surrogate pair", "[\"\\ud83c\\udfb5\"]", true);
        row("raw Korean and a four-byte character", "[\"\xEC\xA3\xBC \xF0\x9F\x8E\xB5\"]", true);
        row("leading U+FEFF in a string", "[\"\xEF\xBB\xBF\xEC\xA3\xBC\"]", true);
        row("DEL is plain", "[\"\x7F\"]", true);
        row("long ASCII runs with escapes",
            "[\"abcdefghijk\\/lmnopqrstuvw\\\\xyz0123456789\\n\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F\"]", true);
        row("Korean after a long ASCII run", "[\"abcdefghijklmnop\xEC\xA3\xBC\"]", true);
        // 1e-400 is too small for a double and is accepted, while 1e400 below is refused.
        // 12345678901234567890 does not fit a signed 64-bit integer.
        row("numbers", "[0,-0,-0.0,1.5,-1.5E+3,1e-400,12345678901234567890,9007199254740993]", true);
        row("literals", "[true,false,null]", true);
        row("key spelled with escapes", "{\"\\u0069d\":1,\"\\u00e9\":2}", true);
        // Members are described in the order they are read, so both readers must treat the second
        // "a" alike.
        row("repeated key", "{\"a\":1,\"a\":\"b\"}", true);
        row("256 levels", nested(256), true);

        row("nothing", "", false);
        row("only spaces", "  ", false);
        row("257 levels", nested(257), false);
        row("trailing comma in array", "[1,]", false);
        row("leading comma", "[,1]", false);
        row("missing comma", "[1 2]", false);
        row("unclosed array", "[1", false);
        row("trailing comma in object", "{\"a\":1,}", false);
        row("missing colon", "{\"a\" 1}", false);
        row("number as key", "{1:2}", false);
        row("unclosed object", "{\"a\":1", false);
        row("content after the value", "[1] x", false);
        row("unterminated string", "[\"abc", false);
        row("string ends in a backslash", "[\"abc\\", false);
        row("unknown escape", "[\"\\x\"]", false);
        row("short unicode escape", "[\"\\u12\"]", false);
        row("lone high surrogate", "[\"\\ud800\"]", false);
        row("lone low surrogate", "[\"\\udc00\"]", false);
        row("high surrogate then a letter", "[\"\\ud800\\u0041\"]", false);
        row("raw control character", "[\"a\x01\"]", false);
        row("raw line feed", "[\"a\nb\"]", false);
        // The letter after a C++ hex escape must not be a hex digit, or the compiler would take it
        // into the escape; here an m follows.
        row("control inside a long ASCII run", "[\"abcdefghijkl\x1Fmnopqrstuv\"]", false);
        row("bad byte inside a long ASCII run", "[\"abcdefghijkl\xFFmnopqrstuv\"]", false);
        // Two bytes that spell U+0000, which UTF-8 allows in one byte only.
        row("overlong encoding", "[\"\xC0\x80\"]", false);
        row("encoded surrogate", "[\"\xED\xA0\x80\"]", false);
        row("truncated sequence", "[\"\xE4\xB8\"]", false);
        // These bytes would decode to U+110000, one past the last code point.
        row("beyond U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false);
        row("stray continuation byte", "[\"\x80\"]", false);
        row("bad key bytes", "{\"\xFF\":1}", false);
        row("number too large", "[1e400]", false);
        row("leading zero", "[01]", false);
        row("bare fraction point", "[1.]", false);
        row("lone minus", "[-]", false);
        row("cut literal", "[tru]", false);
    }

    void readsWhatTheTreeParserReads()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const std::string tree = throughTree(json);
        // Pins the tree parser to the expected verdict first; the comparison after it then holds
        // the cursor to the same verdict and values.
        QCOMPARE(tree != "error", valid);
        QCOMPARE(throughCursor(json), tree);
    }

    void piecesReadLikeTheWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QByteArray many = "[";
        for (int i = 0; i < 200; ++i)
            many += (i ? "," : "") + QByteArray("{\"s\":\"a,\\\"b\\\",[}]\",\"n\":[") + QByteArray::number(i) + "]}";
        many += "]";
        QTest::newRow("records with commas and brackets in strings") << many;
        QTest::newRow("one item") << QByteArray("[{\"a\":\"x,y\"}]");
        QTest::newRow("empty") << QByteArray("[]");
    }

    void piecesReadLikeTheWhole()
    {
        QFETCH(QByteArray, json);
        const std::string whole = throughCursor(json);
        for (int parts : {1, 2, 3, 7})
            QCOMPARE(throughPieces(json, parts), whole);
        // The 200 records are well over 1000 bytes and must really be cut, at two commas for three
        // parts. The other rows have no comma between items, so there is nowhere to cut.
        QCOMPARE(JsonCursor::splitTopLevelArray(json, 3).size(), json.size() > 1000 ? std::size_t(2) : std::size_t(0));
    }
};

QTEST_APPLESS_MAIN(tst_JsonCursor)
#include "tst_JsonCursor.moc"

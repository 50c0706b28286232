#pragma once

#include <Platform/Core/Error.h>

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesperon {

// Writes compact JSON in exactly one form, so that equal records give equal
// bytes: no white space, "/" unescaped, only the quotation mark, reverse solidus
// and U+0000…U+001F escaped (everything else as UTF-8), shortest round-trip
// doubles with whole numbers written without a fraction. Callers give the keys
// of each object in ascending order; the writer checks that in debug builds.
// Not thread-safe; one writer per document.
class JsonWriter {
public:
    // A double that JSON cannot hold (NaN, ±infinity). Nothing usable was written.
    class NonFiniteNumber : public Error {
    public:
        explicit NonFiniteNumber(QString path) : m_path(std::move(path)) {}
        // The value's place, e.g. "groups[0].slides[2].elements[0].value.opacity".
        const QString& path() const { return m_path; }
        QString description() const override;

    private:
        QString m_path;
    };

    // How "/" is written in strings: as it is, or as "\/" for files whose
    // readers expect the escaped form. Readers take both as a plain slash.
    enum class Slash { plain, escaped };
    void setSlash(Slash slash) { m_slash = slash; }

    // Room for the whole document up front: growing a large buffer step by step
    // costs more than writing it.
    void reserve(qsizetype bytes) { m_out.reserve(std::size_t(bytes)); }

    // A member that the top-level object gets in its ascending place among
    // the keys its writer gives (a store's format version), so the writer of
    // the rest need not know of it. Plain ASCII key, not one the document
    // itself writes; call before writing. Nothing when the top level is an
    // array.
    void setTopLevelMember(std::string_view name, qint64 integer);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The next key of the current object: plain ASCII needing no escapes, ascending.
    void key(std::string_view name);
    // A key that is data (a file path, a name): any text, escaped like a value,
    // ascending in UTF-16 order as QString compares.
    void key(QStringView name);

    void value(const QString& text);
    void value(bool flag);
    void value(qint64 integer);
    void value(int integer) { value(qint64(integer)); }
    // A string literal would otherwise quietly become a bool.
    void value(const char*) = delete;
    // Throws NonFiniteNumber.
    void value(double number);

    // Where the next value goes, as a key path ("" at the top).
    QString path() const;

    // The document written so far; the writer is empty afterwards.
    QByteArray take();

    static void appendString(std::string& out, QStringView text, Slash slash = Slash::plain);
    // Shortest text that reads back as the same double; false when not finite.
    static bool appendNumber(std::string& out, double number);
    static void appendString(QByteArray& out, QStringView text);
    static bool appendNumber(QByteArray& out, double number);

private:
    struct Frame {
        bool isArray = false;
        qsizetype count = 0;
        std::string_view key;
        // The last key when it was text rather than a literal.
        QString textKey;
        bool hasTextKey = false;
    };

    void beforeValue();
    // Writes the top-level member when the top-level object is open and its
    // place, before the key `next` (none: at the end), has come.
    void placeTopLevelMember(const std::optional<QStringView>& next);

    // A plain string: appending to it is far cheaper than to a QByteArray.
    std::string m_out;
    std::vector<Frame> m_frames;
    Slash m_slash = Slash::plain;
    std::string m_extraKey;
    qint64 m_extraValue = 0;
    enum class Extra { none, pending, written } m_extra = Extra::none;
};

} // namespace vesperon

#pragma once

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/StyledRun.h>

#include <Platform/Core/Error.h>

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace vesperon {

// The bridge between RTF (as ProPresenter documents keep their text, base64
// or raw) and attributed text, and from there to the song model's styled runs.
// The reader keeps every font name the RTF gives, installed or not, and never
// puts another font in its place; the writer names fonts in a font table of
// the usual form (entries of \fN, family and charset words, a space, the name
// and a semicolon), which the font-table scanners below read without parsing
// the whole RTF. Pure functions; any thread.
namespace RTFCodec {

class Error : public vesperon::Error {
public:
    enum class Kind { notBase64, malformedRTF };

    explicit Error(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString description() const override;
    bool operator==(const Error& other) const { return m_kind == other.m_kind; }
    friend size_t qHash(const Error& error, size_t seed = 0) noexcept { return qHashMulti(seed, int(error.m_kind)); }

private:
    Kind m_kind;
};

// Limits on what the reader takes, so that hostile input costs bounded time
// and memory: RTF larger than this, or groups nested deeper, are malformed.
constexpr qsizetype maximumRTFSize = 32 * 1024 * 1024;
constexpr int maximumGroupDepth = 200;

// The destinations whose groups carry no visible text.
const QSet<QString>& skippedDestinations();

// Reads RTF bytes. Throws malformedRTF for bytes that do not begin with an RTF
// group ("{\rtf"), are too large or nest too deep. Truncated or unbalanced RTF
// gives the text read up to its end.
AttributedString read(const QByteArray& rtf);
// The same, with no text at all for bytes that are not RTF: a document's text
// box whose RTF cannot be read shows nothing rather than failing the document.
AttributedString readOrEmpty(const QByteArray& rtf);
// Writes attributed text as RTF. Never fails.
QByteArray write(const AttributedString& text);

// Base64 text (white space anywhere ignored) to attributed text. Throws
// notBase64 or malformedRTF.
AttributedString decode(const QString& base64);
// Attributed text to base64 RTF, with the font table's names renamed by the
// map (old name → new name); when renaming is impossible the writer's RTF is
// returned as it is.
QString encode(const AttributedString& text, const QMap<QString, QString>& renamingFonts = {});

// Font questions answered from the RTF text itself (decoded byte for byte as
// ISO Latin-1), without reading it as text.
std::optional<QString> primaryFontNameBase64(const QString& base64);
QSet<QString> declaredFontNamesBase64(const QString& base64);
std::optional<QString> primaryFontNameRtf(const QString& rtf);
QSet<QString> declaredFontNamesRtf(const QString& rtf);
QMap<int, QString> fontTable(const QString& rtf);
std::optional<QString> renameFonts(const QString& rtf, const QMap<QString, QString>& renaming);

// The styled runs of attributed text, neighbouring stretches of equal style
// merged. With a (substituted, declared) pair, runs in the substituted font
// carry the declared name.
QList<StyledRun> styledRuns(const AttributedString& text,
                            const std::optional<std::pair<QString, QString>>& restoringFont = std::nullopt);

} // namespace RTFCodec

} // namespace vesperon

#pragma once

#include <SongKit/Text/TextAttributes.h>
#include <SongKit/Text/TextStroke.h>
#include <SongKit/Text/TextStyle.h>

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace vesperon {

// One stretch of attributed text over which the attributes stay the same.
// Positions and lengths count UTF-16 code units.
struct AttributeRun {
    qsizetype start = 0;
    qsizetype length = 0;
    TextAttributes attributes;

    qsizetype end() const { return start + length; }
    bool operator==(const AttributeRun&) const = default;
};

// One paragraph of attributed text: its range (the paragraph break included)
// and its style, that of its first character.
struct AttributedParagraph {
    qsizetype start = 0;
    qsizetype length = 0;
    ParagraphStyle style;

    bool operator==(const AttributedParagraph&) const = default;
};

// Text with attribute runs: the styled text that travels between RTF, the song
// model's styled runs and the slide renderer. The runs cover the text without
// gap; neighbouring runs always differ (equal neighbours are merged on every
// change), so each run is a maximal stretch of one set of attributes. Empty
// text has no runs. Plain value: copies are independent; any thread, one at a
// time per value.
class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(const QString& text, const TextAttributes& attributes = {});
    // Text with its runs already made: they must cover the text end to end,
    // in order, each differing from the one before (a programmer error
    // otherwise, after which the text keeps the first run's attributes alone).
    AttributedString(QString text, QList<AttributeRun> runs);

    const QString& string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QList<AttributeRun>& runs() const { return m_runs; }

    // The run that holds `index` (0 ≤ index < length): its attributes and
    // their effective range.
    const AttributeRun& runAt(qsizetype index) const;
    const TextAttributes& attributes(qsizetype index) const { return runAt(index).attributes; }

    // The text of [start, start + length) with its attributes; the range is
    // clipped to the text.
    AttributedString substring(qsizetype start, qsizetype length) const;

    void append(const QString& text, const TextAttributes& attributes);
    void append(const AttributedString& other);
    // Gives [start, start + length) these attributes, replacing what it had.
    void setAttributes(const TextAttributes& attributes, qsizetype start, qsizetype length);
    // Changes the attributes of every run within [start, start + length), the
    // runs cut at the range's ends.
    void modifyAttributes(qsizetype start, qsizetype length, const std::function<void(TextAttributes&)>& change);

    // The paragraphs, each ended by a line feed, carriage return (a CR LF pair
    // counts once) or paragraph separator, the last one possibly without.
    QList<AttributedParagraph> paragraphs() const;

    // The ProPresenter reading of the text's style: TextAttributes.textStyle of
    // the first character (not the first visible one); TextStyle.fallback for
    // empty text.
    TextStyle pro6Style() const;
    // The outline at the first visible character (or the first character):
    // none without a non-zero outline width; the width made positive, opaque
    // black without an outline colour.
    std::optional<TextStroke> pro6Stroke() const;
    // The first position whose code unit is not white space or a line break.
    std::optional<qsizetype> firstVisibleCharacterIndex() const;
    // The font name at the first visible character; pro6Style's name otherwise.
    QString primaryFontName() const;
    // The names of all fonts the runs use.
    QSet<QString> referencedFontNames() const;

    bool operator==(const AttributedString&) const = default;

private:
    std::pair<qsizetype, qsizetype> clip(qsizetype start, qsizetype count) const;
    qsizetype runIndex(qsizetype position) const;
    void splitAt(qsizetype position);
    void mergeNeighbours();

    QString m_text;
    QList<AttributeRun> m_runs;
};

} // namespace vesperon

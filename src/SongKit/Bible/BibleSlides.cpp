/*
 * Cuts verses into slide-sized pieces and builds a song from them. splitText decides the pieces,
 * measured in user-perceived characters; pieceCount repeats its decisions, for simple text without
 * building strings, and slideCount adds the results up. makeSong builds the slides without
 * reference lines, then adds those lines as text boxes of their own, matched to the slides by
 * position alone. That match needs splitText and pieceCount to agree, so the two must be changed
 * together.
 */
#include "BibleSlides.h"

#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Text/FontCatalog.h>

#include <QTextBoundaryFinder>

#include <cmath>

namespace vesperon {

namespace {

// Whether every code unit of the text is a character of its own on screen, so
// that its length is its count of user-perceived characters: no combining or
// format characters, no surrogates, no conjoining Hangul letters, no CR.
bool isSimple(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // There are no combining marks below U+0300. CR is the exception to catch, because CR
        // followed by LF counts as one character.
        if (u < 0x300) {
            if (u == u'\r')
                return false;
            continue;
        }
        // Precomposed Hangul syllables lie outside these ranges, so ordinary Korean text still
        // counts as simple.
        if (c.isSurrogate() || (u >= 0x1100 && u <= 0x11FF) || (u >= 0xA960 && u <= 0xA97F) ||
            (u >= 0xD7B0 && u <= 0xD7FF))
            return false;
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
            return false;
        default:
            break;
        }
    }
    return true;
}

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (isSimple(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at position 0, so each step passes one whole character. The end of the
    // text is the last boundary, and the step after it gives -1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QString BibleSlides::category()
{
    return QStringLiteral("성경");
}

QString BibleSlides::referenceText(const Bible::Verse& verse)
{
    return verse.book.name + QLatin1Char(' ') + verse.label();
}

// Packs words greedily towards an equal share per piece. The limit sets how many pieces are aimed
// at, not a hard maximum: a piece can exceed it through the slack below, through one long word, or
// as the last piece. When text over the limit is split, runs of spaces shrink to one, and text of
// nothing but spaces gives an empty list.
QStringList BibleSlides::splitText(const QString& text, int maxCharacters)
{
    const qsizetype count = graphemeCount(text);
    // A limit below 1 means no limit, and leaving here also keeps the division below from dividing
    // by zero. Empty text is still one piece, so an empty verse gets a slide.
    if (maxCharacters < 1 || count <= maxCharacters)
        return {text};
    // Rounded up: 50 characters with a limit of 20 give (50 + 19) / 20 = 3 pieces and a target of
    // about 16.7.
    const qsizetype pieces = (count + maxCharacters - 1) / maxCharacters;
    const double target = double(count) / double(pieces);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList result;
    QString current;
    for (const QString& word : words) {
        if (current.isEmpty()) {
            current = word;
            continue;
        }
        QString candidate = current + QLatin1Char(' ') + word;
        // With a target of 16.7, a piece closes when the next word would bring it to 21 characters
        // or more. Once pieces - 1 are closed, the last piece takes all remaining words, so the
        // result never has more than the planned number.
        if (double(graphemeCount(candidate)) > target + 4 && result.size() < pieces - 1) {
            result.append(current);
            current = word;
        } else {
            current = std::move(candidate);
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

qsizetype BibleSlides::pieceCount(const QString& text, int maxCharacters)
{
    // Here a length may differ from the character count, so the real split is made and counted.
    if (!isSimple(text))
        return splitText(text, maxCharacters).size();
    // splitText's walk over word lengths alone: in simple text a length is a
    // count of characters, and joining two words adds exactly one.
    const qsizetype count = text.size();
    if (maxCharacters < 1 || count <= maxCharacters)
        return 1;
    const qsizetype pieces = (count + maxCharacters - 1) / maxCharacters;
    const double target = double(count) / double(pieces);
    qsizetype closed = 0;
    qsizetype current = 0;
    qsizetype i = 0;
    while (i < count) {
        if (text.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        qsizetype word = 0;
        while (i < count && text.at(i) != QLatin1Char(' ')) {
            ++word;
            ++i;
        }
        // A word has at least one character, so 0 can only mean that no piece is open yet.
        if (current == 0) {
            current = word;
        } else if (double(current + 1 + word) > target + 4 && closed < pieces - 1) {
            ++closed;
            current = word;
        } else {
            current += 1 + word;
        }
    }
    // The piece still open counts too. Text of spaces alone never opens one and gives 0, matching
    // splitText's empty list.
    return closed + (current > 0 ? 1 : 0);
}

qsizetype BibleSlides::slideCount(const QList<Bible::Verse>& verses, int maxCharacters)
{
    qsizetype slides = 0;
    for (const Bible::Verse& verse : verses)
        slides += pieceCount(verse.text, maxCharacters);
    return slides;
}

QList<LyricSplitter::Group> BibleSlides::groups(const QList<Bible::Verse>& verses, int maxCharacters,
                                                bool showsReference)
{
    if (verses.isEmpty())
        return {};
    LyricSplitter::Group group;
    const Bible::Verse& first = verses.first();
    // A passage that runs on into later chapters is still named after its first.
    group.name = first.book.name + QLatin1Char(' ') + QString::number(first.chapter) + QStringLiteral("장");
    for (const Bible::Verse& verse : verses) {
        const QString reference = showsReference ? referenceText(verse) : QString();
        for (const QString& piece : splitText(verse.text, maxCharacters)) {
            QStringList lines{piece};
            if (showsReference)
                lines.append(reference);
            group.slides.append(lines);
        }
    }
    return {group};
}

SongPtr BibleSlides::makeSong(const QString& title, const QList<Bible::Verse>& verses, int maxCharacters,
                              bool showsReference, const QSizeF& size)
{
    const Pro6DocumentBuilder::Style style{FontCatalog::defaultFaceName(), 84, RVColor{1, 1, 1, 1},
                                           TextTemplate::Alignment::center, true};
    const Pro6DocumentBuilder::Layout layout{0.05, 0.08, VerticalAlignment::middle};
    // The references are kept out of the lyric lines here, because below they get their own boxes
    // and a smaller size.
    SongPtr song = SongBuilder::makeSong(title, category(), groups(verses, maxCharacters, false), size, style, layout);
    if (!showsReference)
        return song;

    QStringList references;
    for (const Bible::Verse& verse : verses) {
        const QString reference = referenceText(verse);
        // One entry per slide, in slide order: a verse cut into three pieces adds its reference
        // three times.
        for (qsizetype i = pieceCount(verse.text, maxCharacters); i > 0; --i)
            references.append(reference);
    }
    const double lineHeight = referenceLineHeight * size.height();
    qsizetype next = 0;
    for (const SlideGroupPtr& group : std::as_const(song->groups)) {
        for (const SlidePtr& slide : std::as_const(group->slides)) {
            if (next >= references.size())
                return song;
            // Advanced before the check for text, so that a slide without any does not shift the
            // references of the slides after it.
            const QString& reference = references[next++];
            const QList<TextElementPtr> texts = slide->textElements();
            if (texts.isEmpty())
                continue;
            const TextElementPtr& verseElement = texts.first();
            // The verse gives up exactly the strip the line will take: on a slide 1080 high, 0.12
            // × 1080 = 129.6.
            verseElement->frame.height -= lineHeight;
            // The verse box is placed with its line in mind; a template's box
            // would lay the verse over the line.
            verseElement->setPlacedByHand(true);
            TextStyle lineStyle = verseElement->style();
            lineStyle.pointSize *= referenceScale;
            // Refers to the frame after it was shortened, so y + height is the verse box's new
            // lower edge and the line fills the strip just freed.
            const RVRect3D& box = verseElement->frame;
            const TextElementPtr line = slide->addTextElement(
                reference, RVRect3D{box.x, box.y + box.height, 0, box.width, lineHeight}, lineStyle);
            line->captionScale = 0.5;
            line->shadow = verseElement->shadow;
            line->stroke = verseElement->stroke;
            line->verticalAlignment = VerticalAlignment::middle;
        }
    }
    return song;
}

} // namespace vesperon

#pragma once

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Values/RVShadow.h>
#include <SongKit/Text/TextStyle.h>
#include <SongKit/Values/VerticalAlignment.h>
#include <SongKit/ProPresenter/XMLElement.h>

#include <QByteArray>
#include <QSizeF>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace vesperon {

// A live view of a ProPresenter 6 text box (RVTextElement): every property
// reads or writes the element on each access; missing or unreadable values
// give their defaults and writes to a missing child are dropped. Wrappers of
// the same element are interchangeable; held by value. One thread at a time,
// with the document it belongs to.
class Pro6TextElement {
public:
    explicit Pro6TextElement(XMLElement xml) : m_xml(std::move(xml)) {}

    const XMLElement& xml() const { return m_xml; }
    bool operator==(const Pro6TextElement& other) const { return m_xml == other.m_xml; }

    QString uuid() const;
    RVRect3D frame() const;
    void setFrame(const RVRect3D& frame);

    // The base64 RTF text of the RTFData child as stored; none without the child.
    std::optional<QByteArray> rtfData() const;

    // The RTF bytes: the RTFData text without white space, read as strict
    // base64; none when the child is missing or the text is not base64.
    std::optional<QByteArray> rtfBytes() const;
    // The same into a buffer the caller reuses; false (the buffer's content
    // unspecified) when rtfBytes() would be none.
    bool rtfBytes(QByteArray& into) const;
    static std::optional<QByteArray> decodeBase64(const QByteArray& text);
    // Strict base64 with white space anywhere ignored (beyond ASCII, Unicode
    // white space): only the alphabet, whole groups of four, at most two
    // padding characters and those at the very end. The bytes go into `into`,
    // whose allocation is reused; false (its content unspecified) otherwise.
    static bool decodeBase64(std::string_view text, QByteArray& into);

    // The decoded RTF; empty when the child is missing or does not decode.
    AttributedString attributedText() const;
    void setAttributedText(const AttributedString& text) { setAttributedText(text, true); }
    // Rewrites the RTF. While the new text still uses the font this computer
    // put in place of a missing one, the RTF names the missing font again
    // (when preservingMissingFont). Nothing happens without an RTFData child.
    void setAttributedText(const AttributedString& text, bool preservingMissingFont);
    // Multiplies every font size of the text by the factor, for factors above
    // 0 that differ from 1 by more than 0.001; a missing font keeps its name.
    void scaleFontSizes(double factor);
    QString text() const;
    // The style at the first character; the fallback for empty text.
    TextStyle style() const;
    // The style from the first visible character on.
    TextStyle visibleStyle() const;
    // The font the RTF itself names for its first visible character.
    std::optional<QString> primaryFontName() const;
    // Every font of the RTF's font table.
    QSet<QString> declaredFontNames() const;

    VerticalAlignment verticalAlignment() const;
    void setVerticalAlignment(VerticalAlignment alignment);
    double opacity() const;
    void setOpacity(double opacity);
    bool useAllCaps() const;
    void setUseAllCaps(bool on);
    bool adjustsHeightToFit() const;
    void setAdjustsHeightToFit(bool on);
    bool drawingShadow() const;
    void setDrawingShadow(bool on);
    bool drawingStroke() const;
    void setDrawingStroke(bool on);

    std::optional<RVShadow> shadow() const;
    // None changes nothing: drawingShadow is what switches a shadow off.
    void setShadow(const std::optional<RVShadow>& shadow);

    std::optional<RVColor> strokeColor() const;
    double strokeWidth() const;
    void setStroke(double width, const RVColor& color);

    // The whole text becomes `text`, every character in the attributes of the
    // old text's first visible character; a font this machine lacks keeps its name.
    void setPlainText(const QString& text);

    // Whole-text restyling. Each operation rewrites the whole text as one run
    // in the attributes of its first visible character, with one change made;
    // formatting that other parts of the text had is dropped. Empty text is
    // left alone.
    static constexpr double minimumFontSize = 6;
    static constexpr double maximumFontSize = 500;
    // False, and nothing changed, when no installed font has the name, with or
    // without its spaces.
    bool setFontName(const QString& name);
    // Clamped to minimumFontSize … maximumFontSize.
    void setFontSize(double pointSize);
    void setColour(const RVColor& colour);
    // Left 0, center 1, right 2, justified 3, natural 4.
    void setAlignment(int alignment);
    // 0 or below stores 0.
    void setLineHeightMultiple(double multiple);
    // Switches the outline in the element (drawingStroke, and its stroke when
    // enabled) and in the text.
    void setStroke(bool enabled, double width, const RVColor& colour);
    // Switches the shadow in the element (drawingShadow, and its shadow when
    // enabled) and in the text, where blur and vertical offset count as the
    // text's own shadow does.
    void setShadow(bool enabled, double radius, const RVColor& colour, const QSizeF& offset);

    // The box's attributes and keyed children looked up once, in one pass over
    // each list, for a reader that takes most of them (as import does). Each
    // property gives what the getter of the same name gives. A view: valid while
    // the element is unchanged.
    class Properties {
    public:
        explicit Properties(const Pro6TextElement& element);

        QString uuid() const;
        RVRect3D frame() const;
        VerticalAlignment verticalAlignment() const;
        double opacity() const;
        bool useAllCaps() const;
        bool adjustsHeightToFit() const;
        bool drawingShadow() const;
        bool drawingStroke() const;
        std::optional<RVShadow> shadow() const;
        std::optional<RVColor> strokeColor() const;
        double strokeWidth() const;
        bool rtfBytes(QByteArray& into) const;

    private:
        std::array<const char*, 7> m_attributes;
        std::array<XMLElement, 4> m_children;
    };
    Properties properties() const { return Properties(*this); }

private:
    void restyleWholeText(const std::function<void(TextAttributes&)>& change, bool preservingMissingFont);

    XMLElement m_xml;
};

} // namespace vesperon

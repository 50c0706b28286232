#pragma once

#include <SongKit/RVColor.h>
#include <SongKit/RVRect3D.h>
#include <SongKit/RVShadow.h>
#include <SongKit/VerticalAlignment.h>
#include <SongKit/XMLElement.h>

#include <QByteArray>
#include <QString>

#include <optional>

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

private:
    XMLElement strokeEntry(const char* key) const;

    XMLElement m_xml;
};

} // namespace vesperon

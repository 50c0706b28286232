#pragma once

// ProPresenter 6 documents built element by element for tests: the XML
// elements a document is made of, and the base64 RTF its text boxes carry. They
// compose by concatenation, so that a test can also slip in what no real
// writer makes.

#include <QByteArray>
#include <QString>

namespace vesperon::test::pro6 {

// Font and colour tables for rtf().
inline constexpr char kHelvetica[] = "\\f0\\fnil\\fcharset0 Helvetica;";
inline constexpr char kWhiteThenRed[] = "\\red255\\green255\\blue255;\\red255\\green0\\blue0;";
inline constexpr char kRedThenWhite[] = "\\red255\\green0\\blue0;\\red255\\green255\\blue255;";

// A font table of one font, number 0.
QByteArray fontTable(const QByteArray& font);

// An RTF document as ProPresenter writes one: the given font table and colour
// table (colour 0 is the automatic one), one centred paragraph, then `body`.
QByteArray rtf(const QByteArray& body, const QByteArray& fonts = kHelvetica, const QByteArray& colours = kWhiteThenRed);

// The child that holds a text box's RTF; `base64` is written as it is.
QByteArray rtfData(const QByteArray& base64);
// A text box with the given attributes and children.
QByteArray textElement(const QByteArray& attributes, const QByteArray& children);
// A text box whose one child is the RTF document of `rtfBody`.
QByteArray textBox(const QByteArray& rtfBody, const QByteArray& attributes = {});
// The array of a slide's elements.
QByteArray displayElements(const QByteArray& elements);
// A media element of the given kind ("RVImageElement", "RVVideoElement")
// showing `source`.
QByteArray mediaElement(const QByteArray& kind, const QString& source);
// A slide's background: one media element of the given kind showing `source`.
QByteArray backgroundCue(const QByteArray& kind, const QString& source);
// A slide with the given attributes and children.
QByteArray slide(const QByteArray& attributes, const QByteArray& children);
// A group with the given attributes holding the given slides.
QByteArray group(const QByteArray& attributes, const QByteArray& slides);
// The document's array of groups, and its array of arrangements.
QByteArray groups(const QByteArray& inside);
QByteArray arrangements(const QByteArray& inside);
// The root element with the given attributes and children.
QByteArray presentation(const QByteArray& rootAttributes, const QByteArray& body);
// A document as a file begins: the XML declaration, then `document`.
QByteArray withDeclaration(const QByteArray& document);
// A document of one group holding one slide, whose children are given.
QByteArray oneSlide(const QByteArray& slideChildren, const QByteArray& groupAttributes = {},
                    const QByteArray& slideAttributes = {});

} // namespace vesperon::test::pro6

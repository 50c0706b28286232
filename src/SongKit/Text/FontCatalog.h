#pragma once

#include <Platform/Desktop/InstalledFonts.h>

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

namespace vesperon {

// The font lists the menus offer, worked out once per run from the installed
// faces: fonts installed or removed while the program runs are seen at the
// next start. Menus ask these, never the font configuration. Any thread; the
// first call of each list blocks while the faces are read.
namespace FontCatalog {

// Ours first in a template's font menu when installed, in this order.
const QStringList& preferredNames();

// The face new songs, Bible passages and text boxes made from nothing are
// written with: the bold Korean face that Linux installs (fonts-noto-cjk), as
// its PostScript name. The Mac's own Korean face, which older files name,
// exists on no Linux machine. Files that name another face keep that name.
QString defaultFaceName();

// The installed family names, once each, in code-point order.
const QStringList& families();
// The same names lower-cased (no locale), for asking whether a name is an
// installed family whatever its letter case.
const QSet<QString>& lowercasedFamilies();
// The names of preferredNames() that are installed (PostScript names, as a
// template's fontName stores them), in preferredNames() order.
const QStringList& preferred();
// Every other installed PostScript name, once each, none beginning with "."
// (hidden system faces), in code-point order.
const QStringList& others();

// Reads the installed faces from another source (an empty function restores
// the machine's) and forgets the lists built so far. For tests; not safe
// while another thread asks for a list.
void setFaceSource(std::function<QList<InstalledFont>()> source);

} // namespace FontCatalog

} // namespace vesperon

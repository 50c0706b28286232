#pragma once

#include <QIcon>
#include <QString>

namespace vesperon {

// The program's own symbols for its controls (the media transport, the
// welcome guide), drawn from pictures that ship inside the program, so that
// they show on every desktop whether or not its icon theme has them, and look
// the same on all. Main thread.
namespace ProgramIcons {

// The symbols there are pictures for.
QStringList symbols();
// The bundled picture of a symbol (a resource path); empty for an unknown symbol.
QString path(const QString& symbol);
// A null icon for an unknown symbol.
QIcon icon(const QString& symbol);

// Makes the pictures' resource known; every lookup does it first.
void registerResource();

} // namespace ProgramIcons
} // namespace vesperon

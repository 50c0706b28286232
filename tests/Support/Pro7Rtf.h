#pragma once

// The RTF of ProPresenter 7 files for tests that read RTF without the
// importer: the text boxes' RTF documents found in a file's bytes.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vesperon::test {

// The RTF documents inside a ProPresenter 7 file, each from its opening
// "{\rtf1" to the brace that closes it (found in the bytes: the protobuf layout
// around them is the importer's to read). Empty when the file cannot be read.
QList<QByteArray> pro7RtfChunks(const QString& path);

} // namespace vesperon::test

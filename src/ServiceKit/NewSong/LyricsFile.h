#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesperon {

// The text of a file picked as lyrics: RTF as its plain text, otherwise the
// first of UTF-8 (or UTF-16/32 with a byte-order mark), CP949 and ISO Latin-1
// that reads the bytes. A file that is no text at all never loads as garbage:
// a file over maximumBytes, or one whose decoded text holds NUL or another
// control character (anything below U+0020 but tab, line feed, carriage
// return, vertical tab and form feed, and DEL), gives none; so does UTF-16 or
// UTF-32 that is not well formed (an unpaired surrogate, a value above
// U+10FFFF, a partial last unit), which the sheet refuses as unreadable. Line ends are left
// as they are. Pure; any thread.
namespace LyricsFile {

// Far beyond the lyrics of any song, small enough to decode at once.
constexpr qint64 maximumBytes = 4 * 1024 * 1024;

// `isRTF`: the file's extension, lower-cased, is "rtf"; bytes that are not RTF
// are then decoded as plain text.
std::optional<QString> decode(const QByteArray& bytes, bool isRTF);
// The whole file read and decoded; none when it cannot be read, is too large
// or does not decode.
std::optional<QString> read(const QString& path);

} // namespace LyricsFile
} // namespace vesperon

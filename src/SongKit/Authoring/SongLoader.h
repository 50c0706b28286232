#pragma once

#include <SongKit/Model/SongTypes.h>

#include <Platform/Core/Error.h>

#include <QStringList>
#include <QUrl>

#include <optional>

namespace vesperon {

// The single entry through which the system opens a song file, whatever its
// format; the reader is chosen by the lower-cased extension, never by content.
// Stateless; runs on the caller's thread.
namespace SongLoader {

class Error : public vesperon::Error {
public:
    enum class Case {
        unsupported,
    };

    Error(Case errorCase, QUrl url) : m_case(errorCase), m_url(std::move(url)) {}
    Case errorCase() const { return m_case; }
    const QUrl& url() const { return m_url; }
    QString description() const override;

private:
    Case m_case;
    QUrl m_url;
};

// ["vesperon", "pro6", "pro"].
const QStringList& songExtensions();
// By extension alone; the file need not exist.
bool isSongFile(const QUrl& url);
// Throws the chosen reader's error, or Error.
SongPtr load(const QUrl& url);
// Where the song is saved: its native file, beside a foreign document; none without a file URL.
std::optional<QUrl> saveURL(const Song& song);

} // namespace SongLoader
} // namespace vesperon

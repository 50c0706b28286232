#pragma once

#include <SongKit/Model/SongTypes.h>

#include <Platform/Core/Error.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon {

// The program's own song file: one compact JSON object, keys ascending, UTF-8.
// The only song format the system writes. Stateless; any thread, one song per
// call, and nobody may change the song meanwhile.
namespace SongCodec {

// A file or bytes that cannot be read as a song.
class Error : public vesperon::Error {
public:
    enum class Case { unreadable, unsupportedVersion };

    static Error unreadable(std::optional<QUrl> url, QString underlying);
    static Error unsupportedVersion(qint64 found, qint64 supported);

    Case errorCase() const { return m_case; }
    const std::optional<QUrl>& url() const { return m_url; }
    // The reading problem's own text (unreadable only).
    const QString& underlying() const { return m_underlying; }
    qint64 found() const { return m_found; }
    qint64 supported() const { return m_supported; }
    QString description() const override;

private:
    Case m_case = Case::unreadable;
    std::optional<QUrl> m_url;
    QString m_underlying;
    qint64 m_found = 0;
    qint64 m_supported = 0;
};

// A value that the file cannot hold: a number that is not finite. Nothing is written.
class EncodingError : public vesperon::Error {
public:
    explicit EncodingError(QString path) : m_path(std::move(path)) {}
    // Where in the stored form the value sits, e.g. "groups[0].slides[2].elements[0].value.opacity".
    const QString& path() const { return m_path; }
    QString description() const override;

private:
    QString m_path;
};

QString fileExtension(); // "vesperon"

// Sets song.formatVersion to 1, then gives the file's bytes. Throws EncodingError.
QByteArray encode(Song& song);
// Throws Error.
SongPtr decode(const QByteArray& bytes, const std::optional<QUrl>& fileURL = std::nullopt);
// Throws Error (a missing or unreadable file is unreadable with its URL).
SongPtr read(const QUrl& url);
// Writes atomically to url, else to the song's fileURL (throws FileSystemError
// noSuchFile when there is neither); an extension other than "vesperon" (any
// case) is replaced. Sets fileURL on success. Throws EncodingError or FileSystemError.
void write(Song& song, const std::optional<QUrl>& url = std::nullopt);

// The stored form of a single slide or text box, as written inside a song.
QByteArray encode(const Slide& slide);
QByteArray encode(const TextElement& element);
// Throws Error (unreadable, no URL).
SlidePtr decodeSlide(const QByteArray& bytes);
TextElementPtr decodeTextElement(const QByteArray& bytes);

// A new, independent record through encode and decode. Throws EncodingError or Error.
SlidePtr copy(const Slide& slide);
TextElementPtr copy(const TextElement& element);

// The same object, or equal stored forms; false when either cannot be stored.
bool sameContent(const Slide& a, const Slide& b);

} // namespace SongCodec
} // namespace vesperon

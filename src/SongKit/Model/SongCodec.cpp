/*
 * Turns songs, slides and text boxes into the stored JSON bytes and back. Saving a song resolves
 * the target, encodes, writes the file and only then updates fileURL; reading loads the bytes and
 * hands them to decode, which checks the format version before SongDecoder sees anything. Failures
 * of the JSON reader and writer are rethrown as this namespace's Error and EncodingError. Copying
 * and comparing single records work on the stored form too, so what the encoder leaves out counts
 * for neither.
 */
#include "SongCodec.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include "Slide.h"
#include "SlideGroup.h"
#include "Song.h"
#include "SongDecoder.h"
#include "SongEncoder.h"
#include <SongKit/Values/SongKitLog.h>
#include "TextElement.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Storage/PathName.h>

namespace vesperon::SongCodec {

namespace {

// A song file larger than this is not read: no song the program writes comes
// near it, and a larger file would only cost memory.
constexpr qint64 kMaximumFileBytes = 64 * 1024 * 1024;

// The last path component as a file manager names it; a folder URL ending in "/" included.
QString lastPathComponent(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/songs/Hymn/" has become "/songs/Hymn" and gives "Hymn"; a bare "/" is kept, as nothing
    // would be left of it.
    return slash < 0 || path.size() == 1 ? path : path.mid(slash + 1);
}

// "Song.pro6" becomes "Song.vesperon" beside it; "Song" becomes "Song.vesperon".
QUrl nativeTarget(const QUrl& url)
{
    // A native extension in other capitals stays: "Hymn.VESPERON" is written under that name.
    if (PathName::lowerExtension(url) == fileExtension())
        return url;
    return PathName::replacingExtension(url, fileExtension());
}

// About what one slide with two text boxes takes in the file.
constexpr qsizetype bytesPerSlide = 1536;

// An estimate that only sizes the writer's buffer: 10 slides give 1024 + 10 × 1536 = 16384 bytes.
qsizetype expectedSize(const Song& song)
{
    qsizetype slides = 0;
    for (const SlideGroupPtr& group : song.groups)
        slides += group->slides.size();
    return 1024 + slides * bytesPerSlide;
}

qsizetype expectedSize(const Slide&)
{
    return bytesPerSlide;
}

qsizetype expectedSize(const TextElement&)
{
    // Half a slide, since bytesPerSlide assumes two text boxes: 768.
    return bytesPerSlide / 2;
}

template <typename Value> QByteArray encodeValue(const Value& value)
{
    JsonWriter out;
    out.reserve(expectedSize(value));
    try {
        SongEncoder::write(out, value);
    } catch (const JsonWriter::NonFiniteNumber& error) {
        // The half-filled writer is dropped here, so callers get the whole value or no bytes.
        throw EncodingError(error.path());
    }
    return out.take();
}

template <typename Result, typename Read> Result decodeValue(const QByteArray& bytes, Read read)
{
    try {
        const JsonValue root = JsonReader::parseObject(bytes);
        return read(JsonReader(root, QString()));
    } catch (const JsonReader::Failure& failure) {
        // Covers both the parsing and the reading of fields. No URL is known here, so the
        // description starts with "<memory>".
        throw Error::unreadable(std::nullopt, failure.description());
    }
}

} // namespace

Error Error::unreadable(std::optional<QUrl> url, QString underlying)
{
    Error error;
    error.m_case = Case::unreadable;
    error.m_url = std::move(url);
    error.m_underlying = std::move(underlying);
    return error;
}

Error Error::unsupportedVersion(qint64 found, qint64 supported)
{
    Error error;
    error.m_case = Case::unsupportedVersion;
    error.m_found = found;
    error.m_supported = supported;
    return error;
}

QString Error::description() const
{
    switch (m_case) {
    case Case::unreadable:
        return (m_url ? lastPathComponent(*m_url) : QStringLiteral("<memory>")) +
               QStringLiteral(": 읽을 수 없습니다 — ") + m_underlying;
    case Case::unsupportedVersion:
        return QStringLiteral("이 곡은 형식 ") + QString::number(m_found) +
               QStringLiteral("으로 저장되어 있습니다. 이 버전은 ") + QString::number(m_supported) +
               QStringLiteral("까지 읽습니다 — 앱을 업데이트하세요.");
    }
    return {};
}

QString EncodingError::description() const
{
    return QStringLiteral("곡을 저장할 수 없습니다 — 숫자가 아닌 값(NaN 또는 무한대)이 있습니다: ") +
           (m_path.isEmpty() ? QStringLiteral("(최상위)") : m_path);
}

QString fileExtension()
{
    // Without a dot, and in lower case: the checks for a native name lower the other side only.
    return QStringLiteral("vesperon");
}

QByteArray encode(Song& song)
{
    // Set on the song itself before encoding, and it stays set when encoding throws.
    song.formatVersion = Song::currentVersion;
    return encodeValue(song);
}

SongPtr decode(const QByteArray& bytes, const std::optional<QUrl>& fileURL)
{
    JsonValue root;
    try {
        root = JsonReader::parseObject(bytes);
    } catch (const JsonReader::Failure& failure) {
        throw Error::unreadable(fileURL, failure.description());
    }

    // A newer format is refused before anything else is looked at; a probe
    // that fails is left for the full read to report.
    if (const JsonValue* version = root.find("formatVersion")) {
        try {
            const qint64 found = JsonReader::integer(*version, QStringLiteral("formatVersion"));
            // Version 1 goes on to the decoder, 2 is refused. The catch below takes
            // JsonReader::Failure alone, so this Error gets out to the caller.
            if (found > Song::currentVersion)
                throw Error::unsupportedVersion(found, Song::currentVersion);
        } catch (const JsonReader::Failure&) {
        }
    }

    try {
        SongPtr song = SongDecoder::song(JsonReader(root, QString()));
        song->fileURL = fileURL;
        return song;
    } catch (const JsonReader::Failure& failure) {
        throw Error::unreadable(fileURL, failure.description());
    }
}

SongPtr read(const QUrl& url)
{
    if (!url.isLocalFile())
        throw Error::unreadable(url, QStringLiteral("파일 URL이 아닙니다 (") + url.toString() + QLatin1Char(')'));
    QByteArray bytes;
    try {
        bytes = FileIO::readAll(url.toLocalFile(), kMaximumFileBytes);
    } catch (const FileSystemError& error) {
        const QString reason = error.kind() == FileSystemError::Kind::noSuchFile
                                   ? QStringLiteral("파일이 없습니다")
                                   : QStringLiteral("파일을 읽지 못했습니다");
        // A missing file differs from one that fails to read in its text only; both have
        // Case::unreadable.
        throw Error::unreadable(
            url, error.reason().isEmpty() ? reason : reason + QStringLiteral(" (") + error.reason() + QLatin1Char(')'));
    }
    return decode(bytes, url);
}

void write(Song& song, const std::optional<QUrl>& url)
{
    const std::optional<QUrl> given = url ? url : song.fileURL;
    if (!given)
        throw FileSystemError::noSuchFile();
    if (!given->isLocalFile())
        throw FileSystemError(FileSystemError::Kind::writeFailed, given->toString(),
                              QStringLiteral("파일 URL이 아닙니다"));
    // An existing file of the new name is replaced; Song::write picks a free name for a foreign
    // file before it calls this.
    const QUrl target = nativeTarget(*given);
    // Encoded before the disk is touched, so an EncodingError leaves the old file as it was.
    const QByteArray bytes = encode(song);
    FileIO::writeAtomically(target.toLocalFile(), bytes);
    // Reached only after a successful write: when that throws, the song keeps its old fileURL.
    song.fileURL = target;
}

QByteArray encode(const Slide& slide)
{
    return encodeValue(slide);
}

QByteArray encode(const TextElement& element)
{
    return encodeValue(element);
}

SlidePtr decodeSlide(const QByteArray& bytes)
{
    return decodeValue<SlidePtr>(bytes, SongDecoder::slide);
}

TextElementPtr decodeTextElement(const QByteArray& bytes)
{
    return decodeValue<TextElementPtr>(bytes, SongDecoder::textElement);
}

SlidePtr copy(const Slide& slide)
{
    return decodeSlide(encode(slide));
}

TextElementPtr copy(const TextElement& element)
{
    return decodeTextElement(encode(element));
}

bool sameContent(const Slide& a, const Slide& b)
{
    // Comes first so that a slide holding a number that cannot be stored still equals itself;
    // compared with a twin it counts as different.
    if (&a == &b)
        return true;
    try {
        // Bytes can stand for content because keys are written in a fixed order.
        return encode(a) == encode(b);
    } catch (const EncodingError& error) {
        qCDebug(lcSongKit) << "slides" << a.uuid << b.uuid << "counted as different:" << error.description();
        return false;
    }
}

} // namespace vesperon::SongCodec

/*
 * Keeps the logo, audio device and theme in memory and in step with the stored settings. load()
 * fills the fields at start-up through the same setters that later changes use, and those setters
 * write the keys and emit the change signals. A logo passes from chooseLogo() or load() to
 * setLogo(), which reads the file, stores the path if asked and last of all updates the fields.
 */
#include "SettingsStore.h"

#include "GeneralKeys.h"
#include <ServiceKit/ServiceKitLog.h>

#include <MediaKit/MediaBin/MediaKeys.h>
#include <Platform/Desktop/PictureLimits.h>
#include <Platform/Settings/Settings.h>

#include <QFileInfo>
#include <QImageReader>

namespace vesperon {

namespace {

// The auto transform applies the orientation held in the picture's metadata; without it a photo
// taken sideways would be shown sideways. A null image from read() means failure and becomes none.
std::optional<QImage> readFirstImage(const QUrl& url)
{
    PictureLimits::applyToQt();
    QImageReader reader(url.toLocalFile());
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

QString SettingsStore::Error::description() const
{
    switch (m_kind) {
    case Kind::unreadableLogo:
        return QStringLiteral("'%1'을(를) 로고 이미지로 읽을 수 없습니다. 로고는 바뀌지 않았습니다").arg(m_fileName);
    }
    return {};
}

SettingsStore::SettingsStore(QObject* parent) : QObject(parent) {}

QString SettingsStore::logoPanelMessage()
{
    return QStringLiteral("로고로 사용할 이미지를 선택하세요 (투명 배경 PNG 권장)");
}

void SettingsStore::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    // Compared before the field is overwritten. The key is written even when the value is the
    // same, but the change signal is held back.
    const bool changed = m_audioOutputDeviceUID != uid;
    m_audioOutputDeviceUID = uid;
    const bool stored =
        uid ? Settings::set(MediaKeys::audioOutputDeviceUID, *uid) : Settings::remove(MediaKeys::audioOutputDeviceUID);
    if (!stored)
        emit storeFailed(MediaKeys::audioOutputDeviceUID.name());
    if (changed)
        emit audioOutputDeviceUIDChanged();
}

void SettingsStore::load()
{
    setAudioOutputDeviceUID(Settings::find(MediaKeys::audioOutputDeviceUID));
    if (Settings::contains(GeneralKeys::retiredTheme) && !Settings::remove(GeneralKeys::retiredTheme))
        emit storeFailed(GeneralKeys::retiredTheme.name());
    if (applyTheme)
        applyTheme(m_theme);
    if (const QString logoPath = Settings::get(GeneralKeys::logoPath); !logoPath.isEmpty())
        setLogo(QUrl::fromLocalFile(logoPath), Persist::no);
}

void SettingsStore::setLogoFields(const std::optional<QUrl>& url, const std::optional<QImage>& image)
{
    // The cache key stands in for a pixel comparison. Each read of a file makes a new key, so
    // choosing the same path again still emits logoChanged() and an edited picture is shown. The
    // image is dereferenced only when both sides hold one.
    const bool imageChanged =
        m_logoImage.has_value() != image.has_value() || (image && m_logoImage->cacheKey() != image->cacheKey());
    const bool changed = m_logoURL != url || imageChanged;
    m_logoURL = url;
    m_logoImage = image;
    if (changed)
        emit logoChanged();
}

void SettingsStore::setLogo(const std::optional<QUrl>& url, Persist persist)
{
    if (!url) {
        setLogoFields(std::nullopt, std::nullopt);
        if (persist == Persist::yes && !Settings::remove(GeneralKeys::logoPath))
            emit storeFailed(GeneralKeys::logoPath.name());
        return;
    }
    const std::optional<QImage> image = readFirstImage(*url);
    if (!image) {
        if (persist == Persist::yes)
            throw Error(Error::Kind::unreadableLogo, QFileInfo(url->toLocalFile()).fileName());
        qCInfo(lcServiceKit) << "logo" << url->toLocalFile() << "cannot be read; no logo this run";
        setLogoFields(std::nullopt, std::nullopt);
        return;
    }
    // The path is stored before the fields change, so a failed write leaves the old logo in
    // memory. With Persist::no nothing is written.
    if (persist == Persist::yes && !Settings::set(GeneralKeys::logoPath, url->toLocalFile())) {
        // A logo the next start would not find is not taken either.
        emit storeFailed(GeneralKeys::logoPath.name());
        return;
    }
    setLogoFields(url, image);
}

void SettingsStore::setLogoProblem(const std::optional<QString>& problem)
{
    if (m_logoProblem == problem)
        return;
    m_logoProblem = problem;
    emit logoProblemChanged();
}

void SettingsStore::chooseLogo()
{
    // A missing chooser counts as a cancel, which leaves both the logo and any earlier problem
    // text alone.
    const std::optional<QUrl> chosen = logoChooser ? logoChooser() : std::nullopt;
    if (!chosen)
        return;
    try {
        setLogo(chosen, Persist::yes);
        setLogoProblem(std::nullopt);
    } catch (const Error& error) {
        setLogoProblem(error.description());
    }
}

} // namespace vesperon

#include "moc_SettingsStore.cpp"

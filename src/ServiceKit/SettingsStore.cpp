/*
 * Holds the logo, audio device and theme and mirrors the first two into the settings under fixed
 * string keys. Start-up goes through load(), which turns stored variants into typed values and
 * passes them to the ordinary setters; operator choices enter at chooseLogo(). Both routes meet in
 * setLogo(), where Persist decides whether the path is written and whether an unreadable file
 * throws or just leaves no logo.
 */
#include "SettingsStore.h"

#include "ServiceKitLog.h"

#include <Platform/PictureLimits.h>
#include <Platform/Settings.h>

#include <QFileInfo>
#include <QImageReader>

namespace vesperon {

namespace {

// These strings are the names values are stored under, so changing one would leave saved settings
// unfound. The theme key is only looked for and removed.
const QString kLogoPath = QStringLiteral("logoPath");
const QString kAudioOutputDeviceUID = QStringLiteral("audioOutputDeviceUID");
const QString kTheme = QStringLiteral("theme");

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

// The file name alone is put into the message; setLogo() strips the folder before it throws.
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
    // The old value must be compared before the assignment below, or no change would ever be seen.
    const bool changed = m_audioOutputDeviceUID != uid;
    m_audioOutputDeviceUID = uid;
    const bool stored = uid ? Settings::set(kAudioOutputDeviceUID, *uid) : Settings::remove(kAudioOutputDeviceUID);
    if (!stored)
        emit storeFailed(kAudioOutputDeviceUID);
    if (changed)
        emit audioOutputDeviceUIDChanged();
}

void SettingsStore::load()
{
    const QVariant uid = Settings::value(kAudioOutputDeviceUID);
    // An invalid variant means the key is absent and becomes none, which makes the setter remove
    // the key instead of writing a value.
    setAudioOutputDeviceUID(uid.isValid() ? std::optional<QString>(uid.toString()) : std::nullopt);
    if (Settings::contains(kTheme) && !Settings::remove(kTheme))
        emit storeFailed(kTheme);
    if (applyTheme)
        applyTheme(m_theme);
    const QVariant logoPath = Settings::value(kLogoPath);
    if (logoPath.isValid() && !logoPath.toString().isEmpty())
        setLogo(QUrl::fromLocalFile(logoPath.toString()), Persist::no);
}

void SettingsStore::setLogoFields(const std::optional<QUrl>& url, const std::optional<QImage>& image)
{
    // Differing presence settles the question first, so the cache keys are compared only when both
    // images exist. A freshly read image has its own key, so reloading the same path counts as a
    // change.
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
        if (persist == Persist::yes && !Settings::remove(kLogoPath))
            emit storeFailed(kLogoPath);
        return;
    }
    const std::optional<QImage> image = readFirstImage(*url);
    if (!image) {
        // Thrown before any field or key is touched, so the previous logo stays whole in memory
        // and in the settings.
        if (persist == Persist::yes)
            throw Error(Error::Kind::unreadableLogo, QFileInfo(url->toLocalFile()).fileName());
        qCInfo(lcServiceKit) << "logo" << url->toLocalFile() << "cannot be read; no logo this run";
        setLogoFields(std::nullopt, std::nullopt);
        return;
    }
    if (persist == Persist::yes && !Settings::set(kLogoPath, url->toLocalFile())) {
        // A logo the next start would not find is not taken either.
        emit storeFailed(kLogoPath);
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
    const std::optional<QUrl> chosen = logoChooser ? logoChooser() : std::nullopt;
    if (!chosen)
        return;
    try {
        setLogo(chosen, Persist::yes);
        // Reached only when setLogo() did not throw, so an accepted picture clears the message
        // left by an earlier unreadable one.
        setLogoProblem(std::nullopt);
    } catch (const Error& error) {
        setLogoProblem(error.description());
    }
}

QString Themes::toString(SettingsStore::Theme theme)
{
    return Themes::table.word(theme);
}

std::optional<SettingsStore::Theme> Themes::fromString(const QString& raw)
{
    // The counterpart of toString(), reading the same table, so the two directions cannot drift
    // apart.
    return Themes::table.fromWord(raw);
}

} // namespace vesperon

#include "moc_SettingsStore.cpp"

/*
 * Holds the logo, the audio output device and the appearance of the running program, and mirrors
 * the first two to Settings. load() brings the stored values in through the same setters that
 * later changes use, with Persist::no for the logo so that reading it does not write it back.
 * chooseLogo() is the interactive path: the chooser, then setLogo(), then a cleared or a new
 * problem text. A failed write is announced by storeFailed with its key, while an unreadable logo
 * the user picked travels as a thrown Error.
 */
#include "SettingsStore.h"

#include "AppPalette.h"
#include "VesperonLog.h"

#include <Platform/Settings.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPalette>
#include <QStyleHints>

namespace vesperon {

namespace {

const QString kLogoPath = QStringLiteral("logoPath");
const QString kAudioOutputDeviceUID = QStringLiteral("audioOutputDeviceUID");
const QString kTheme = QStringLiteral("theme");

// A URL that is not a local file gives an empty path, so it ends as nullopt just like a file that
// cannot be decoded.
std::optional<QImage> readFirstImage(const QUrl& url)
{
    QImageReader reader(url.toLocalFile());
    // Applies the orientation kept in the file's metadata; without it a photo taken with the
    // camera turned would lie on its side.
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

SettingsStore::SettingsStore(QObject* parent) : QObject(parent)
{
    logoChooser = []() -> std::optional<QUrl> {
        const QString path = QFileDialog::getOpenFileName(
            nullptr, logoPanelMessage(), QString(),
            QStringLiteral("이미지 (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.svg *.heic)"));
        if (path.isEmpty())
            return std::nullopt;
        return QUrl::fromLocalFile(path);
    };
}

QString SettingsStore::logoPanelMessage()
{
    return QStringLiteral("로고로 사용할 이미지를 선택하세요 (투명 배경 PNG 권장)");
}

// The new device holds for this run even when storing it fails. A nullopt removes the key instead
// of storing an empty text.
void SettingsStore::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    // Compared before the assignment below, which would make the two equal.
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
    setAudioOutputDeviceUID(uid.isValid() ? std::optional<QString>(uid.toString()) : std::nullopt);
    // A stored theme is dropped, not read; checking first means an absent key never reaches
    // remove().
    if (Settings::contains(kTheme) && !Settings::remove(kTheme))
        emit storeFailed(kTheme);
    applyAppearance();
    const QVariant logoPath = Settings::value(kLogoPath);
    if (logoPath.isValid() && !logoPath.toString().isEmpty())
        setLogo(QUrl::fromLocalFile(logoPath.toString()), Persist::no);
}

void SettingsStore::applyAppearance()
{
    // The program always runs dark; Qt 6.4 has no appearance switch of its own,
    // so the dark look is the palette of the one Fusion style.
    if (m_theme == Theme::system || m_theme == Theme::light ||
        !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 31, 34));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(22, 23, 26));
    dark.setColor(QPalette::AlternateBase, QColor(36, 37, 41));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(44, 45, 50));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::ToolTipBase, QColor(44, 45, 50));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    dark.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    // The stage tint: calibrated RGB 0.2, 0.72, 0.45.
    dark.setColor(QPalette::Highlight, QColor::fromRgbF(0.2f, 0.72f, 0.45f));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    AppPalette::dimDisabled(dark);
    QApplication::setPalette(dark);
}

void SettingsStore::setLogoFields(const std::optional<QUrl>& url, const std::optional<QImage>& image)
{
    // The images are compared by cacheKey(), not by pixels, so reading the same file again counts
    // as a change and redraws a logo edited on disk. When the first test finds both sides alike, a
    // set `image` means m_logoImage is set too, which makes the dereference valid.
    const bool imageChanged =
        m_logoImage.has_value() != image.has_value() || (image && m_logoImage->cacheKey() != image->cacheKey());
    const bool changed = m_logoURL != url || imageChanged;
    // Both fields are in place before the signal, so a slot never sees a new URL with the old
    // image.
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
        // A picked file that fails throws before anything is touched, so the old logo stays. A
        // stored path that fails only clears the logo in memory; its key remains, and the next
        // load() tries it again.
        if (persist == Persist::yes)
            throw Error(Error::Kind::unreadableLogo, QFileInfo(url->toLocalFile()).fileName());
        qCInfo(lcVesperon) << "logo" << url->toLocalFile() << "cannot be read; no logo this run";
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
    // An unset chooser counts as a cancelled one. Cancelling leaves an earlier problem text
    // standing.
    const std::optional<QUrl> chosen = logoChooser ? logoChooser() : std::nullopt;
    if (!chosen)
        return;
    try {
        // A throw here skips the line that clears the problem, so the catch alone decides the
        // text.
        setLogo(chosen, Persist::yes);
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
    return Themes::table.fromWord(raw);
}

} // namespace vesperon

#include "moc_SettingsStore.cpp"

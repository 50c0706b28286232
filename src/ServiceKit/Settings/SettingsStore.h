#pragma once

#include <Platform/Core/EnumTable.h>
#include <Platform/Core/Error.h>

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

// The application settings no feature owns: the logo the outputs can show,
// the audio output device for music and media sound, and the appearance
// theme (always stage). The logo's path and the audio device are written at
// the moment of each change; the retired theme setting is removed at every load.
//
// Guarantees: the logo in memory and the one stored agree after every choice
// the operator makes: a chosen file that cannot be read changes neither and
// says why. Main thread only.
class SettingsStore : public QObject {
    Q_OBJECT

public:
    enum class Theme { system, light, dark, night, stage };

    class Error : public vesperon::Error {
    public:
        enum class Kind { unreadableLogo };
        Error(Kind kind, QString fileName) : m_kind(kind), m_fileName(std::move(fileName)) {}
        Kind kind() const { return m_kind; }
        QString description() const override;

    private:
        Kind m_kind;
        QString m_fileName;
    };

    enum class Persist { no, yes };

    explicit SettingsStore(QObject* parent = nullptr);

    const std::optional<QUrl>& logoURL() const { return m_logoURL; }
    const std::optional<QImage>& logoImage() const { return m_logoImage; }
    const std::optional<QString>& audioOutputDeviceUID() const { return m_audioOutputDeviceUID; }
    // Every assignment writes "audioOutputDeviceUID" (none removes it).
    void setAudioOutputDeviceUID(const std::optional<QString>& uid);
    Theme theme() const { return m_theme; }

    // Once at start-up: the device, the retired theme setting removed, the look (applyTheme), the stored logo.
    void load();
    // Gives the program its look for the theme; the views install it, so the
    // store itself needs no widgets. Empty: the look stays as it is.
    std::function<void(Theme)> applyTheme;

    // Loads (or with none clears) the logo. With Persist::yes a file that
    // cannot be read throws Error and changes nothing; at start-up
    // (Persist::no) it leaves no logo in memory and the key as it is, so the
    // logo returns once the file is readable again.
    void setLogo(const std::optional<QUrl>& url, Persist persist);

    // Asks for a picture and uses it. The chooser answers none when cancelled;
    // the views install the file dialog, tests their own. A file that cannot be read is reported in
    // logoProblem() and the logo stays as it was.
    void chooseLogo();
    std::function<std::optional<QUrl>()> logoChooser;
    const std::optional<QString>& logoProblem() const { return m_logoProblem; }

    static QString logoPanelMessage();

signals:
    void logoChanged();
    void audioOutputDeviceUIDChanged();
    void logoProblemChanged();
    // A value could not be written to the settings file.
    void storeFailed(const QString& key);

private:
    void setLogoFields(const std::optional<QUrl>& url, const std::optional<QImage>& image);
    void setLogoProblem(const std::optional<QString>& problem);

    std::optional<QUrl> m_logoURL;
    std::optional<QImage> m_logoImage;
    std::optional<QString> m_audioOutputDeviceUID;
    std::optional<QString> m_logoProblem;
    Theme m_theme = Theme::stage;
};

namespace Themes {
inline constexpr auto table = makeEnumTable<SettingsStore::Theme>({
    {SettingsStore::Theme::system, "system"},
    {SettingsStore::Theme::light, "light"},
    {SettingsStore::Theme::dark, "dark"},
    {SettingsStore::Theme::night, "night"},
    {SettingsStore::Theme::stage, "stage"},
});
} // namespace Themes

} // namespace vesperon

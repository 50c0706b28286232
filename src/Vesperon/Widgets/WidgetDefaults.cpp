#include "WidgetDefaults.h"

#include "AppPalette.h"

#include <Vesperon/Widgets/FileDialogs.h>
#include <ServiceKit/Updates/UpdateController.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPalette>

namespace vesperon {

void WidgetDefaults::applyTheme(SettingsStore::Theme theme)
{
    // The program always runs dark; Qt 6.4 has no appearance switch of its own,
    // so the dark look is the palette of the one Fusion style.
    if (theme == SettingsStore::Theme::system || theme == SettingsStore::Theme::light ||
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
    // Given before the first window is made, and again when the settings are
    // loaded: the same palette again would send every widget a palette change
    // and repaint the whole window.
    if (QApplication::palette() == dark)
        return;
    QApplication::setPalette(dark);
}

void WidgetDefaults::install(SettingsStore& settings)
{
    settings.applyTheme = &WidgetDefaults::applyTheme;
    settings.logoChooser = []() -> std::optional<QUrl> {
        const QList<QUrl> chosen = FileDialogs::choose(
            nullptr, {FileDialogPurpose::picture,
                      SettingsStore::logoPanelMessage(),
                      {QStringLiteral("이미지 (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.svg *.heic)")},
                      QFileDialog::ExistingFile,
                      {},
                      {}});
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.first();
    };
}

void WidgetDefaults::install(UpdateController& updates)
{
    updates.showAlert = [](const QString& message, const QString& informative) {
        QMessageBox alert;
        alert.setIcon(QMessageBox::Information);
        alert.setText(message);
        alert.setInformativeText(informative);
        alert.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
        alert.exec();
    };
}

} // namespace vesperon

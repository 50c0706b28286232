/*
 * Builds the logo row and the quit row, and turns clicks into changes of the store and the
 * outputs. A click on choose or clear changes the settings store first and then hands the
 * resulting picture to the live controller. The store's two logo signals lead back to one refresh,
 * which redraws preview, name, clear button and problem line from what the store holds. The click
 * handlers leave the widgets alone and rely on those signals.
 */
#include "GeneralSettings.h"

#include "SettingsForm.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Settings/SettingsStore.h>

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesperon {

namespace {
const QSize kPreviewSize(60, 34);
}

GeneralSettings::GeneralSettings(SettingsStore& settings, LiveController& live, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_live(live)
{
    auto* column = new QVBoxLayout(this);

    QGroupBox* logo = SettingsForm::section(QStringLiteral("로고"), this);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("logoPreview"));
    m_preview->setFixedSize(kPreviewSize);
    // Scales any picture to exactly 60 by 34, so the row keeps its height whatever the size of the
    // file.
    m_preview->setScaledContents(true);
    m_preview->setStyleSheet(QStringLiteral("QLabel { background: rgba(255,255,255,0.08); border-radius: 4px; }"));
    row->addWidget(m_preview, 0, Qt::AlignVCenter);
    m_name = new ElidedLabel(Qt::ElideMiddle);
    m_name->setObjectName(QStringLiteral("logoName"));
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    auto* choose = new QPushButton(QStringLiteral("선택…"));
    choose->setObjectName(QStringLiteral("chooseLogo"));
    row->addWidget(choose, 0, Qt::AlignVCenter);
    m_clear = new QPushButton(QStringLiteral("해제"));
    m_clear->setObjectName(QStringLiteral("clearLogo"));
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    SettingsForm::column(logo)->addLayout(row);
    m_problem = SettingsForm::caption(QString(), SettingsForm::Tone::warning);
    m_problem->setObjectName(QStringLiteral("logoProblem"));
    logo->layout()->addWidget(m_problem);
    logo->layout()->addWidget(SettingsForm::caption(
        QStringLiteral("투명 배경 PNG를 권장합니다. 지정하기 전에는 하단의 '로고' 버튼이 비활성 상태입니다.")));
    column->addWidget(logo);

    QGroupBox* ending = SettingsForm::section(QStringLiteral("종료"), this);
    auto* quitRow = new QHBoxLayout;
    quitRow->addWidget(new QLabel(QStringLiteral("Ctrl+Q와 창 닫기 버튼은 막혀 있습니다")), 0, Qt::AlignVCenter);
    quitRow->addStretch(1);
    auto* quit = new QPushButton(QStringLiteral("앱 종료"));
    quit->setObjectName(QStringLiteral("quitApp"));
    quitRow->addWidget(quit, 0, Qt::AlignVCenter);
    SettingsForm::column(ending)->addLayout(quitRow);
    column->addWidget(ending);
    column->addStretch(1);

    connect(choose, &QPushButton::clicked, this, &GeneralSettings::chooseLogo);
    connect(m_clear, &QPushButton::clicked, this, &GeneralSettings::clearLogo);
    // onQuit is looked up at the click, so it may be set after construction; while it is empty the
    // button does nothing.
    connect(quit, &QPushButton::clicked, this, [this] {
        if (onQuit)
            onQuit();
    });
    connect(&m_settings, &SettingsStore::logoChanged, this, &GeneralSettings::showLogo);
    // A failed load may change only the problem text, so this signal needs the refresh as well.
    connect(&m_settings, &SettingsStore::logoProblemChanged, this, &GeneralSettings::showLogo);
    // Has to come last: it sets visibility on labels that must exist and sit in a layout by then,
    // as a shown widget without a parent becomes a window.
    showLogo();
}

void GeneralSettings::chooseLogo()
{
    m_settings.chooseLogo();
    // Chosen or cancelled, the outputs carry the store's picture from now on.
    m_live.setLogo(m_settings.logoImage());
}

void GeneralSettings::clearLogo()
{
    try {
        m_settings.setLogo(std::nullopt, SettingsStore::Persist::yes);
    } catch (const vesperon::Error&) {
        // Clearing reads no file; nothing can be reported here.
    }
    // Also reached after a caught error, so the outputs drop the logo in either case.
    m_live.setLogo(std::nullopt);
}

void GeneralSettings::showLogo()
{
    const std::optional<QImage>& image = m_settings.logoImage();
    // A null image counts as not loaded, just like no image.
    const bool loaded = image.has_value() && !image->isNull();
    m_preview->setVisible(loaded);
    m_preview->setPixmap(loaded ? QPixmap::fromImage(*image) : QPixmap());
    const std::optional<QUrl>& url = m_settings.logoURL();
    // The name follows the stored path, not the picture: a path whose picture did not load still
    // shows its file name, in the secondary tone and without preview or clear button.
    m_name->setFullText(url ? QFileInfo(url->toLocalFile()).fileName() : noLogoText());
    SettingsForm::setTone(m_name, loaded ? SettingsForm::Tone::primary : SettingsForm::Tone::secondary);
    m_clear->setVisible(loaded);
    const std::optional<QString>& problem = m_settings.logoProblem();
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
}

} // namespace vesperon

#include "moc_GeneralSettings.cpp"

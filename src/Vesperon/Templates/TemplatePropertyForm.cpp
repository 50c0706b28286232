#include "TemplatePropertyForm.h"

#include <Vesperon/Settings/SettingsForm.h>
#include <Vesperon/Widgets/AppKitMenu.h>
#include <Vesperon/Widgets/CommitNumberField.h>
#include <Vesperon/Widgets/Hairline.h>

#include <ServiceKit/Templates/TemplateEditorModel.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace vesperon {

using TemplateForm::BoxField;
using TemplateForm::Section;

namespace {

// Sliders step in whole units; continuous ones carry hundredths.
constexpr int kFine = 100;

QSlider* slider(int minimum, int maximum)
{
    auto* made = new QSlider(Qt::Horizontal);
    made->setRange(minimum, maximum);
    return made;
}

QLabel* unit(const QString& text)
{
    return SettingsForm::caption(text);
}

double boxValue(const TextTemplate::Box& box, BoxField field)
{
    switch (field) {
    case BoxField::x:
        return box.x;
    case BoxField::y:
        return box.y;
    case BoxField::width:
        return box.width;
    case BoxField::height:
        return box.height;
    }
    return 0;
}

QWidget* row(std::initializer_list<QWidget*> widgets, int stretchAt = -1)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    int i = 0;
    for (QWidget* widget : widgets)
        layout->addWidget(widget, i++ == stretchAt ? 1 : 0);
    return holder;
}

} // namespace

TemplatePropertyForm::TemplatePropertyForm(TemplateEditorModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("templateForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("templateName"));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setName(text); });
    column->addWidget(row({new QLabel(QStringLiteral("이름")), m_name}, 1));

    m_font = new QPushButton;
    m_font->setObjectName(QStringLiteral("templateFont"));
    m_font->setStyleSheet(QStringLiteral("text-align: left"));
    connect(m_font, &QPushButton::clicked, this, [this] {
        std::vector<AppKitMenu::Entry> entries;
        for (const TemplateForm::FontMenuEntry& entry : m_model.fontMenuEntries()) {
            if (entry.kind == TemplateForm::FontMenuEntry::Kind::separator) {
                entries.emplace_back(AppKitMenu::Separator{});
                continue;
            }
            const QString name = entry.title;
            entries.emplace_back(
                AppKitMenu::Item{name,
                                 {},
                                 entry.isEnabled,
                                 false,
                                 entry.isChecked,
                                 entry.isEnabled ? std::function<void()>([this, name] { m_model.setFontName(name); })
                                                 : std::function<void()>([] {})});
        }
        AppKitMenu::popUp(entries);
    });
    column->addWidget(addSection(Section::font, m_font));

    m_sizeSlider = slider(24, 220);
    connect(m_sizeSlider, &QSlider::valueChanged, this, [this](int value) { m_model.setFontSizeFromSlider(value); });
    // A typed size is rounded and held to 8…400, never refused, and Return
    // commits it instead of closing the sheet. Each field shows the number
    // the draft holds, also when holding it left the draft as it was.
    m_sizeField = new CommitNumberField(90, 0, [this](double value) {
        m_model.setFontSizeTyped(value);
        m_sizeField->setValue(m_model.draft().fontSize.value_or(90));
    });
    m_sizeField->setObjectName(QStringLiteral("templateSizeField"));
    m_sizeField->setFixedWidth(56);
    column->addWidget(addSection(Section::size, row({m_sizeSlider, m_sizeField, unit(QStringLiteral("pt"))}, 0)));

    m_spacingSlider = slider(0, 120 * kFine);
    connect(m_spacingSlider, &QSlider::valueChanged, this,
            [this](int value) { m_model.setLineSpacingFromSlider(value / double(kFine)); });
    m_spacingField = new CommitNumberField(0, 1, [this](double value) {
        m_model.setLineSpacingCommitted(value);
        m_spacingField->setValue(m_model.draft().lineSpacing.value_or(0));
    });
    m_spacingField->setObjectName(QStringLiteral("templateSpacingField"));
    m_spacingField->setFixedWidth(56);
    column->addWidget(
        addSection(Section::lineSpacing, row({m_spacingSlider, m_spacingField, unit(QStringLiteral("pt"))}, 0)));

    m_color = new QPushButton;
    m_color->setObjectName(QStringLiteral("templateColor"));
    m_color->setFixedSize(44, 22);
    connect(m_color, &QPushButton::clicked, this, [this] {
        const QColor shown = m_model.draft().textColor.value_or(RVColor{1, 1, 1, 1}).qColor();
        const QColor picked = QColorDialog::getColor(shown, this, QString(), QColorDialog::ShowAlphaChannel);
        if (!picked.isValid())
            return;
        const QColor srgb = picked.toRgb();
        m_model.setTextColor(srgb.isValid() ? RVColor{srgb.redF(), srgb.greenF(), srgb.blueF(), srgb.alphaF()}
                                            : RVColor{1, 1, 1, 1});
    });
    column->addWidget(addSection(Section::textColor, row({m_color})));

    m_alignment = new QComboBox;
    for (TextTemplate::Alignment a : TextTemplateAlignments::allCases())
        m_alignment->addItem(TextTemplateAlignments::label(a));
    connect(m_alignment, &QComboBox::activated, this, [this](int index) {
        m_model.setAlignment(TextTemplateAlignments::allCases().value(index, TextTemplate::Alignment::center));
    });
    column->addWidget(addSection(Section::alignment, m_alignment));

    m_vertical = new QComboBox;
    m_vertical->addItems({QStringLiteral("위"), QStringLiteral("가운데"), QStringLiteral("아래")});
    connect(m_vertical, &QComboBox::activated, this,
            [this](int index) { m_model.setVerticalAlignment(static_cast<VerticalAlignment>(index)); });
    column->addWidget(addSection(Section::verticalAlignment, m_vertical));

    auto* box = new QWidget;
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    for (BoxField field : {BoxField::x, BoxField::y, BoxField::width, BoxField::height})
        boxColumn->addWidget(boxRow(field));
    boxColumn->addWidget(
        SettingsForm::caption(QStringLiteral("1920×1080 화면 기준 px · X·Y가 0이면 화면 가운데, 음수는 왼쪽·위"),
                              SettingsForm::Tone::tertiary));
    m_boxNote = SettingsForm::caption(QString());
    m_boxNote->setObjectName(QStringLiteral("templateBoxNote"));
    boxColumn->addWidget(m_boxNote);
    column->addWidget(addSection(Section::box, box));

    column->addWidget(addSection(Section::allCaps, nullptr));
    column->addWidget(new Hairline());

    m_shadowRadius = slider(0, 80 * kFine);
    connect(m_shadowRadius, &QSlider::valueChanged, this,
            [this](int value) { m_model.setShadowRadius(value / double(kFine)); });
    m_shadowStrength = slider(0, kFine);
    connect(m_shadowStrength, &QSlider::valueChanged, this,
            [this](int value) { m_model.setShadowStrength(value / double(kFine)); });
    auto* shadow = new QWidget;
    auto* shadowColumn = new QVBoxLayout(shadow);
    shadowColumn->setContentsMargins(0, 0, 0, 0);
    shadowColumn->addWidget(row({unit(QStringLiteral("흐림")), m_shadowRadius}, 1));
    shadowColumn->addWidget(row({unit(QStringLiteral("진하기")), m_shadowStrength}, 1));
    column->addWidget(addSection(Section::shadow, shadow));

    m_strokeWidth = slider(1 * kFine, 12 * kFine);
    connect(m_strokeWidth, &QSlider::valueChanged, this,
            [this](int value) { m_model.setStrokeWidth(value / double(kFine)); });
    column->addWidget(addSection(Section::stroke, row({unit(QStringLiteral("굵기")), m_strokeWidth}, 1)));
    column->addStretch(1);
    refresh();
}

QWidget* TemplatePropertyForm::addSection(Section section, QWidget* controls)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* toggle = new QCheckBox(TemplateForm::title(section));
    toggle->setObjectName(QStringLiteral("templateSwitch"));
    connect(toggle, &QCheckBox::toggled, this, [this, section](bool on) { m_model.setSection(section, on); });
    layout->addWidget(toggle);
    m_switches.insert(section, toggle);
    if (controls) {
        auto* indented = new QWidget;
        auto* indent = new QHBoxLayout(indented);
        indent->setContentsMargins(20, 0, 0, 0);
        indent->addWidget(controls);
        layout->addWidget(indented);
        m_controls.insert(section, indented);
    }
    return holder;
}

QWidget* TemplatePropertyForm::boxRow(BoxField field)
{
    auto* label = new QLabel(TemplateForm::label(field));
    label->setFixedWidth(40);
    label->setToolTip(TemplateForm::tooltip(field));
    auto* bar = slider(int(TemplateForm::minimum(field)), int(TemplateForm::maximum(field)));
    connect(bar, &QSlider::valueChanged, this, [this, field](int value) { m_model.setBoxValue(field, value, true); });
    auto* number = new CommitNumberField(0, 0, [this, field](double value) {
        m_model.setBoxValue(field, value, false);
        if (const std::optional<TextTemplate::Box>& box = m_model.draft().box)
            m_boxFields.value(field)->setValue(boxValue(*box, field));
    });
    number->setObjectName(QStringLiteral("templateBoxField") + TemplateForm::label(field));
    number->setFixedWidth(60);
    m_boxSliders.insert(field, bar);
    m_boxFields.insert(field, number);
    return row({label, bar, number, unit(QStringLiteral("px"))}, 1);
}

void TemplatePropertyForm::refresh()
{
    const TextTemplate& draft = m_model.draft();
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it) {
        const bool on = TemplateForm::isOn(draft, it.key());
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(on);
        if (QWidget* controls = m_controls.value(it.key()))
            controls->setVisible(on);
    }
    if (m_name->text() != draft.name) {
        const QSignalBlocker quiet(m_name);
        m_name->setText(draft.name);
    }
    m_font->setText(TemplateForm::currentFont(draft) + QStringLiteral("  ⌃⌄"));
    {
        const QSignalBlocker a(m_sizeSlider);
        m_sizeSlider->setValue(int(std::lround(draft.fontSize.value_or(90))));
        m_sizeField->setValue(draft.fontSize.value_or(90));
    }
    {
        const QSignalBlocker a(m_spacingSlider);
        m_spacingSlider->setValue(int(std::lround(draft.lineSpacing.value_or(0) * kFine)));
        m_spacingField->setValue(draft.lineSpacing.value_or(0));
    }
    const QColor color = draft.textColor.value_or(RVColor{1, 1, 1, 1}).qColor();
    m_color->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name(QColor::HexArgb)));
    {
        const QSignalBlocker a(m_alignment), b(m_vertical);
        m_alignment->setCurrentIndex(
            int(TextTemplateAlignments::allCases().indexOf(draft.alignment.value_or(TextTemplate::Alignment::center))));
        m_vertical->setCurrentIndex(int(draft.verticalAlignment.value_or(VerticalAlignment::middle)));
    }
    const TextTemplate::Box box = draft.box.value_or(TextTemplate::Box::defaultBox());
    for (BoxField field : {BoxField::x, BoxField::y, BoxField::width, BoxField::height}) {
        const double value = boxValue(box, field);
        const QSignalBlocker quiet(m_boxSliders[field]);
        m_boxSliders[field]->setValue(int(std::lround(value)));
        m_boxFields[field]->setValue(value);
    }
    m_boxNote->setText(TemplateForm::boxSizeNote(draft));
    {
        const QSignalBlocker a(m_shadowRadius), b(m_shadowStrength), c(m_strokeWidth);
        if (draft.shadow) {
            m_shadowRadius->setValue(int(std::lround(draft.shadow->radius * kFine)));
            m_shadowStrength->setValue(int(std::lround(draft.shadow->color.alpha * kFine)));
        }
        if (draft.stroke)
            m_strokeWidth->setValue(int(std::lround(draft.stroke->width * kFine)));
    }
}

} // namespace vesperon

#include "moc_TemplatePropertyForm.cpp"

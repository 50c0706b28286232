#include "InspectorView.h"

#include "SliderRow.h"

#include <ServiceKit/Editor/InspectorBox.h>
#include <ServiceKit/Editor/SlideEditorModel.h>

#include <LiveKit/LiveController.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Values/VerticalAlignment.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vesperon {

namespace {

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    return label;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(std::max(font.pointSizeF() - 2, 7.0));
    label->setFont(font);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

InspectorView::InspectorView(SlideEditorModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("inspector"));
    m_pages = new QStackedLayout(this);
    m_empty = makeEmptyState();
    m_box = makeBoxPage();
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_box);
    refresh();
}

bool InspectorView::showsEmptyState() const
{
    return m_pages->currentWidget() == m_empty;
}

QWidget* InspectorView::makeEmptyState()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("요소를 선택하세요"), page);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(title);
    layout->addWidget(note(QStringLiteral("클릭해서 선택하고 끌어서 옮깁니다.\n핸들로 크기를 바꾸고, Shift로 축을 "
                                          "고정합니다.\n화살표 1pt · Shift+화살표 10pt."),
                           page));
    layout->addStretch(1);
    return page;
}

QWidget* InspectorView::makeBoxPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    auto* heading = new QLabel(QStringLiteral("텍스트 상자"), page);
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    // Vertical alignment and shrinking.
    auto* vertical = new QVBoxLayout;
    vertical->setSpacing(6);
    vertical->addWidget(sectionTitle(QStringLiteral("세로 정렬"), page));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_vertical = new QButtonGroup(page);
    m_vertical->setExclusive(true);
    for (const VerticalAlignment alignment : VerticalAlignments::allCases()) {
        auto* button = new QPushButton(VerticalAlignments::label(alignment), page);
        button->setCheckable(true);
        button->setAutoDefault(false);
        m_vertical->addButton(button, VerticalAlignments::rawValue(alignment));
        segments->addWidget(button);
    }
    connect(m_vertical, &QButtonGroup::idClicked, this, [this](int raw) {
        const std::optional<VerticalAlignment> chosen = VerticalAlignments::fromRawValue(raw);
        if (chosen)
            m_model.inspectorEdit([chosen](TextElement& element) { element.verticalAlignment = *chosen; });
    });
    vertical->addLayout(segments);
    m_autoShrink = new QCheckBox(QStringLiteral("넘치면 자동 축소"), page);
    connect(m_autoShrink, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_model.inspectorEdit([on](TextElement& element) { element.adjustsHeightToFit = on; });
    });
    vertical->addWidget(m_autoShrink);
    layout->addLayout(vertical);

    // Position and size in the reference screen.
    auto* position = new QVBoxLayout;
    position->setSpacing(4);
    position->addWidget(sectionTitle(QStringLiteral("텍스트 상자 위치"), page));
    struct RowSpec {
        const char16_t* label;
        const char16_t* help;
        double low;
        double high;
        InspectorBox::Side side;
    };
    static const RowSpec specs[] = {
        {u"X", u"0이면 가로 가운데 · 음수는 왼쪽, 양수는 오른쪽", -1920, 1920, InspectorBox::Side::x},
        {u"Y", u"0이면 세로 가운데 · 음수는 위, 양수는 아래", -1080, 1080, InspectorBox::Side::y},
        {u"폭", u"상자 너비", 20, 1920, InspectorBox::Side::width},
        {u"높이", u"상자 높이", 20, 1080, InspectorBox::Side::height},
    };
    for (const RowSpec& spec : specs) {
        SliderRow::Setup setup;
        setup.label = QString::fromUtf16(spec.label);
        setup.help = QString::fromUtf16(spec.help);
        setup.low = spec.low;
        setup.high = spec.high;
        setup.step = 1;
        setup.fractionDigits = 0;
        setup.unit = QStringLiteral("px");
        // The document size and the template as they are at the change.
        setup.apply = [this, side = spec.side](TextElement& element, double value) {
            InspectorBox::applyBoxEdit(element, m_model.documentSize(), m_model.live().textTemplate(), {side, value});
        };
        auto* row = new SliderRow(m_model, std::move(setup), page);
        m_position << row;
        position->addWidget(row);
    }
    position->addWidget(note(QStringLiteral("1920×1080 화면 기준 px · X·Y가 0이면 화면 가운데, 음수는 왼쪽·위"), page));
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setSpacing(6);
    m_notice = note(QString(), page);
    m_notice->setObjectName(QStringLiteral("templateNotice"));
    m_notice->setForegroundRole(QPalette::WindowText);
    noticeRow->addWidget(m_notice, 1);
    m_toTemplate = new QPushButton(QStringLiteral("템플릿 위치로"), page);
    m_toTemplate->setAutoDefault(false);
    connect(m_toTemplate, &QPushButton::clicked, this,
            [this] { m_model.inspectorEdit([](TextElement& element) { element.placedByHand.reset(); }); });
    noticeRow->addWidget(m_toTemplate);
    position->addLayout(noticeRow);
    layout->addLayout(position);

    m_allCaps = new QCheckBox(QStringLiteral("모두 대문자 (영문)"), page);
    connect(m_allCaps, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_model.inspectorEdit([on](TextElement& element) { element.useAllCaps = on; });
    });
    layout->addWidget(m_allCaps);
    layout->addWidget(divider(page));

    // Notes of the slide, for the stage display only.
    auto* notes = new QVBoxLayout;
    notes->setSpacing(6);
    auto* notesTitle = new QLabel(QStringLiteral("노트"), page);
    notesTitle->setForegroundRole(QPalette::PlaceholderText);
    notes->addWidget(notesTitle);
    m_notes = new QPlainTextEdit(page);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setFixedHeight(70);
    m_notes->setTabChangesFocus(true);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            m_model.setNotes(m_notes->toPlainText());
    });
    notes->addWidget(m_notes);
    notes->addWidget(note(QStringLiteral("스테이지 모니터에만 나옵니다. 회중 화면에는 나가지 않습니다."), page));
    layout->addLayout(notes);
    layout->addStretch(1);
    return page;
}

void InspectorView::refresh()
{
    const TextElementPtr element = m_model.inspectedElement();
    m_pages->setCurrentWidget(element ? m_box : m_empty);
    if (!element)
        return;
    m_refreshing = true;
    const TextTemplate::Box box =
        InspectorBox::shownBox(*element, m_model.live().textTemplate(), m_model.documentSize());
    const double values[] = {box.x, box.y, box.width, box.height};
    for (int i = 0; i < m_position.size(); ++i)
        m_position.at(i)->setValue(values[i]);

    const std::optional<TextTemplate>& active = m_model.live().textTemplate();
    const bool showsNotice = active && active->box.has_value();
    const bool byHand = element->isPlacedByHand();
    m_notice->setVisible(showsNotice);
    m_toTemplate->setVisible(showsNotice && byHand);
    if (showsNotice) {
        m_notice->setText(byHand ? QStringLiteral("직접 옮긴 상자라 템플릿 ‘") + active->name +
                                       QStringLiteral("’ 위치를 따르지 않습니다.")
                                 : QStringLiteral("템플릿 ‘") + active->name +
                                       QStringLiteral("’ 위치에 있습니다. 옮기면 이 상자만 따로 자리를 잡습니다."));
    }

    if (QAbstractButton* button = m_vertical->button(VerticalAlignments::rawValue(element->verticalAlignment)))
        button->setChecked(true);
    m_autoShrink->setChecked(element->adjustsHeightToFit);
    m_allCaps->setChecked(element->useAllCaps);

    const SlidePtr slide = m_model.editedSlide();
    const QString notes = slide ? slide->notes : QString();
    if (m_notes->toPlainText() != notes)
        m_notes->setPlainText(notes);
    m_refreshing = false;
}

} // namespace vesperon

#include "moc_InspectorView.cpp"

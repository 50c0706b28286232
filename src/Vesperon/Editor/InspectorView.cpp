/*
 * Shows the selected text box's properties as controls and turns each change into an edit of the
 * model. The controls are built once, on one of two stacked pages, and refresh() writes the
 * element's values into them. In the other direction the handlers give inspectorEdit() a small
 * function that changes the element it is handed. Filling a check box or the notes field sets off
 * the same signals as the operator does, so those handlers do nothing while m_refreshing is set.
 * Rows are matched to their values by position, which ties the order of building to the order in
 * the refresh methods.
 */
#include "InspectorView.h"

#include "SliderRow.h"

#include <ServiceKit/Editor/InspectorBox.h>
#include <ServiceKit/Editor/SlideEditorModel.h>
#include <ServiceKit/Editor/TextStyleRules.h>
#include <ServiceKit/Control/ServiceCheckSources.h>

#include <LiveKit/LiveController.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextTemplate.h>
#include <SongKit/Text/FontCatalog.h>
#include <SongKit/Values/VerticalAlignment.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QMenu>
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

// Two points smaller than the widget's font but never below 7: a 13-point font gives 11, an
// 8-point one gives 7.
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

// Starts without text; refreshTextStyle() fills it and decides whether it is visible.
QLabel* warning(QWidget* parent)
{
    auto* label = note(QString(), parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: #ff9500; }"));
    return label;
}

// A colour well: a flat button filled with the colour.
void showColor(QPushButton* well, const QColor& color)
{
    // The well shows the colour without its alpha, so a half-transparent red appears as plain red.
    QColor opaque = color;
    opaque.setAlphaF(1);
    well->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(255, 255, 255, 60); "
                                       "border-radius: 4px; min-width: 36px; min-height: 18px; }")
                            .arg(opaque.name()));
}

// Has no colour of its own yet; showColor() gives it one when an element is refreshed.
QPushButton* colorWell(const QString& name, QWidget* parent)
{
    auto* well = new QPushButton(parent);
    well->setObjectName(name);
    well->setAutoDefault(false);
    well->setFixedSize(44, 22);
    return well;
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
    // A template changes the notices and may change the box shown, so a change of template
    // refreshes the page even when the selection stays the same.
    connect(&model.live(), &LiveController::templateChanged, this, &InspectorView::refresh);
    setObjectName(QStringLiteral("inspector"));
    m_pages = new QStackedLayout(this);
    m_empty = makeEmptyState();
    m_box = makeBoxPage();
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_box);
    // Comes last because it writes to controls that both pages have to have created by then.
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

// Builds the page from top to bottom and fills in the members refresh() writes to. No element is
// needed here: the values come later, and the handlers ask the model for the element of the
// moment.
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
    makeTextSection(page, layout);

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
        // Three segments share the column's width whatever their words.
        button->setMinimumWidth(40);
        // The raw value serves as the button's id, so a click leads back to the alignment and
        // refresh() finds the button for an element's alignment.
        m_vertical->addButton(button, VerticalAlignments::rawValue(alignment));
        segments->addWidget(button);
    }
    // idClicked comes from clicks and not from setChecked(), so this handler needs no m_refreshing
    // test, unlike the check boxes.
    connect(m_vertical, &QButtonGroup::idClicked, this, [this](int raw) {
        const std::optional<VerticalAlignment> chosen = VerticalAlignments::fromRawValue(raw);
        if (chosen)
            m_model.inspectorEdit([chosen](TextElement& element) { element.verticalAlignment = *chosen; });
    });
    vertical->addLayout(segments);
    m_autoShrink = new QCheckBox(QStringLiteral("넘치면 자동 축소"), page);
    // toggled also fires when refresh() sets the box. Without the test, selecting an element with
    // a different setting would itself be recorded as an edit.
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
    struct RowDescription {
        const char16_t* label;
        const char16_t* help;
        double low;
        double high;
        InspectorBox::Side side;
    };
    // The order x, y, width, height has to stay that of the values array in refresh(). X and Y
    // reach a full reference screen either way from the centre, so X runs from -1920 to 1920,
    // while width and height start at 20 so that a box cannot be dragged down to nothing.
    static const RowDescription rows[] = {
        {u"X", u"0이면 가로 가운데 · 음수는 왼쪽, 양수는 오른쪽", -1920, 1920, InspectorBox::Side::x},
        {u"Y", u"0이면 세로 가운데 · 음수는 위, 양수는 아래", -1080, 1080, InspectorBox::Side::y},
        {u"폭", u"상자 너비", 20, 1920, InspectorBox::Side::width},
        {u"높이", u"상자 높이", 20, 1080, InspectorBox::Side::height},
    };
    for (const RowDescription& described : rows) {
        SliderRow::Setup setup;
        setup.label = QString::fromUtf16(described.label);
        setup.help = QString::fromUtf16(described.help);
        setup.low = described.low;
        setup.high = described.high;
        setup.step = 1;
        setup.fractionDigits = 0;
        setup.unit = QStringLiteral("px");
        // The document size and the template as they are at the change.
        setup.apply = [this, side = described.side](TextElement& element, double value) {
            // Passes on just the one side this row stands for, with its new value; applyBoxEdit()
            // works out the change to the element from that.
            InspectorBox::applyBoxEdit(element, m_model.documentSize(), m_model.live().textTemplate(), {side, value});
        };
        auto* row = new SliderRow(m_model, std::move(setup), page);
        // Appended in the order of the table above, since refresh() addresses the rows by index.
        m_position << row;
        position->addWidget(row);
    }
    position->addWidget(note(QStringLiteral("1920×1080 화면 기준 px · X·Y가 0이면 화면 가운데, 음수는 왼쪽·위"), page));
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setSpacing(6);
    m_notice = note(QString(), page);
    m_notice->setObjectName(QStringLiteral("templateNotice"));
    // Undoes the placeholder colour that note() sets, so that the notice reads as normal text.
    m_notice->setForegroundRole(QPalette::WindowText);
    noticeRow->addWidget(m_notice, 1);
    m_toTemplate = new QPushButton(QStringLiteral("템플릿 위치로"), page);
    m_toTemplate->setAutoDefault(false);
    // Clears the mark of a box placed by hand and writes no coordinates itself.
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
    makeShadowAndStroke(page, layout);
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
    // Tab moves on to the next control instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    // Notes belong to the slide and not to the text box, so they go through setNotes().
    // setPlainText() in refresh() sets off textChanged too, hence the test.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            m_model.setNotes(m_notes->toPlainText());
    });
    notes->addWidget(m_notes);
    notes->addWidget(note(QStringLiteral("스테이지 모니터에만 나옵니다. 회중 화면에는 나가지 않습니다."), page));
    layout->addLayout(notes);
    layout->addWidget(divider(page));

    auto* content = new QVBoxLayout;
    content->setSpacing(6);
    auto* contentTitle = new QLabel(QStringLiteral("내용"), page);
    contentTitle->setForegroundRole(QPalette::PlaceholderText);
    content->addWidget(contentTitle);
    m_content = new QLabel(page);
    m_content->setObjectName(QStringLiteral("contentPreview"));
    m_content->setWordWrap(true);
    // Left to guess, a label may take text with tags in it for rich text; this shows the words
    // just as they are.
    m_content->setTextFormat(Qt::PlainText);
    m_content->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(255, 255, 255, 20); border-radius: 5px; padding: 7px; }"));
    content->addWidget(m_content);
    layout->addLayout(content);
    // Takes up the spare height, so the sections stay together at the top.
    layout->addStretch(1);
    return page;
}

// Adds the font, size, spacing, colour and horizontal alignment controls to the layout it is
// given. refreshTextStyle() is its counterpart and fills what is created here.
void InspectorView::makeTextSection(QWidget* page, QBoxLayout* into)
{
    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    m_textNotice = warning(page);
    m_textNotice->setObjectName(QStringLiteral("textTemplateNotice"));
    section->addWidget(m_textNotice);
    section->addWidget(sectionTitle(QStringLiteral("글꼴"), page));
    m_fontButton = new QPushButton(page);
    m_fontButton->setObjectName(QStringLiteral("fontButton"));
    m_fontButton->setAutoDefault(false);
    m_fontButton->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 3px 8px; }"));
    // The menu is built anew on each click, so it matches the element and the font families of
    // that moment. It can live on the stack because exec() returns only once the menu has closed.
    connect(m_fontButton, &QPushButton::clicked, this, [this] {
        QMenu menu(this);
        fillFontMenu(menu);
        menu.exec(QCursor::pos());
    });
    section->addWidget(m_fontButton);
    m_missingFont = warning(page);
    m_missingFont->setObjectName(QStringLiteral("missingFont"));
    section->addWidget(m_missingFont);

    struct RowDescription {
        const char16_t* title;
        double low;
        double high;
        double step;
        // Points to the setter of TextElement that the row drives, so one lambda serves all three
        // rows.
        void (TextElement::*apply)(double);
    };
    // refreshTextStyle() lists its values in this same order: point size, line spacing, tracking.
    static const RowDescription rows[] = {
        {u"글자 크기", 8, 300, 1, &TextElement::setPointSize},
        {u"행간", 0, 120, 10, &TextElement::setLineSpacing},
        {u"자간", -50, 50, 10, &TextElement::setTracking},
    };
    for (const RowDescription& described : rows) {
        section->addWidget(sectionTitle(QString::fromUtf16(described.title), page));
        SliderRow::Setup setup;
        setup.low = described.low;
        setup.high = described.high;
        setup.step = described.step;
        // Point size, with step 1, shows whole numbers; line spacing and tracking, with step 10,
        // show one decimal.
        setup.fractionDigits = described.step > 1 ? 1 : 0;
        setup.unit = QStringLiteral("pt");
        // The member pointer is copied into the lambda; the first row's slider at 48 thus calls
        // element.setPointSize(48).
        setup.apply = [apply = described.apply](TextElement& element, double value) { (element.*apply)(value); };
        auto* row = new SliderRow(m_model, std::move(setup), page);
        m_textRows << row;
        section->addWidget(row);
    }

    section->addWidget(sectionTitle(QStringLiteral("글자 색"), page));
    m_textColor = colorWell(QStringLiteral("textColor"), page);
    connect(m_textColor, &QPushButton::clicked, this, [this] {
        // Asked for at the click and not remembered from an earlier refresh, since the selection
        // may have changed since.
        const TextElementPtr element = m_model.inspectedElement();
        if (!element)
            return;
        // Only the starting colour comes from this element. The edit below works on the box that
        // inspectorEdit() passes in, and a cancelled choice makes no edit.
        const std::optional<QColor> picked = chooseColor(element->style().color.qColor());
        if (!picked)
            return;
        const RVColor color = RVColor::fromQColor(*picked);
        m_model.inspectorEdit([color](TextElement& box) { box.setTextColor(color); });
    });
    section->addWidget(m_textColor);

    section->addWidget(sectionTitle(QStringLiteral("가로 정렬"), page));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_alignment = new QButtonGroup(page);
    for (const TextTemplate::Alignment alignment : TextTemplateAlignments::allCases()) {
        auto* button = new QPushButton(TextTemplateAlignments::label(alignment), page);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setMinimumWidth(40);
        // The id is the alignment number itself: the handler below passes it straight to
        // setAlignment(), and refreshTextStyle() compares it with the style's alignment.
        m_alignment->addButton(button, TextTemplateAlignments::nsAlignment(alignment));
        segments->addWidget(button);
    }
    connect(m_alignment, &QButtonGroup::idClicked, this, [this](int alignment) {
        m_model.inspectorEdit([alignment](TextElement& element) { element.setAlignment(alignment); });
    });
    section->addLayout(segments);
    into->addLayout(section);
}

// Builds the two switches with the controls that depend on them. The dependent rows are hidden
// while their switch is off, which refreshTextStyle() sees to.
void InspectorView::makeShadowAndStroke(QWidget* page, QBoxLayout* into)
{
    auto* shadow = new QVBoxLayout;
    shadow->setSpacing(6);
    m_shadow = new QCheckBox(QStringLiteral("그림자"), page);
    m_shadow->setObjectName(QStringLiteral("shadow"));
    connect(m_shadow, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_model.inspectorEdit([on](TextElement& element) { element.setDrawsShadow(on); });
    });
    shadow->addWidget(m_shadow);
    SliderRow::Setup blur;
    blur.label = QStringLiteral("흐림");
    blur.low = 0;
    blur.high = 80;
    blur.step = 1;
    blur.apply = [](TextElement& element, double value) {
        // Without a shadow the blur has nothing to change, and moving it must not create one; that
        // is left to the check box. The strength row keeps the same rule.
        if (element.shadow)
            element.shadow->radius = value;
    };
    SliderRow::Setup strength;
    strength.label = QStringLiteral("진하기");
    // The strength is the shadow colour's alpha as it stands: 0 is invisible, 1 fully opaque, and
    // the slider's value is stored without conversion.
    strength.low = 0;
    strength.high = 1;
    strength.step = 100;
    strength.apply = [](TextElement& element, double value) {
        if (element.shadow)
            element.shadow->color.alpha = value;
    };
    // Goes over pointers because the elements of a braced list are const and could not be moved
    // from. Blur comes first and strength second, as refreshTextStyle() expects at indexes 0 and
    // 1.
    for (SliderRow::Setup* setup : {&blur, &strength}) {
        auto* row = new SliderRow(m_model, std::move(*setup), page);
        m_shadowRows << row;
        shadow->addWidget(row);
    }
    into->addLayout(shadow);

    auto* stroke = new QVBoxLayout;
    stroke->setSpacing(6);
    m_stroke = new QCheckBox(QStringLiteral("외곽선"), page);
    m_stroke->setObjectName(QStringLiteral("stroke"));
    connect(m_stroke, &QCheckBox::toggled, this, [this](bool on) {
        // An outline is on when the element has a stroke at all; switchedStroke() decides which
        // stroke the element has after the switch.
        if (!m_refreshing)
            m_model.inspectorEdit(
                [on](TextElement& element) { element.stroke = TextStyleRules::switchedStroke(element.stroke, on); });
    });
    stroke->addWidget(m_stroke);
    // One widget holds the width row and the colour well, so a single setVisible() hides or shows
    // both.
    m_strokeLine = new QWidget(page);
    auto* line = new QHBoxLayout(m_strokeLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    SliderRow::Setup width;
    width.label = QStringLiteral("굵기");
    // Begins at 1, so the slider alone cannot bring an outline down to nothing; removing it is the
    // check box's task.
    width.low = 1;
    width.high = 12;
    width.step = 10;
    width.apply = [](TextElement& element, double value) {
        // Replaces the whole stroke, so the colour has to be carried over: a red outline of 2
        // dragged to 5 stays red. An element without a stroke gets a black one.
        element.stroke = TextStroke{value, element.stroke ? element.stroke->color : RVColor::black};
    };
    m_strokeRow = new SliderRow(m_model, std::move(width), m_strokeLine);
    line->addWidget(m_strokeRow, 1);
    m_strokeColor = colorWell(QStringLiteral("strokeColor"), m_strokeLine);
    connect(m_strokeColor, &QPushButton::clicked, this, [this] {
        const TextElementPtr element = m_model.inspectedElement();
        if (!element)
            return;
        // Black is only the colour the choice starts from when the element has no stroke yet.
        const std::optional<QColor> picked =
            chooseColor((element->stroke ? element->stroke->color : RVColor::black).qColor());
        if (!picked)
            return;
        const RVColor color = RVColor::fromQColor(*picked);
        // The stroke is read from the box being edited and not from the element seen before the
        // choice, so a width changed meanwhile is not overwritten with an old one.
        m_model.inspectorEdit(
            [color](TextElement& box) { box.stroke = TextStyleRules::recolouredStroke(box.stroke, color); });
    });
    line->addWidget(m_strokeColor);
    stroke->addWidget(m_strokeLine);
    into->addLayout(stroke);
}

std::optional<QColor> InspectorView::chooseColor(const QColor& initial)
{
    // When set, pickColor takes the place of the dialog, and its result is passed on unchanged; an
    // empty one means that nothing was chosen.
    if (pickColor)
        return pickColor(initial);
    // Without opacity: slide text and outlines are opaque.
    const QColor picked = QColorDialog::getColor(initial, this, QString());
    // A cancelled dialog returns an invalid colour. It becomes an empty optional, on which both
    // callers stop without an edit.
    return picked.isValid() ? std::optional<QColor>(picked) : std::nullopt;
}

// Fills the menu from the entries TextStyleRules makes out of the element's current font and the
// catalogue's families. Without an element it adds nothing.
void InspectorView::fillFontMenu(QMenu& menu)
{
    const TextElementPtr element = m_model.inspectedElement();
    if (!element)
        return;
    for (const TextStyleRules::FontMenuEntry& entry :
         TextStyleRules::fontMenu(TextStyleRules::currentFontName(*element), FontCatalog::families())) {
        QAction* action = menu.addAction(entry.title);
        action->setEnabled(entry.enabled);
        // Only the current entry is made checkable, so the others carry no empty check mark. This
        // has to precede setChecked(), which has no effect on an action that is not checkable.
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        if (entry.enabled) {
            // The title is copied because the handler runs after this loop has ended. Disabled
            // entries get no handler.
            connect(action, &QAction::triggered, this, [this, family = entry.title] {
                m_model.inspectorEdit([family](TextElement& box) { box.setFontName(family); });
            });
        }
        if (entry.separatorAfter)
            menu.addSeparator();
    }
}

// Fills the text, shadow, outline and content controls. refresh() calls it with m_refreshing set,
// and it relies on that: the setChecked() calls on the shadow and outline boxes would otherwise go
// back to the model as edits.
void InspectorView::refreshTextStyle(const TextElement& element)
{
    const std::optional<TextTemplate>& active = m_model.live().textTemplate();
    // A template that changes nothing counts as none, so it brings up no warning.
    const bool templated = active && !active->isNoOp();
    m_textNotice->setVisible(templated);
    if (templated)
        m_textNotice->setText(QStringLiteral("⚠ 템플릿 '") + active->name + QStringLiteral("'이 적용 중입니다"));

    const QString font = TextStyleRules::currentFontName(element);
    // Only the button's text is shortened, to 160 pixels; the checks below still use the full
    // name.
    m_fontButton->setText(m_fontButton->fontMetrics().elidedText(font, Qt::ElideRight, 160) + QStringLiteral("  ⌄"));
    // The installed names are in lower case; comparing the font with them is left to
    // isFontMissing().
    const bool missing =
        TextStyleRules::isFontMissing(font, ServiceCheckSources::InstalledFontProbe().lowercasedFamilies());
    m_missingFont->setVisible(missing);
    if (missing) {
        // The face the outputs draw instead: the slide renderer's own choice,
        // not the widget font matching, which knows nothing of it.
        const QString replacement = ServiceCheckSources::InstalledFontProbe().drawnFamily(font);
        m_missingFont->setText(QStringLiteral("⚠ 이 컴퓨터에 없는 글꼴입니다 · ") + replacement +
                               QStringLiteral("(으)로 대체되어 나갑니다"));
    }

    const TextStyle style = element.style();
    // One value for each row of makeTextSection(), in the order of its table. A fourth row there
    // needs a fourth value here, or the loop reads past the end of the array.
    const double values[] = {style.pointSize, style.lineSpacing, style.tracking};
    for (int i = 0; i < m_textRows.size(); ++i)
        m_textRows.at(i)->setValue(values[i]);
    showColor(m_textColor, style.color.qColor());
    // An exclusive group refuses to uncheck its checked button. With the rule lifted, an alignment
    // that matches no segment leaves them all unchecked, instead of showing the previous element's
    // choice.
    m_alignment->setExclusive(false);
    for (QAbstractButton* button : m_alignment->buttons())
        button->setChecked(m_alignment->id(button) == style.alignment);
    // Switched back on so that the operator's next click again leaves just one segment checked.
    m_alignment->setExclusive(true);

    m_shadow->setChecked(element.drawsShadow());
    for (SliderRow* row : std::as_const(m_shadowRows))
        row->setVisible(element.drawsShadow());
    // Tested apart from drawsShadow(): the rows take their values whenever shadow data exists, and
    // never read an absent one.
    if (element.shadow) {
        m_shadowRows.at(0)->setValue(element.shadow->radius);
        m_shadowRows.at(1)->setValue(element.shadow->color.alpha);
    }
    // The outline has no flag of its own: having a stroke means it is on.
    m_stroke->setChecked(element.stroke.has_value());
    m_strokeLine->setVisible(element.stroke.has_value());
    if (element.stroke) {
        m_strokeRow->setValue(element.stroke->width);
        showColor(m_strokeColor, element.stroke->color.qColor());
    }
    m_content->setText(element.plainText());
}

// Brings the whole page in line with the model: position first, then the template notice,
// alignment and check boxes, the text style, and the slide's notes last.
void InspectorView::refresh()
{
    const TextElementPtr element = m_model.inspectedElement();
    // Without an element the empty page comes up and the box controls keep their old values out of
    // sight until the next element is shown.
    m_pages->setCurrentWidget(element ? m_box : m_empty);
    if (!element)
        return;
    // Set before the first control is written and cleared on the last line. There is no return in
    // between, and one added there would leave the check boxes and the notes field ignoring the
    // operator.
    m_refreshing = true;
    // The numbers come from shownBox(), which takes the active template into account, so they can
    // differ from what the element itself stores.
    const TextTemplate::Box box =
        InspectorBox::shownBox(*element, m_model.live().textTemplate(), m_model.documentSize());
    // In the order of the position rows in makeBoxPage(): x, y, width, height.
    const double values[] = {box.x, box.y, box.width, box.height};
    for (int i = 0; i < m_position.size(); ++i)
        m_position.at(i)->setValue(values[i]);

    const std::optional<TextTemplate>& active = m_model.live().textTemplate();
    // Only a template with a box of its own has a say in the position. One that changes just the
    // text style brings up the warning in refreshTextStyle() but not this notice.
    const bool showsNotice = active && active->box.has_value();
    const bool byHand = element->isPlacedByHand();
    m_notice->setVisible(showsNotice);
    // Offered only for a box placed by hand, as any other has no mark to clear.
    m_toTemplate->setVisible(showsNotice && byHand);
    if (showsNotice) {
        m_notice->setText(byHand ? QStringLiteral("직접 옮긴 상자라 템플릿 ‘") + active->name +
                                       QStringLiteral("’ 위치를 따르지 않습니다.")
                                 : QStringLiteral("템플릿 ‘") + active->name +
                                       QStringLiteral("’ 위치에 있습니다. 옮기면 이 상자만 따로 자리를 잡습니다."));
    }

    // The lookup gives null when no segment has this id. Checking one is enough, because the
    // exclusive group unchecks the one before.
    if (QAbstractButton* button = m_vertical->button(VerticalAlignments::rawValue(element->verticalAlignment)))
        button->setChecked(true);
    m_autoShrink->setChecked(element->adjustsHeightToFit);
    m_allCaps->setChecked(element->useAllCaps);
    refreshTextStyle(*element);

    const SlidePtr slide = m_model.editedSlide();
    const QString notes = slide ? slide->notes : QString();
    // setPlainText() would put the caret back at the start and drop the undo history, so a refresh
    // while the operator is typing leaves equal text alone. With no edited slide the field is
    // emptied.
    if (m_notes->toPlainText() != notes)
        m_notes->setPlainText(notes);
    m_refreshing = false;
}

} // namespace vesperon

#include "moc_InspectorView.cpp"

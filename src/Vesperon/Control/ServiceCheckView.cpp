/*
 * Shows the result of a service check in a sheet of fixed width. The constructor builds the
 * header, an empty body and the footer once; after that setCheck changes the header and rebuilds
 * the body, either as one all-clear text or as a scrolling list of rows from makeRow with a note
 * below. The symbols and titles are chosen by static functions from the result alone. The buttons
 * just call onRecheck and onClose, so the owner runs the check and brings the new result back
 * through setCheck.
 */
#include "ServiceCheckView.h"

#include <Vesperon/Widgets/AppPalette.h>
#include <Vesperon/Widgets/StatusSymbol.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vesperon {
namespace {

// Text sizes of the dark look's type scale, in pixels.
constexpr int title2Px = 22;
constexpr int title3Px = 20;
constexpr int calloutPx = 16;
constexpr int captionPx = 12;

QLabel* label(const QString& text, int pixelSize, QWidget* parent, QColor color = QColor(),
              QFont::Weight weight = QFont::Normal)
{
    auto* shown = new QLabel(text, parent);
    QFont font = shown->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    shown->setFont(font);
    // The default colour is invalid and means that the label keeps its inherited text colour.
    if (color.isValid()) {
        QPalette palette = shown->palette();
        palette.setColor(QPalette::WindowText, color);
        shown->setPalette(palette);
    }
    // Findings carry titles and paths from outside; left to guess the format, QLabel could read a
    // text such as "<b>" as markup instead of showing it.
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

QColor tertiaryText()
{
    QColor color = AppPalette::secondaryText();
    // Scales the opacity the colour already has instead of replacing it: 0.6 would become 0.42, so
    // the result stays fainter than the secondary text.
    color.setAlphaF(color.alphaF() * 0.7);
    return color;
}

} // namespace

ServiceCheckView::ServiceCheckView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("serviceCheckView"));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_headerSymbol = new StatusSymbol(QString(), QColor(), title2Px, this);
    m_headerSymbol->setObjectName(QStringLiteral("headerSymbol"));
    m_title = label(QString(), title3Px, this, QColor(), QFont::DemiBold);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    header->addWidget(m_headerSymbol, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);

    // The body has a layout of its own, so setCheck can empty it without touching the header or
    // the footer.
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(spacing);
    column->addWidget(m_body);

    auto* footer = new QHBoxLayout;
    auto* recheck = new QPushButton(QStringLiteral("다시 점검"), this);
    recheck->setObjectName(QStringLiteral("recheck"));
    // In a dialog an auto-default button takes over Return while it has the focus; switched off,
    // Return stays with the close button.
    recheck->setAutoDefault(false);
    connect(recheck, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a callback the owner has not set makes the
        // button do nothing.
        if (onRecheck)
            onRecheck();
    });
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    footer->addWidget(recheck);
    footer->addStretch(1);
    footer->addWidget(close);
    column->addLayout(footer);

    // Fills the header and body from a default result, so that the two agree before the owner
    // brings its own.
    setCheck(ServiceCheck());
}

ServiceCheckView::Symbol ServiceCheckView::headerSymbol(const ServiceCheck& check)
{
    // The empty case comes first, so worst() is asked only about a result that has findings. One
    // failure among several warnings is enough for the red octagon; findings without a failure
    // give the orange triangle.
    if (check.findings.isEmpty())
        return {QStringLiteral("checkmark.circle.fill"), StatusSymbol::green()};
    if (check.worst() == ServiceCheck::Severity::failure)
        return {QStringLiteral("xmark.octagon.fill"), StatusSymbol::red()};
    return {QStringLiteral("exclamationmark.triangle.fill"), StatusSymbol::orange()};
}

QString ServiceCheckView::headerTitle(const ServiceCheck& check)
{
    if (check.findings.isEmpty())
        return QStringLiteral("이상 없습니다");
    // Counts findings of each severity alike: two warnings and one failure give "3가지를 확인하세요".
    return QString::number(check.findings.size()) + QStringLiteral("가지를 확인하세요");
}

ServiceCheckView::Symbol ServiceCheckView::rowSymbol(ServiceCheck::Severity severity)
{
    // Anything other than a failure gets the triangle, so a further severity would show as a
    // warning until it has a case here.
    if (severity == ServiceCheck::Severity::failure)
        return {QStringLiteral("xmark.circle.fill"), StatusSymbol::red()};
    return {QStringLiteral("exclamationmark.triangle.fill"), StatusSymbol::orange()};
}

QString ServiceCheckView::allClearText()
{
    return QStringLiteral("플레이리스트의 곡과 미디어가 모두 제자리에 있고, 글꼴도 설치돼 있습니다.");
}

QString ServiceCheckView::readOnlyNote()
{
    return QStringLiteral("점검은 읽기만 합니다. 고치는 것은 직접 하셔야 합니다.");
}

void ServiceCheckView::setCheck(const ServiceCheck& check)
{
    const Symbol symbol = headerSymbol(check);
    m_headerSymbol->setSymbol(symbol.name, symbol.color);
    m_title->setText(headerTitle(check));

    // Each run replaces the whole result.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        // A layout item does not own its widget: deleting the item alone would leave the old rows
        // on show as children of the body. Deleting at once is possible during a click on the
        // recheck button, because that button sits in the footer and not among these widgets.
        delete item->widget();
        delete item;
    }
    if (check.findings.isEmpty()) {
        QLabel* allClear = label(allClearText(), calloutPx, m_body, AppPalette::secondaryText());
        allClear->setObjectName(QStringLiteral("allClear"));
        allClear->setWordWrap(true);
        m_bodyLayout->addWidget(allClear);
        // The read-only note is left out here, as there is nothing to put right.
        return;
    }
    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("findings"));
    // The height is fixed so that a long result scrolls instead of making the sheet taller.
    scroll->setFixedHeight(listHeight);
    scroll->setWidgetResizable(true);
    // Together with the resizable widget this holds the rows to the visible width, so long texts
    // wrap and do not run off to the side.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("findingList"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const ServiceCheck::Finding& finding : check.findings)
        rows->addWidget(makeRow(finding, list));
    // Takes up the spare height, so a few rows stay together at the top instead of spreading over
    // the list.
    rows->addStretch(1);
    scroll->setWidget(list);
    m_bodyLayout->addWidget(scroll);
    QLabel* note = label(readOnlyNote(), captionPx, m_body, tertiaryText());
    note->setObjectName(QStringLiteral("readOnlyNote"));
    m_bodyLayout->addWidget(note);
}

QWidget* ServiceCheckView::makeRow(const ServiceCheck::Finding& finding, QWidget* parent) const
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("finding"));
    // The rows share one object name; this property tells them apart.
    row->setProperty("findingID", finding.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    const Symbol symbol = rowSymbol(finding.severity);
    auto* mark = new StatusSymbol(symbol.name, symbol.color, captionPx, row);
    mark->setObjectName(QStringLiteral("findingSymbol"));
    // Level with the first line of the title.
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = label(finding.title, calloutPx, row);
    title->setObjectName(QStringLiteral("findingTitle"));
    title->setWordWrap(true);
    QLabel* detail = label(finding.detail, captionPx, row, AppPalette::secondaryText());
    detail->setObjectName(QStringLiteral("findingDetail"));
    // Never cut short: a long path or several sentences take as many lines as they need.
    detail->setWordWrap(true);
    detail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    texts->addWidget(title);
    texts->addWidget(detail);
    // The texts take the width left beside the symbol, which gives their wrapping the whole rest
    // of the row.
    layout->addLayout(texts, 1);
    return row;
}

} // namespace vesperon

#include "moc_ServiceCheckView.cpp"

#include "WebPageCell.h"

#include "CardStyle.h"

#include <LiveKit/LiveController.h>
#include <OutputKit/WebPages/WebPageSnapshots.h>
#include <ServiceKit/Control/MonitorRules.h>
#include <Vesperon/Widgets/Hairline.h>
#include <Vesperon/Widgets/ProgramIcons.h>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesperon {
namespace {

const QString sendTip = QStringLiteral("눌러서 송출합니다. 프리뷰/프로그램 모드에서는 프리뷰에 올라갑니다.");

} // namespace

// The page's picture: the latest snapshot for the current page, else a globe,
// framed red on air, green staged. A click sends the page out.
class WebPageCell::Thumbnail : public QWidget {
public:
    Thumbnail(WebPageCell& cell, QUuid id, QWidget* parent) : QWidget(parent), m_cell(cell), m_id(id)
    {
        setObjectName(QStringLiteral("webPageThumbnail"));
        setFixedSize(72, 41);
        setToolTip(sendTip);
        setCursor(Qt::PointingHandCursor);
    }
    void setShown(Mark mark, bool current)
    {
        m_mark = mark;
        m_current = current;
        update();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_cell.sendOut(m_id);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.setClipPath(shape);
        painter.fillRect(rect(), Qt::black);
        const QImage& snapshot = WebPageSnapshots::shared().image();
        if (m_current && !snapshot.isNull()) {
            const QSize fitted = snapshot.size().scaled(size(), Qt::KeepAspectRatio);
            const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
            painter.drawImage(target, snapshot);
        } else {
            ProgramIcons::icon(QStringLiteral("globe")).paint(&painter, rect().adjusted(24, 9, -24, -9));
        }
        painter.setClipping(false);
        QColor colour = CardStyle::secondaryText();
        double line = 1;
        if (m_mark != Mark::none) {
            colour = m_mark == Mark::onAir ? CardStyle::red() : CardStyle::green();
            line = 2.5;
        } else {
            colour.setAlphaF(0.35f);
        }
        painter.setPen(QPen(colour, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 4, 4);
    }

private:
    WebPageCell& m_cell;
    QUuid m_id;
    Mark m_mark = Mark::none;
    bool m_current = false;
};

class WebPageCell::Row : public QWidget {
public:
    Row(WebPageCell& cell, const LiveController::WebPage& page, bool renaming, const QString& renameText)
        : m_cell(cell), m_id(page.id)
    {
        setObjectName(QStringLiteral("webPageRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(10);
        m_thumbnail = new Thumbnail(cell, page.id, this);
        row->addWidget(m_thumbnail);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        if (renaming) {
            m_rename = new QLineEdit(renameText, this);
            m_rename->setObjectName(QStringLiteral("renameField"));
            m_rename->setPlaceholderText(QStringLiteral("이름"));
            m_rename->installEventFilter(&cell);
            QObject::connect(m_rename, &QLineEdit::returnPressed, &cell, [&cell] { cell.commitRename(); });
            texts->addWidget(m_rename);
        } else {
            auto* nameLine = new QWidget(this);
            nameLine->setObjectName(QStringLiteral("nameLine"));
            auto* nameRow = new QHBoxLayout(nameLine);
            nameRow->setContentsMargins(0, 0, 0, 0);
            nameRow->setSpacing(6);
            m_name = new QLabel(page.displayName(), nameLine);
            m_name->setObjectName(QStringLiteral("pageName"));
            QFont font = m_name->font();
            font.setWeight(QFont::Medium);
            m_name->setFont(font);
            nameRow->addWidget(m_name);
            m_badge = CardStyle::label(QString(), CardStyle::Font::caption2, CardStyle::red(), nameLine);
            m_badge->setObjectName(QStringLiteral("pageBadge"));
            nameRow->addWidget(m_badge);
            nameRow->addStretch(1);
            nameLine->installEventFilter(this);
            m_name->installEventFilter(this);
            texts->addWidget(nameLine);
        }
        QLabel* address = CardStyle::label(page.address, CardStyle::Font::caption, CardStyle::secondaryText(), this);
        address->setObjectName(QStringLiteral("pageAddress"));
        address->setMinimumWidth(40);
        address->setText(address->fontMetrics().elidedText(page.address, Qt::ElideMiddle, 220));
        texts->addWidget(address);
        row->addLayout(texts, 1);
        auto* send = new QPushButton(QStringLiteral("송출"), this);
        send->setObjectName(QStringLiteral("sendPage"));
        send->setToolTip(sendTip);
        QObject::connect(send, &QPushButton::clicked, &cell, [&cell, id = page.id] { cell.sendOut(id); });
        row->addWidget(send);
    }

    const QUuid& id() const { return m_id; }
    QLineEdit* renameField() const { return m_rename; }
    void setMarks(Mark mark, bool current)
    {
        m_thumbnail->setShown(mark, current);
        if (!m_badge)
            return;
        m_badge->setText(mark == Mark::onAir    ? QStringLiteral("송출 중")
                         : mark == Mark::staged ? QStringLiteral("TAKE 대기")
                                                : QString());
        CardStyle::setColour(m_badge, mark == Mark::onAir ? CardStyle::red() : CardStyle::green());
        m_badge->setVisible(mark != Mark::none);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const QUuid id = m_id;
            WebPageCell& cell = m_cell;
            // The row is rebuilt by the rename; it must not be in its own event then.
            QMetaObject::invokeMethod(
                &cell, [&cell, id] { cell.beginRename(id); }, Qt::QueuedConnection);
            return true;
        }
        return false;
    }

private:
    WebPageCell& m_cell;
    QUuid m_id;
    Thumbnail* m_thumbnail = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_badge = nullptr;
    QLineEdit* m_rename = nullptr;
};

WebPageCell::WebPageCell(LiveController& live, std::function<void()> reload, QWidget* parent)
    : QWidget(parent), m_live(live), m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("webPageCell"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(
        CardStyle::label(QStringLiteral("웹 페이지"), CardStyle::Font::headline, CardStyle::primaryText(), this));
    header->addStretch(1);
    m_reloadButton = new QPushButton(QStringLiteral("새로고침"), this);
    m_reloadButton->setObjectName(QStringLiteral("reloadPage"));
    connect(m_reloadButton, &QPushButton::clicked, this, [this] {
        if (m_reload)
            m_reload();
    });
    header->addWidget(m_reloadButton);
    column->addLayout(header);

    m_warning = new QWidget(this);
    m_warning->setObjectName(QStringLiteral("noAudienceWarning"));
    auto* warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(4);
    auto* triangle = new QLabel(m_warning);
    triangle->setPixmap(ProgramIcons::icon(QStringLiteral("exclamationmark.triangle.fill")).pixmap(11, 11));
    warningRow->addWidget(triangle);
    warningRow->addWidget(CardStyle::label(QStringLiteral("회중 화면 송출을 켜야 보입니다 (아래 '송출' 메뉴)"),
                                           CardStyle::Font::caption, CardStyle::orange(), m_warning),
                          1);
    column->addWidget(m_warning);

    // A list the store could not read stays untouched; the operator must know
    // that what is changed now is gone after a restart.
    m_notKept =
        CardStyle::label(QStringLiteral("저장된 웹 페이지 목록을 읽을 수 없어 이번 실행의 변경은 저장되지 않습니다"),
                         CardStyle::Font::caption, CardStyle::orange(), this);
    m_notKept->setObjectName(QStringLiteral("notKept"));
    m_notKept->setWordWrap(true);
    column->addWidget(m_notKept);

    // A page the outputs could not show is not on air; the operator reads why here.
    m_failure = CardStyle::label(QString(), CardStyle::Font::caption, CardStyle::red(), this);
    m_failure->setObjectName(QStringLiteral("pageFailure"));
    m_failure->setWordWrap(true);
    m_failure->hide();
    column->addWidget(m_failure);

    m_empty = CardStyle::label(QStringLiteral("아래에 주소를 넣어 추가하세요."), CardStyle::Font::caption,
                               CardStyle::secondaryText(), this);
    m_empty->setObjectName(QStringLiteral("emptyList"));
    column->addWidget(m_empty);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("pageList"));
    m_list->setMinimumHeight(96);
    m_list->setFrameShape(QFrame::NoFrame);
    // A list view drags only selected rows, so a pressed row is selected, but
    // the selection is never drawn: the tile has no row selection of its own.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette unmarked = m_list->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        unmarked.setColor(group, QPalette::Highlight, Qt::transparent);
    m_list->setPalette(unmarked);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    connect(m_list, &QListWidget::customContextMenuRequested, this, &WebPageCell::showMenu);
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) { rowsMoved(start, row); });
    column->addWidget(m_list, 1);
    column->addWidget(new Hairline(Hairline::Orientation::horizontal, this));

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(6);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setPlaceholderText(QStringLiteral("웹 페이지 주소 (슬라이드쇼 송출 링크 등)"));
    m_address->setMaximumWidth(260);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("이름 (선택)"));
    m_name->setMaximumWidth(120);
    m_add = new QPushButton(QStringLiteral("추가"), this);
    m_add->setObjectName(QStringLiteral("addPage"));
    m_add->setEnabled(false);
    addRow->addWidget(m_address, 1);
    addRow->addWidget(m_name, 1);
    addRow->addWidget(m_add);
    column->addLayout(addRow);
    m_problem = CardStyle::label(QString(), CardStyle::Font::caption, CardStyle::orange(), this);
    m_problem->setObjectName(QStringLiteral("addProblem"));
    m_problem->hide();
    column->addWidget(m_problem);
    connect(m_address, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only spaces and tabs count as empty here; Return still runs the add.
        qsizetype first = 0;
        while (first < text.size() && (text.at(first) == u' ' || text.at(first) == u'\t'))
            ++first;
        m_add->setEnabled(first < text.size());
    });
    connect(m_add, &QPushButton::clicked, this, &WebPageCell::add);
    connect(m_address, &QLineEdit::returnPressed, this, &WebPageCell::add);
    connect(m_name, &QLineEdit::returnPressed, this, &WebPageCell::add);

    connect(&m_live, &LiveController::webPagesChanged, this, &WebPageCell::rebuild);
    connect(&m_live, &LiveController::currentWebPageChanged, this, &WebPageCell::refreshMarks);
    connect(&m_live, &LiveController::onAirChanged, this, &WebPageCell::refreshMarks);
    connect(&m_live, &LiveController::stagingChanged, this, &WebPageCell::refreshMarks);
    connect(&m_live, &LiveController::webPageChanged, this, &WebPageCell::refreshMarks);
    connect(&m_live, &LiveController::rolesChanged, this, &WebPageCell::refreshMarks);
    connect(&WebPageSnapshots::shared(), &WebPageSnapshots::changed, this, &WebPageCell::refreshMarks);
    rebuild();
}

WebPageCell::Mark WebPageCell::mark(const QUuid& id) const
{
    if (m_live.isWebPageOnAir(id))
        return Mark::onAir;
    if (m_live.isWebPageStaged(id))
        return Mark::staged;
    return Mark::none;
}

void WebPageCell::sendOut(const QUuid& id)
{
    m_live.showWebPageByID(id);
}

void WebPageCell::add()
{
    const auto added = m_live.addWebPage(m_address->text(), m_name->text());
    if (const auto* problem = std::get_if<LiveController::WebAddressProblem>(&added)) {
        m_problem->setText(LiveController::webAddressProblemText(*problem));
        m_problem->show();
        return;
    }
    m_address->clear();
    m_name->clear();
    m_problem->clear();
    m_problem->hide();
}

void WebPageCell::beginRename(const QUuid& id)
{
    const std::optional<LiveController::WebPage> page = m_live.webPage(id);
    if (!page)
        return;
    m_renamingID = id;
    m_renameText = page->name;
    rebuild();
}

void WebPageCell::commitRename()
{
    if (!m_renamingID)
        return;
    const QUuid id = *m_renamingID;
    QString text = m_renameText;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto* row = static_cast<Row*>(m_list->itemWidget(m_list->item(i))); row && row->renameField())
            text = row->renameField()->text();
    m_renamingID.reset();
    m_live.renameWebPage(id, text);
    rebuild();
}

void WebPageCell::cancelRename()
{
    m_renamingID.reset();
    rebuild();
}

void WebPageCell::remove(const QUuid& id)
{
    m_live.removeWebPage(id);
}

bool WebPageCell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        qobject_cast<QLineEdit*>(watched)) {
        QMetaObject::invokeMethod(this, &WebPageCell::cancelRename, Qt::QueuedConnection);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WebPageCell::rowsMoved(int from, int to)
{
    // The list has moved its own item; the store's order is the one shown
    // after the drop has finished.
    QMetaObject::invokeMethod(
        this, [this, from, to] { m_live.moveWebPages({from}, to); }, Qt::QueuedConnection);
}

void WebPageCell::showMenu(const QPoint& at)
{
    QListWidgetItem* item = m_list->itemAt(at);
    if (!item)
        return;
    const QUuid id = item->data(Qt::UserRole).toUuid();
    QMenu menu(this);
    menu.addAction(QStringLiteral("이름 변경"), this, [this, id] { beginRename(id); });
    menu.addAction(QStringLiteral("송출"), this, [this, id] { sendOut(id); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("삭제"), this, [this, id] { remove(id); });
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

void WebPageCell::rebuild()
{
    const QList<LiveController::WebPage>& pages = m_live.webPages();
    if (m_renamingID && !m_live.webPage(*m_renamingID))
        m_renamingID.reset();
    m_list->clear();
    QLineEdit* renameField = nullptr;
    for (const LiveController::WebPage& page : pages) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, page.id);
        auto* row = new Row(*this, page, m_renamingID == page.id, m_renameText);
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        if (row->renameField())
            renameField = row->renameField();
    }
    if (renameField)
        renameField->setFocus();
    m_empty->setVisible(pages.isEmpty());
    m_list->setVisible(!pages.isEmpty());
    refreshMarks();
}

void WebPageCell::refreshMarks()
{
    for (int i = 0; i < m_list->count(); ++i) {
        auto* row = static_cast<Row*>(m_list->itemWidget(m_list->item(i)));
        if (row)
            row->setMarks(mark(row->id()), m_live.currentWebPageID() == row->id());
    }
    m_reloadButton->setEnabled(m_live.webPageURL().has_value());
    m_warning->setVisible(!m_live.webPages().isEmpty() && !m_live.activeScreenID());
    m_notKept->setVisible(m_live.webPagesUnreadable());
    m_failure->setText(MonitorRules::webPageFailureText(m_live.webPageFailure()).value_or(QString()));
    m_failure->setVisible(m_live.webPageFailure().has_value());
}

} // namespace vesperon

#include "moc_WebPageCell.cpp"

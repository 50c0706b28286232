/*
 * Builds the column of header, divider and a stack of two pages, and switches the pages whenever
 * the controller reports a new layout. The controller is made first because header and grid keep
 * references to it, and the destructor takes the views down before it. The two hooks set on the
 * controller let it ask for a library-wide resize and report the result without knowing about
 * dialogs. Both dialogs are opened without blocking, so their answers come back through signals.
 */
#include "SlideArea.h"

#include "SlideAreaHeader.h"
#include "SlideTextEditor.h"
#include "SlideGridView.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <SongKit/Values/SlideResolution.h>
#include <Vesperon/Widgets/Hairline.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vesperon {

SlideArea::SlideArea(LiveController& live, std::unique_ptr<SlideThumbnailCache> thumbnails, QWidget* parent)
    : QWidget(parent), m_controller(std::make_unique<SlideGridController>(live, std::move(thumbnails)))
{
    setObjectName(QStringLiteral("slideAreaContent"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_header = new SlideAreaHeader(*m_controller, this);
    stack->addWidget(m_header);
    stack->addWidget(new Hairline(Hairline::Orientation::horizontal, this));
    m_stack = new QStackedWidget(this);
    m_empty = new QWidget(m_stack);
    m_empty->setObjectName(QStringLiteral("slideAreaEmpty"));
    auto* empty = new QVBoxLayout(m_empty);
    empty->addStretch(1);
    auto* title = new QLabel(QStringLiteral("곡을 선택하세요"), m_empty);
    QFont large = title->font();
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setWeight(QFont::DemiBold);
    title->setFont(large);
    title->setAlignment(Qt::AlignCenter);
    empty->addWidget(title);
    auto* description = new QLabel(QStringLiteral("왼쪽 목록에서 곡을 고르면 슬라이드가 표시됩니다."), m_empty);
    description->setAlignment(Qt::AlignCenter);
    empty->addWidget(description);
    empty->addStretch(1);
    m_grid = new SlideGridView(*m_controller, m_stack);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_grid);
    stack->addWidget(m_stack, 1);
    setMinimumHeight(260);

    m_controller->confirmLibraryResize = [this] { askLibraryResize(); };
    m_controller->showSummary = [this](const QString& title, const QString& text) {
        // A summary still open gives way to the new one. The pointer is a QPointer, so after the
        // box has deleted itself on closing this deletes null, which does nothing.
        delete m_summary;
        m_summary = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::NoButton, this);
        m_summary->setObjectName(QStringLiteral("libraryResizeSummary"));
        m_summary->addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
        m_summary->setAttribute(Qt::WA_DeleteOnClose);
        m_summary->open();
    };
    connect(m_controller.get(), &SlideGridController::layoutChanged, this, &SlideArea::refresh);
    refresh();
}

// Left to QWidget, the children would be deleted only after the members, the controller among
// them, were gone.
SlideArea::~SlideArea()
{
    // The views read the controller while they go.
    delete m_stack;
    // Set to null so that refresh() and showsEmptyState() skip the stack if called during the rest
    // of the teardown.
    m_stack = nullptr;
    delete m_header;
}

void SlideArea::setStores(const SlideGridController::Stores& stores)
{
    // Handed over before the header's refresh below, which reads the template name from the
    // controller's stores.
    m_controller->setStores(stores);
    // UniqueConnection keeps a second call with the same store from refreshing the header twice
    // for each change.
    if (stores.templates)
        connect(stores.templates, &TemplateStore::activeIDChanged, m_header, &SlideAreaHeader::refresh,
                Qt::UniqueConnection);
    m_header->refresh();
}

void SlideArea::setImportProgress(const std::optional<QString>& text)
{
    m_header->setImportProgress(text);
}

bool SlideArea::showsEmptyState() const
{
    return m_stack && m_stack->currentWidget() == m_empty;
}

void SlideArea::refresh()
{
    if (m_stack)
        m_stack->setCurrentWidget(m_controller->showsGrid() ? static_cast<QWidget*>(m_grid) : m_empty);
}

// The controller's bulkResolution is the pending request and must be set before this is called.
// While a dialog is up, a further request opens no second one.
void SlideArea::askLibraryResize()
{
    const std::optional<QSize> size = m_controller->bulkResolution;
    if (!size || m_resizeDialog)
        return;
    const QString label = SlideResolution{size->width(), size->height()}.label();
    const QString question = QStringLiteral("라이브러리 전체를 ") + label + QStringLiteral("로 바꿀까요?");
    m_resizeDialog = new QMessageBox(this);
    m_resizeDialog->setObjectName(QStringLiteral("libraryResizeDialog"));
    m_resizeDialog->setIcon(QMessageBox::Warning);
    m_resizeDialog->setWindowTitle(question);
    m_resizeDialog->setText(question);
    m_resizeDialog->setInformativeText(
        QStringLiteral("이미 그 비율인 곡은 건너뜁니다. 바뀌는 곡은 원본이 'Vesperon 백업' "
                       "폴더에 먼저 복사됩니다. 되돌리려면 그 폴더에서 가져와야 합니다."));
    QPushButton* change = m_resizeDialog->addButton(QStringLiteral("바꾸기"), QMessageBox::DestructiveRole);
    m_resizeDialog->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    m_resizeDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_resizeDialog, &QMessageBox::finished, this, [this, change] {
        // Read while the dialog still exists; it deletes itself after closing.
        const bool confirmed = m_resizeDialog->clickedButton() == change;
        // Cleared before the resize starts. Left set, it would point to a deleted dialog and block
        // each later question.
        m_resizeDialog = nullptr;
        if (confirmed)
            m_controller->startLibraryResize();
        else
            m_controller->bulkResolution.reset();
    });
    m_resizeDialog->open();
}

} // namespace vesperon

#include "moc_SlideArea.cpp"

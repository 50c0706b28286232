#include "WindowPickerDialog.h"

#include <OutputKit/Capture/WindowCapture.h>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace vesperon {

WindowPickerDialog::WindowPickerDialog(WindowCapture& capture, QWidget* parent) : QDialog(parent), m_capture(capture)
{
    setObjectName(QStringLiteral("windowPicker"));
    setWindowTitle(QStringLiteral("창 선택"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("windowList"));
    column->addWidget(m_list);
    // The desktop already leaves out windows of this process by its id; a
    // window of ours without one is caught here by its window id.
    QSet<quint64> own;
    for (const QWindow* window : QGuiApplication::allWindows())
        if (window->handle())
            own.insert(window->winId());
    for (const DesktopWindow& window : capture.offeredWindows()) {
        if (own.contains(window.id))
            continue;
        m_windows.append(window);
        const QString title = window.title.isEmpty() ? QStringLiteral("(제목 없음)") : window.title;
        auto* item = new QListWidgetItem(
            window.program.isEmpty() ? title : title + QStringLiteral(" — ") + window.program, m_list);
        item->setData(Qt::UserRole, window.program);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("공유"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(m_list->count() > 0);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { choose(m_list->currentRow()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    resize(420, 320);
}

void WindowPickerDialog::choose(int row)
{
    if (row < 0 || row >= m_windows.size())
        return;
    m_capture.startCapture(m_windows.at(row));
    accept();
}

void WindowPickerDialog::install(WindowCapture& capture, QWidget* parent)
{
    QObject::connect(&capture, &WindowCapture::pickRequested, parent, [&capture, parent] {
        auto* dialog = new WindowPickerDialog(capture, parent->window());
        dialog->open();
    });
}

} // namespace vesperon

#include "moc_WindowPickerDialog.cpp"

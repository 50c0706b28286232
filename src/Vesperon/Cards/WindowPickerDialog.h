#pragma once

#include <Platform/Desktop/DesktopWindows.h>

#include <QDialog>

class QListWidget;

namespace vesperon {

class WindowCapture;

// The list of other programs' windows the capture may show, each with its
// title and program. Choosing one (double click or "공유") starts its
// capture; cancelling changes nothing. Main thread.
class WindowPickerDialog : public QDialog {
    Q_OBJECT
public:
    WindowPickerDialog(WindowCapture& capture, QWidget* parent = nullptr);

    // While `parent` lives, every pick request of `capture` opens the dialog over its window.
    static void install(WindowCapture& capture, QWidget* parent);

    QListWidget* list() const { return m_list; }
    // Starts the capture of the row's window and closes the dialog.
    void choose(int row);

private:
    WindowCapture& m_capture;
    QList<DesktopWindow> m_windows;
    QListWidget* m_list;
};

} // namespace vesperon

#pragma once

#include <ServiceKit/Control/ServiceCheck.h>

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vesperon {

class StatusSymbol;

// The pre-service check sheet's content: a header chosen from the worst
// finding, the findings in the order found (or the all-clear text), and the
// buttons to check again and to close. It shows the result it is given and
// runs nothing itself. Main thread.
class ServiceCheckView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 540;
    static constexpr int margin = 20;
    static constexpr int spacing = 12;
    static constexpr int listHeight = 260;

    explicit ServiceCheckView(QWidget* parent = nullptr);

    void setCheck(const ServiceCheck& check);

    // "다시 점검" and "닫기" (the default button, answering Return).
    std::function<void()> onRecheck;
    std::function<void()> onClose;

    struct Symbol {
        QString name;
        QColor color;
        bool operator==(const Symbol&) const = default;
    };
    // The header's symbol and title for a result.
    static Symbol headerSymbol(const ServiceCheck& check);
    static QString headerTitle(const ServiceCheck& check);
    // The symbol in front of one finding.
    static Symbol rowSymbol(ServiceCheck::Severity severity);

    static QString allClearText();
    static QString readOnlyNote();

private:
    QWidget* makeRow(const ServiceCheck::Finding& finding, QWidget* parent) const;

    StatusSymbol* m_headerSymbol = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
};

} // namespace vesperon

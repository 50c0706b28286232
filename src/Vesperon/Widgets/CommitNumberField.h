#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

namespace vesperon {

// The editors' number entry: only Return or leaving the field commits. What
// could not become a number (a letter, a second decimal point) is refused as
// it is typed or pasted. The typed text is cleaned (spaces and tabs at the
// ends, a decimal comma or a thousands separator), parsed, rounded to the field's decimals and handed
// on once, and only when it differs from the value. A value changed elsewhere
// shows unless the operator is typing. Undo and redo belong to the field
// only while it holds typed text; otherwise they go to the window, where they
// undo the edits the field committed. Main thread.
class CommitNumberField : public QLineEdit {
    Q_OBJECT

public:
    CommitNumberField(double value, int fractionDigits, std::function<void(double)> onCommit,
                      QWidget* parent = nullptr);

    double value() const { return m_value; }
    // A change from elsewhere; typed text in progress is left alone.
    void setValue(double value);
    int fractionDigits() const { return m_fractionDigits; }
    bool isEdited() const { return m_isEdited; }

    // The value with exactly that many decimals after a period, whatever the locale.
    static QString displayForm(double value, int fractionDigits);
    // The typed text as a number: ends trimmed of spaces and tabs, the whole
    // text a number, finite. A comma followed by exactly three digits
    // separates thousands ("1,920" is 1920) after one to three digits not
    // beginning with zero, and makes the text no number after anything else
    // ("0,125"); any other comma is the decimal point ("1,5", "1,92"). None otherwise.
    static std::optional<double> parse(const QString& text);
    // Rounded to that many decimals, halves away from zero.
    static double rounded(double value, int fractionDigits);

    void commit();

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double m_value;
    int m_fractionDigits;
    std::function<void(double)> m_onCommit;
    bool m_isEdited = false;
};

} // namespace vesperon

#include "CommitNumberField.h"

#include <QKeyEvent>
#include <QValidator>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vesperon {

namespace {

// Lets into the field only what is a number or on the way to one: a sign,
// ASCII digits and one decimal point or comma. A typed letter or a space in
// the middle is refused at the key, so "1400 next" stays "1400" instead of
// being thrown away whole when the field is left. Spaces and tabs at the
// ends, which a pasted number brings along, are dropped.
class NumberEntryValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        qsizetype begin = 0;
        qsizetype end = input.size();
        while (begin < end && isBlank(input.at(begin)))
            ++begin;
        while (end > begin && isBlank(input.at(end - 1)))
            --end;
        if (begin > 0 || end < input.size()) {
            input = input.mid(begin, end - begin);
            pos = int(std::clamp<qsizetype>(pos - begin, 0, input.size()));
        }
        bool separator = false;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                continue;
            if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && i == 0)
                continue;
            if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !separator) {
                separator = true;
                continue;
            }
            return Invalid;
        }
        // A lone sign or point, or nothing, may still become a number.
        return CommitNumberField::parse(input) ? Acceptable : Intermediate;
    }
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

enum class CommaRole { decimalPoint, thousands, unclear };

// A comma followed by exactly three digits reads as a thousands separator
// ("1,920" pasted from a document is 1920), never as a decimal comma that
// would silently make it a thousand times smaller. It is one only after one
// to three digits that do not begin with zero; "0,125" or "12345,678" could
// be either, and is refused. Any other comma is a decimal comma ("1,5", "1,92").
CommaRole commaRole(const QString& text, qsizetype comma)
{
    const qsizetype after = text.size() - comma - 1;
    for (qsizetype i = comma + 1; i < text.size(); ++i) {
        if (!isDigit(text.at(i)))
            return CommaRole::decimalPoint;
    }
    if (after != 3)
        return CommaRole::decimalPoint;
    qsizetype first = 0;
    if (first < comma && (text.at(first) == QLatin1Char('+') || text.at(first) == QLatin1Char('-')))
        ++first;
    const qsizetype before = comma - first;
    for (qsizetype i = first; i < comma; ++i) {
        if (!isDigit(text.at(i)))
            return CommaRole::unclear;
    }
    if (before < 1 || before > 3 || text.at(first) == QLatin1Char('0'))
        return CommaRole::unclear;
    return CommaRole::thousands;
}

} // namespace

CommitNumberField::CommitNumberField(double value, int fractionDigits, std::function<void(double)> onCommit,
                                     QWidget* parent)
    : QLineEdit(parent), m_value(value), m_fractionDigits(std::max(0, fractionDigits)), m_onCommit(std::move(onCommit))
{
    setValidator(new NumberEntryValidator(this));
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setText(displayForm(m_value, m_fractionDigits));
    connect(this, &QLineEdit::textEdited, this, [this] { m_isEdited = true; });
}

void CommitNumberField::setValue(double value)
{
    m_value = value;
    if (!m_isEdited)
        setText(displayForm(m_value, m_fractionDigits));
}

QString CommitNumberField::displayForm(double value, int fractionDigits)
{
    // As printf's %.Nf rounds, but always with a period: the C library's own
    // formatting would follow the operator's locale.
    char digits[400];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, std::max(0, fractionDigits));
    if (error != std::errc())
        return QString::number(value, 'f', std::max(0, fractionDigits));
    return QString::fromLatin1(digits, end - digits);
}

std::optional<double> CommitNumberField::parse(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    QString cleaned = text.mid(begin, end - begin);
    if (const qsizetype comma = cleaned.indexOf(QLatin1Char(',')); comma >= 0) {
        switch (commaRole(cleaned, comma)) {
        case CommaRole::decimalPoint:
            cleaned[comma] = QLatin1Char('.');
            break;
        case CommaRole::thousands:
            cleaned.remove(comma, 1);
            break;
        case CommaRole::unclear:
            return std::nullopt;
        }
    }
    // A leading plus is a number too; from_chars alone would refuse it.
    if (cleaned.startsWith(QLatin1Char('+')) && !cleaned.startsWith(QLatin1String("+-")))
        cleaned.remove(0, 1);
    const QByteArray bytes = cleaned.toLatin1();
    if (bytes.isEmpty() || cleaned.size() != bytes.size())
        return std::nullopt;
    double number = 0;
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    const auto [stop, error] = std::from_chars(first, last, number, std::chars_format::general);
    if (error != std::errc() || stop != last || !std::isfinite(number))
        return std::nullopt;
    return number;
}

double CommitNumberField::rounded(double value, int fractionDigits)
{
    const double scale = std::pow(10.0, double(std::max(0, fractionDigits)));
    return std::round(value * scale) / scale;
}

void CommitNumberField::commit()
{
    if (!m_isEdited) {
        setText(displayForm(m_value, m_fractionDigits));
        return;
    }
    m_isEdited = false;
    const std::optional<double> typed = parse(text());
    if (!typed) {
        setText(displayForm(m_value, m_fractionDigits));
        return;
    }
    const double committed = rounded(*typed, m_fractionDigits);
    setText(displayForm(committed, m_fractionDigits));
    if (committed != m_value && m_onCommit)
        m_onCommit(committed);
}

bool CommitNumberField::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && !m_isEdited) {
        // With nothing typed the field has nothing of its own to undo: the key
        // is left to the window's undo, which takes back the committed number.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CommitNumberField::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Committed here rather than on returnPressed, which QLineEdit holds
        // back while the text is only on its way to a number ("-", or
        // emptied): Return then shows the value again, as for any text that
        // is no number.
        commit();
        // QLineEdit hands Return on to the dialog, whose default button would
        // then close the sheet the number was typed into.
        event->accept();
    }
}

void CommitNumberField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    commit();
}

} // namespace vesperon

#include "moc_CommitNumberField.cpp"

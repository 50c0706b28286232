#pragma once

#include <QString>

#include <variant>

namespace vesperon {

// What a transcriber reports while it runs: a recognition result (a guess
// that replaces the previous guess, or settled text), the microphone level
// from 0 to 1 (at most every 0.1 s), or a stop of recognition with a Korean
// sentence for the operator. A plain value; crosses threads by copy.
class CaptionEvent {
public:
    struct Text {
        QString text;
        bool isFinal = false;
        bool operator==(const Text&) const = default;
    };
    struct Level {
        float value = 0;
        bool operator==(const Level&) const = default;
    };
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };

    static CaptionEvent text(const QString& text, bool isFinal) { return CaptionEvent(Text{text, isFinal}); }
    static CaptionEvent level(float value) { return CaptionEvent(Level{value}); }
    static CaptionEvent failed(const QString& message) { return CaptionEvent(Failed{message}); }

    const Text* asText() const { return std::get_if<Text>(&m_value); }
    const Level* asLevel() const { return std::get_if<Level>(&m_value); }
    const Failed* asFailed() const { return std::get_if<Failed>(&m_value); }

    bool operator==(const CaptionEvent&) const = default;

private:
    using Value = std::variant<Text, Level, Failed>;
    explicit CaptionEvent(Value value) : m_value(std::move(value)) {}
    Value m_value;
};

} // namespace vesperon

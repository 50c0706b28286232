#pragma once

#include <Platform/Core/Error.h>

#include <QString>

namespace vesperon {

// The one failure of live translation: a complete Korean sentence for the
// operator, shown as the translation status. Equal when the messages are.
// Plain value; any thread.
class TranslationFailure : public Error {
public:
    explicit TranslationFailure(QString message) : m_message(std::move(message)) {}

    const QString& message() const { return m_message; }
    QString description() const override { return m_message; }
    bool operator==(const TranslationFailure& other) const { return m_message == other.m_message; }

    static TranslationFailure missingKey() { return TranslationFailure(QStringLiteral("API 키를 넣어 주세요")); }
    static TranslationFailure keyRejected() { return TranslationFailure(QStringLiteral("API 키가 거절됐습니다")); }
    static TranslationFailure quotaExceeded()
    {
        return TranslationFailure(QStringLiteral("번역 사용량이 초과됐습니다"));
    }
    static TranslationFailure unreachable()
    {
        return TranslationFailure(QStringLiteral("번역 서버에 연결하지 못했습니다"));
    }
    static TranslationFailure unreadable() { return TranslationFailure(QStringLiteral("번역 응답을 읽지 못했습니다")); }
    static TranslationFailure tooLate() { return TranslationFailure(QStringLiteral("번역이 늦어 건너뛰었습니다")); }
    static TranslationFailure languageNotInstalled()
    {
        return TranslationFailure(QStringLiteral("시스템 설정 → 일반 → 번역 언어에서 한국어를 먼저 받아 주세요"));
    }

    // A failure that only the operator can mend (a key to enter or check, a
    // language to install): another attempt would fail the same way.
    bool asksTheUserToAct() const
    {
        return *this == missingKey() || *this == keyRejected() || *this == languageNotInstalled();
    }

private:
    QString m_message;
};

} // namespace vesperon

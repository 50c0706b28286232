#pragma once

// Long pasted lyrics for the tests of what long text costs.

#include <QString>
#include <QStringList>

namespace vesperon::test {

// Text pasted into one box: at least `characters` characters of Korean
// words, a line break after every `wordsPerLine` words (0: one paragraph).
inline QString longLyric(qsizetype characters, int wordsPerLine = 0)
{
    static const QStringList words = {QStringLiteral("새벽"), QStringLiteral("빛이"),   QStringLiteral("창을"),
                                      QStringLiteral("열면"), QStringLiteral("우리"),   QStringLiteral("함께"),
                                      QStringLiteral("노래"), QStringLiteral("하리"),   QStringLiteral("어둠"),
                                      QStringLiteral("지나"), QStringLiteral("길이"),   QStringLiteral("보여"),
                                      QStringLiteral("주의"), QStringLiteral("사랑이"), QStringLiteral("따라가리")};
    QString text;
    text.reserve(characters + 8);
    for (int word = 0; text.size() < characters; ++word) {
        if (word > 0)
            text += wordsPerLine > 0 && word % wordsPerLine == 0 ? u'\n' : u' ';
        text += words.at(word % words.size());
    }
    return text;
}

} // namespace vesperon::test

#pragma once

#include <QString>

namespace vesperon::test {

// The folder of real song files written by other programs, or an empty string
// when it is not beside the project (tests then skip, saying so).
QString corpusDir();
// A file of the corpus; empty when the corpus is absent.
QString corpusFile(const QString& relativePath);

} // namespace vesperon::test

// Skips the current test when the shared corpus is missing.
#define VESPERON_REQUIRE_CORPUS()                                                       \
    do {                                                                                \
        if (::vesperon::test::corpusDir().isEmpty())                                    \
            QSKIP("the song corpus (../shared/corpus) is not beside the project");     \
    } while (false)

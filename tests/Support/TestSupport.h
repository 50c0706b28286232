#pragma once

#include <QByteArray>
#include <QString>

namespace vesperon::test {

// The folder of real song files written by other programs: VESPERON_CORPUS_DIR
// from the environment when set (a checkout kept elsewhere), else the folder
// beside the project; an empty string when it is not there.
QString corpusDir();
// A file of the corpus; empty when the corpus is absent.
QString corpusFile(const QString& relativePath);

// Whether the tests run in continuous integration, judged from the value of
// the CI variable as CI services set it ("true", "1", "yes"; anything but an
// empty, "false", "0" or "no" value counts).
bool runsInCI(const QByteArray& ciVariable);
bool runsInCI();

// What a test that needs the corpus says when it is missing.
QByteArray corpusMissingMessage();

// Whether `text` has the form of an identifier the program makes afresh: an
// upper-case UUID without braces.
bool isFreshUuid(const QString& text);

} // namespace vesperon::test

// Stops the current test when the shared corpus is missing: a failure in
// continuous integration, where the corpus must be present and a silent skip
// would hide that the real-file tests never ran; a skip elsewhere, saying so.
#define VESPERON_REQUIRE_CORPUS()                                                                                      \
    do {                                                                                                               \
        if (::vesperon::test::corpusDir().isEmpty()) {                                                                 \
            if (::vesperon::test::runsInCI())                                                                          \
                QFAIL(::vesperon::test::corpusMissingMessage().constData());                                           \
            else                                                                                                       \
                QSKIP(::vesperon::test::corpusMissingMessage().constData());                                           \
        }                                                                                                              \
    } while (false)

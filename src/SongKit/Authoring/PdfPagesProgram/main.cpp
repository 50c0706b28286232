// vesperon-pdf-pages: draws the pages of one PDF into picture files for the
// deck import. The import starts it for every PDF it takes in, so that a
// page built to stall or to take the memory costs this process only, which
// the import ends at its deadline, at its memory limit or when cancelled.
//
//   vesperon-pdf-pages PDF IMAGE-FOLDER PAGE-WIDTH
//
// Reports each step on standard output, one line each (PdfPages::Report);
// exits 0 after "done", 1 after a failure it could name, 2 when called wrongly.

#include <SongKit/Authoring/DeckImporter.h>
#include <SongKit/Authoring/PdfPages.h>

#include <Platform/Core/Error.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace vesperon;

namespace {

// Far wider than any output: a width beyond it is a caller's mistake.
constexpr int kMaxPageWidth = 16384;

void say(const PdfPages::Report& report)
{
    const QByteArray line = PdfPages::encode(report) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Each report at once: the import's deadline runs from the last one.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesperon-pdf-pages"));
    const QStringList arguments = QCoreApplication::arguments();
    bool widthOk = false;
    const int pageWidth = arguments.size() == 4 ? arguments[3].toInt(&widthOk) : 0;
    if (!widthOk || pageWidth <= 0 || pageWidth > kMaxPageWidth) {
        std::fputs("usage: vesperon-pdf-pages PDF IMAGE-FOLDER PAGE-WIDTH\nVesperon starts this program itself.\n",
                   stderr);
        return 2;
    }
    using Kind = PdfPages::Report::Kind;
    try {
        PdfPages::draw(arguments[1], arguments[2], pageWidth, say);
        return 0;
    } catch (const DeckImporter::Failure& failure) {
        if (failure.failureCase() == DeckImporter::Failure::Case::noPages)
            say({Kind::noPages, 0, {}});
        else
            say({Kind::conversionFailed, 0, failure.payload()});
    } catch (const FileSystemError& error) {
        say({Kind::writeFailed, 0, error.reason()});
    } catch (const Error& error) {
        say({Kind::conversionFailed, 0, error.description()});
    }
    return 1;
}

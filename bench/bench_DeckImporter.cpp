// A PDF deck as a sermon arrives: 20 pages of 16:9 slides with a heading, a
// few lines of text and a picture, drawn by Qt Pdf at 1920 wide and written
// as PNG files one page at a time. Reports the time per page (aim: 0.2 s) and
// the peak resident memory of the run.
#include <SongKit/Authoring/DeckImporter.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

constexpr int kPages = 20;

// Returns false when the painter cannot start on the file or cannot finish it.
bool writeDeck(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(960, 540), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one drawing unit is one point, so the coordinates below run over 960 by
    // 540. Rendering at 1920 wide doubles them.
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QImage photo(640, 360, QImage::Format_RGB32);
    // The colour changes from pixel to pixel, so the picture is no flat area: x 300, y 100 gives
    // red 44, green 100, blue 48.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    for (int page = 0; page < kPages; ++page) {
        // begin() has already opened the first page; a newPage() there would put a blank one in
        // front.
        if (page > 0)
            writer.newPage();
        // Steps of 37 degrees give each of the 20 pages its own hue; page index 10 wraps from 370
        // to 10.
        painter.fillRect(QRectF(0, 0, 960, 540), QColor::fromHsv((page * 37) % 360, 90, 60));
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Noto Sans CJK KR"), 40, QFont::Bold));
        painter.drawText(QRectF(60, 40, 840, 80), QStringLiteral("주일 설교 %1").arg(page + 1));
        painter.setFont(QFont(QStringLiteral("Noto Sans CJK KR"), 22));
        painter.drawText(QRectF(60, 140, 420, 340), Qt::TextWordWrap,
                         QStringLiteral("태초에 하나님이 천지를 창조하시니라. 땅이 혼돈하고 공허하며 흑암이 깊음 위에 "
                                        "있고 하나님의 영은 수면 위에 운행하시니라."));
        painter.drawImage(QRectF(520, 140, 380, 214), photo);
    }
    // Ended explicitly, so that the result can be returned and the PDF is complete before it is
    // imported.
    return painter.end();
}

// Reads the kernel's high-water mark in kB: a line "VmHWM: 51200 kB" yields 51200. Without the
// file or the line the answer is 0.
qint64 residentPeakKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Lets VmHWM measure this run alone.
void resetResidentPeak()
{
    // On Linux, writing 5 here sets the mark back to the present resident size. If the file cannot
    // be opened, the mark still covers everything since the program started.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void renderPDFDeck(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString deck = dir.filePath(QStringLiteral("설교.pdf"));
    if (!writeDeck(deck)) {
        state.SkipWithError("the deck could not be written");
        return;
    }
    const QString images = dir.filePath(QStringLiteral("pages"));
    // Read before the reset, so this is the highest use up to now, the writing of the deck
    // included.
    const qint64 before = residentPeakKB();
    resetResidentPeak();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        // Each iteration imports the same deck into the same folder, so later ones meet the page
        // files of the first.
        const DeckImporter::Result result =
            DeckImporter::importDeck(QUrl::fromLocalFile(deck), images, 1920, DeckConverter(QStringLiteral("/none")));
        benchmark::DoNotOptimize(result.pageCount);
    }
    // The clock spans the whole loop: 3 iterations in 6 seconds are 6000 ms over 60 pages, or 100
    // ms a page.
    state.counters["perPage_ms"] = double(clock.nsecsElapsed()) / 1e6 / double(state.iterations() * kPages);
    state.counters["peakRSS_MB"] = double(residentPeakKB()) / 1024;
    state.counters["RSSBefore_MB"] = double(before) / 1024;
}

} // namespace

// Wall time also covers work done on other threads, which the main thread's processor time would
// miss.
BENCHMARK(renderPDFDeck)->Unit(benchmark::kMillisecond)->UseRealTime();

// Importing a typical ProPresenter 6 song: ten slides of two lines each,
// parsed from bytes, every text's RTF decoded, and the song built.
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/ProPresenter/Pro6Importer.h>
#include <SongKit/Model/Song.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

// Gives one slide's text box as base64 RTF. The index goes into the English line, so each of the
// ten slides carries a different text to decode.
QByteArray slideRTF(int index)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\\uc1{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}"
                           "{\\colortbl;\\red255\\green255\\blue255;}\\pard\\qc\\partightenfactor0\\f0\\fs120\\cf1 "
                           "Amazing grace, how sweet the sound, line " +
                           QByteArray::number(index) +
                           "\\\n\\u51452?\\u45784?\\u51032? \\u51008?\\u54812? that saved a wretch}";
    // The base64 alphabet has no angle bracket or ampersand, so the result can stand inside the
    // XML element without escaping.
    return rtf.toBase64();
}

// Builds the whole document in memory, so the benchmarks that use it need no file. All ten slides
// land in a single group, each with one text element.
QByteArray typicalSong()
{
    QByteArray slides;
    for (int i = 0; i < 10; ++i) {
        // Adding 1000 here and 2000 below keeps the number at four digits, so it fills the second
        // block of a UUID exactly and the ids stay distinct within the document. A bare index
        // would give a block of one digit.
        slides +=
            "\n        <RVDisplaySlide backgroundColor=\"0 0 0 1\" highlightColor=\"0 0 0 0\" "
            "drawingBackgroundColor=\"false\" enabled=\"true\" hotKey=\"\" label=\"\" notes=\"\" UUID=\"5E0C1A2B-" +
            QByteArray::number(1000 + i) +
            "-4C3D-9E8F-0123456789AB\" chordChartPath=\"\" socialItemCount=\"1\">\n"
            "          <array rvXMLIvarName=\"cues\" />\n"
            "          <array rvXMLIvarName=\"displayElements\">\n"
            "            <RVTextElement displayName=\"Default\" UUID=\"7A1B2C3D-" +
            QByteArray::number(2000 + i) +
            "-4E5F-8A9B-0C1D2E3F4A5B\" typeID=\"0\" displayDelay=\"0\" locked=\"false\" persistent=\"0\" "
            "fromTemplate=\"false\" opacity=\"1\" source=\"\" bezelRadius=\"0\" rotation=\"0\" "
            "drawingFill=\"false\" drawingShadow=\"true\" drawingStroke=\"false\" fillColor=\"0 0 0 0\" "
            "adjustsHeightToFit=\"false\" verticalAlignment=\"1\" revealType=\"0\">\n"
            "              <RVRect3D rvXMLIvarName=\"position\">{40 40 0 1840 1000}</RVRect3D>\n"
            "              <shadow rvXMLIvarName=\"shadow\">5.000000|0 0 0 1|{2.0, -2.0}</shadow>\n"
            "              <dictionary rvXMLIvarName=\"stroke\">\n"
            "                <NSColor rvXMLDictionaryKey=\"RVShapeElementStrokeColorKey\">0 0 0 1</NSColor>\n"
            "                <NSNumber rvXMLDictionaryKey=\"RVShapeElementStrokeWidthKey\" "
            "hint=\"double\">0</NSNumber>\n"
            "              </dictionary>\n"
            "              <NSString rvXMLIvarName=\"RTFData\">" +
            slideRTF(i) +
            "</NSString>\n"
            "            </RVTextElement>\n"
            "          </array>\n"
            "        </RVDisplaySlide>";
    }
    // The slides are spliced into the "slides" array of the group "Verse 1". The media, cue and
    // arrangement arrays stay empty, so the import cost measured comes from the slides and their
    // text.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<RVPresentationDocument height=\"1080\" width=\"1920\" docType=\"0\" versionNumber=\"600\" usedCount=\"0\" "
           "backgroundColor=\"0 0 0 1\" drawingBackgroundColor=\"false\" CCLIDisplay=\"false\" "
           "lastDateUsed=\"2024-01-01T00:00:00+00:00\" selectedArrangementID=\"\" category=\"Hymn\" "
           "resourcesDirectory=\"\" notes=\"\" CCLIAuthor=\"John Newton\" CCLIArtistCredits=\"\" "
           "CCLISongTitle=\"Amazing Grace\" CCLIPublisher=\"\" CCLICopyrightYear=\"1779\" CCLISongNumber=\"22025\" "
           "chordChartPath=\"\" os=\"1\" buildNumber=\"6016\">\n"
           "  <RVTimeline timeOffset=\"0\" duration=\"0\" selectedMediaTrackIndex=\"0\" loop=\"false\" "
           "rvXMLIvarName=\"timeline\">\n    <array rvXMLIvarName=\"timeCues\" />\n"
           "    <array rvXMLIvarName=\"mediaTracks\" />\n  </RVTimeline>\n"
           "  <array rvXMLIvarName=\"groups\">\n"
           "    <RVSlideGrouping name=\"Verse 1\" color=\"0 0 1 1\" uuid=\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\">\n"
           "      <array rvXMLIvarName=\"slides\">" +
           slides +
           "\n      </array>\n    </RVSlideGrouping>\n  </array>\n"
           "  <array rvXMLIvarName=\"arrangements\" />\n</RVPresentationDocument>\n";
}

// Times the full path from bytes to song. The document is built anew in each pass, so parsing is
// part of the figure.
void BM_ImportTypicalPro6Song(benchmark::State& state)
{
    // Made once before the loop, which keeps the string building and base64 encoding out of the
    // measured time.
    const QByteArray bytes = typicalSong();
    for (auto _ : state) {
        const Pro6Document document(bytes, std::nullopt);
        SongPtr song = Pro6Importer::song(document);
        benchmark::DoNotOptimize(song);
    }
    state.SetLabel("10 slides");
}
BENCHMARK(BM_ImportTypicalPro6Song)->Unit(benchmark::kMicrosecond);

// Times the parse alone on the same bytes as BM_ImportTypicalPro6Song. Subtracting this result
// from that one leaves roughly the share of Pro6Importer::song.
void BM_ParsePro6Document(benchmark::State& state)
{
    const QByteArray bytes = typicalSong();
    for (auto _ : state) {
        const Pro6Document document(bytes, std::nullopt);
        benchmark::DoNotOptimize(document.root());
    }
}
BENCHMARK(BM_ParsePro6Document)->Unit(benchmark::kMicrosecond);

// The real file of the corpus: 28 slides.
void BM_ImportCorpusAmazingGrace(benchmark::State& state)
{
    // The directory macro has to expand to a string literal, because it is joined to the rest of
    // the path at compile time.
    QFile file(QStringLiteral(VESPERON_CORPUS_DIR "/pro6/Amazing Grace.pro6"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the song corpus is not beside the project");
        return;
    }
    // The file is read whole before timing starts, so disk speed doesn't enter the result.
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        const Pro6Document document(bytes, std::nullopt);
        SongPtr song = Pro6Importer::song(document);
        benchmark::DoNotOptimize(song);
    }
}
BENCHMARK(BM_ImportCorpusAmazingGrace)->Unit(benchmark::kMicrosecond);

} // namespace

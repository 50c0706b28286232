// Decoding and encoding the base64 RTF of one typical slide (about 1 KB):
// four lines of lyrics, Korean and English, in two styles. And reading the RTF
// of every text box of one corpus song in turn, as an import does: the boxes
// of one song begin with the same header.
#include <SongKit/Text/RTFCodec.h>
#include <SongKit/Text/RTFReader.h>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRegularExpression>

using namespace vesperon;

namespace {

AttributedString typicalSlide()
{
    TextStyle lyric{QStringLiteral("Noto Sans CJK KR"), 72, {1, 1, 1, 1}, 1, 1.1, 0, 0};
    TextStyle translation{QStringLiteral("HelveticaNeue-Bold"), 48, {1, 0.9, 0.6, 1}, 1, 1.1, 2, 0.5};
    TextAttributes outlined = lyric.attributes();
    outlined.strokeWidth = -3;
    outlined.strokeColor = RVColor{0, 0, 0, 1};
    outlined.shadow = TextShadow{2.5, RVColor{0, 0, 0, 0.6}, QSizeF(2, -2)};
    AttributedString text;
    text.append(QStringLiteral("주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때\n"), outlined);
    text.append(QStringLiteral("O Lord my God, when I in awesome wonder\n"
                               "Consider all the worlds Thy hands have made;\n"
                               "I see the stars, I hear the rolling thunder,\n"
                               "Thy power throughout the universe displayed."),
                translation.attributes());
    return text;
}

void decodeSlide(benchmark::State& state)
{
    const QString base64 = RTFCodec::encode(typicalSlide());
    for (auto _ : state) {
        AttributedString text = RTFCodec::decode(base64);
        benchmark::DoNotOptimize(text);
    }
    state.counters["rtfBytes"] = double(RTFCodec::write(typicalSlide()).size());
}

void encodeSlide(benchmark::State& state)
{
    const AttributedString text = typicalSlide();
    for (auto _ : state) {
        QString base64 = RTFCodec::encode(text);
        benchmark::DoNotOptimize(base64);
    }
}

void decodeToStyledRuns(benchmark::State& state)
{
    const QString base64 = RTFCodec::encode(typicalSlide());
    for (auto _ : state) {
        QList<StyledRun> runs = RTFCodec::styledRuns(RTFCodec::decode(base64));
        benchmark::DoNotOptimize(runs);
    }
}

// The RTF of the corpus's ProPresenter 6 song (28 text boxes), decoded.
QList<QByteArray> pro6SongTexts()
{
    QFile file(QStringLiteral(VESPERON_CORPUS_DIR "/pro6/Amazing Grace.pro6"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString xml = QString::fromUtf8(file.readAll());
    QList<QByteArray> texts;
    static const QRegularExpression rtfData(QStringLiteral("rvXMLIvarName=\"RTFData\">([^<]*)<"));
    for (const QRegularExpressionMatch& match : rtfData.globalMatch(xml))
        texts.append(QByteArray::fromBase64(match.captured(1).toLatin1()));
    return texts;
}

void readPro6SongTexts(benchmark::State& state)
{
    const QList<QByteArray> texts = pro6SongTexts();
    if (texts.isEmpty()) {
        state.SkipWithError("the corpus song is not beside the project");
        return;
    }
    for (auto _ : state) {
        for (const QByteArray& rtf : texts) {
            std::optional<AttributedString> text = RTFReader::read(rtf);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
    state.SetLabel("items: text boxes");
}

} // namespace

BENCHMARK(decodeSlide);
BENCHMARK(readPro6SongTexts);
BENCHMARK(encodeSlide);
BENCHMARK(decodeToStyledRuns);

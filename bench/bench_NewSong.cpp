// A new song end to end, as the new-song sheet makes it: eight stanzas of
// pasted lyrics split into slides, built as a ProPresenter 6 document,
// imported, restyled with the active template and saved as a native file.
#include <SongKit/Model/Song.h>
#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Model/TextTemplate.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

QString eightStanzas()
{
    const QStringList headers{QStringLiteral("1절"),  QStringLiteral("후렴"),    QStringLiteral("2절"),
                              QStringLiteral("후렴"), QStringLiteral("Verse 3"), QStringLiteral("(브릿지)"),
                              QStringLiteral("4절"),  QStringLiteral("엔딩")};
    const QStringList lines{QStringLiteral("주 하나님 지으신 모든 세계"), QStringLiteral("내 마음 속에 그리어 볼 때"),
                            QStringLiteral("하늘의 별 울려 퍼지는 뇌성"), QStringLiteral("주님의 권능 우주에 찼네"),
                            QStringLiteral("주님의 높고 위대하심을"),     QStringLiteral("내 영혼이 찬양하네")};
    QString text;
    for (int stanza = 0; stanza < headers.size(); ++stanza) {
        text += headers.at(stanza) + QLatin1Char('\n');
        // Stanzas of 4 to 6 lines: the longer ones are split in two slides.
        for (int line = 0; line < 4 + stanza % 3; ++line)
            text += lines.at((stanza + line) % lines.size()) + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text;
}

void newSongFromLyrics(benchmark::State& state)
{
    const QString lyrics = eightStanzas();
    TextTemplate active = TextTemplate::empty(QStringLiteral("주일 예배"));
    active.box = TextTemplate::Box::defaultBox();
    active.textColor = RVColor{1, 0.9, 0.6, 1};
    active.shadow = TextTemplate::ShadowStyle{true, 8, RVColor{0, 0, 0, 0.8}, 2, -2};
    const Pro6DocumentBuilder::Style style{QStringLiteral("Noto Sans CJK KR"), 72, RVColor{1, 1, 1, 1},
                                           TextTemplate::Alignment::center, true};
    const Pro6DocumentBuilder::Layout layout{0.05, 0.08, VerticalAlignment::middle};
    QTemporaryDir dir;
    const QUrl target = QUrl::fromLocalFile(dir.filePath(QStringLiteral("새 곡.vesperon")));

    for (auto _ : state) {
        const SongPtr song = SongBuilder::makeSong(QStringLiteral("새 곡"), std::nullopt, lyrics,
                                                   LyricSplitter(4, true), QSizeF(1920, 1080), style, layout);
        benchmark::DoNotOptimize(TemplateApplier::apply(active, *song));
        song->write(target);
    }
}

} // namespace

BENCHMARK(newSongFromLyrics)->Unit(benchmark::kMillisecond);

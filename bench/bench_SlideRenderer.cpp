// Drawing a typical lyric slide: four Korean lines restyled by a template with
// shadow and outline over a background picture, at 1080p and 2160p, with every
// cache cold or warm.
#include <RenderKit/Slides/GlyphPictureCache.h>
#include <RenderKit/Slides/SlideRenderer.h>

#include <SongKit/Text/FontCache.h>

#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextElement.h>

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

const QSizeF document(1920, 1080);

SlideTheme liveTheme()
{
    SlideTheme theme = SlideTheme::sanctuary();
    TextTemplate lyric = TextTemplate::empty(QStringLiteral("주일 예배"));
    lyric.fontName = QStringLiteral("Noto Sans CJK KR");
    lyric.fontSize = 84;
    lyric.textColor = RVColor{1, 1, 1, 1};
    lyric.alignment = TextTemplate::Alignment::center;
    lyric.shadow = TextTemplate::ShadowStyle{true, 12, RVColor{0, 0, 0, 0.85}, 4, 6};
    lyric.stroke = TextTemplate::StrokeStyle{true, 3, RVColor{0, 0, 0, 1}};
    lyric.box = TextTemplate::Box{0, 0, 1728, 908};
    theme.textTemplate = lyric;
    return theme;
}

TextElementPtr lyricElement()
{
    const TextStyle style{QStringLiteral("Noto Sans CJK KR"), 72, RVColor{1, 1, 1, 1}, TextAlignment::center, 1, 0, 0};
    return std::make_shared<TextElement>(
        QStringLiteral("T"), RVRect3D{160, 140, 0, 1600, 800}, VerticalAlignment::middle, 1, false, false, std::nullopt,
        std::nullopt,
        QList<StyledRun>{StyledRun{
            QStringLiteral("새벽 빛이 창을 열면\n우리 함께 노래하리\n어둠 지나 길이 보여\n주의 사랑 따라가리"),
            style}});
}

// Text pasted into one box by mistake, `range(0)` KiB of it: Korean words,
// a line break every `range(1)` words (0: one paragraph), drawn by the lyric
// theme, which shrinks it as far as it may and lets the rest overflow.
QString longLyric(qsizetype bytes, int wordsPerLine)
{
    static const QStringList words = {QStringLiteral("새벽"), QStringLiteral("빛이"), QStringLiteral("창을"),
                                      QStringLiteral("열면"), QStringLiteral("우리"), QStringLiteral("함께"),
                                      QStringLiteral("노래"), QStringLiteral("하리"), QStringLiteral("어둠"),
                                      QStringLiteral("지나"), QStringLiteral("길이"), QStringLiteral("보여")};
    QString text;
    qsizetype utf8 = 0;
    for (int word = 0; utf8 < bytes; ++word) {
        if (word > 0) {
            text += wordsPerLine > 0 && word % wordsPerLine == 0 ? u'\n' : u' ';
            ++utf8;
        }
        text += words.at(word % words.size());
        utf8 += words.at(word % words.size()).toUtf8().size();
    }
    return text;
}

QSizeF outputSize(const benchmark::State& state)
{
    return QSizeF(double(state.range(0)), double(state.range(1)));
}

// A lyric slide as a service shows it: a background picture element under
// the lyric. `cold`: before every render the glyph pictures and fonts are
// forgotten and the picture gets a new modification time, so everything is
// made anew; warm: all of it comes from the caches.
void renderLyricSlide(benchmark::State& state, bool cold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("background.jpg"));
    {
        QImage picture(1920, 1080, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 1080);
        sky.setColorAt(0, QColor(30, 60, 140));
        sky.setColorAt(1, QColor(240, 150, 80));
        painter.fillRect(picture.rect(), sky);
        painter.end();
        picture.save(path, "JPEG", 90);
    }
    const Slide slide(
        QStringLiteral("S"), {}, {}, {}, true, RVColor::black, std::nullopt,
        {std::make_shared<Picture>(QStringLiteral("P"), RVRect3D{}, QUrl::fromLocalFile(path), MediaCue::Fit::fill, 1),
         lyricElement()});
    const SlideTheme theme = liveTheme();
    const QSizeF output = outputSize(state);
    QDateTime stamp = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            GlyphPictureCache::clear();
            FontCache::clear();
            stamp = stamp.addSecs(1);
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(stamp, QFileDevice::FileModificationTime);
            state.ResumeTiming();
        }
        std::optional<QImage> image = SlideRenderer::render(slide, document, output, theme);
        benchmark::DoNotOptimize(image->constBits());
    }
}

void BM_LyricSlideWarm(benchmark::State& state)
{
    renderLyricSlide(state, false);
}
BENCHMARK(BM_LyricSlideWarm)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LyricSlideCold(benchmark::State& state)
{
    renderLyricSlide(state, true);
}
BENCHMARK(BM_LyricSlideCold)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

// The lyric alone over the slide's colour, caches warm.
void BM_LyricTextOnly(benchmark::State& state)
{
    const Slide slide(QStringLiteral("S"), {}, {}, {}, true, RVColor{0.08, 0.12, 0.3, 1}, std::nullopt,
                      {lyricElement()});
    const SlideTheme theme = liveTheme();
    const QSizeF output = outputSize(state);
    for (auto _ : state) {
        std::optional<QImage> image = SlideRenderer::render(slide, document, output, theme);
        benchmark::DoNotOptimize(image->constBits());
    }
}
BENCHMARK(BM_LyricTextOnly)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();

// A very long text box alone: what the output host draws when such a box
// goes on air. The cost should grow with the text, not faster.
void BM_LongTextBox(benchmark::State& state)
{
    const TextStyle style{QStringLiteral("Noto Sans CJK KR"), 72, RVColor{1, 1, 1, 1}, TextAlignment::center, 1, 0, 0};
    const Slide slide(QStringLiteral("S"), {}, {}, {}, true, RVColor{0.08, 0.12, 0.3, 1}, std::nullopt,
                      {std::make_shared<TextElement>(
                          QStringLiteral("T"), RVRect3D{160, 140, 0, 1600, 800}, VerticalAlignment::middle, 1, false,
                          false, std::nullopt, std::nullopt,
                          QList<StyledRun>{StyledRun{longLyric(state.range(0) * 1024, int(state.range(1))), style}})});
    const SlideTheme theme = liveTheme();
    for (auto _ : state) {
        std::optional<QImage> image = SlideRenderer::render(slide, document, QSizeF(1920, 1080), theme);
        benchmark::DoNotOptimize(image->constBits());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024);
}
BENCHMARK(BM_LongTextBox)
    ->ArgsProduct({{16, 64, 256, 1024, 7168}, {0, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

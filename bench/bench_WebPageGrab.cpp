// What a web page would cost as a picture in the output's own scene: one
// full-size read-back of the page per frame. The web page host shows the page
// in a window of its own instead; it reads the page back only for its small
// still picture, at most once a second.
//   QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" QT_QPA_PLATFORM=offscreen ./build/bench/bench_WebPageGrab

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWebEngineView>

namespace {

QWebEngineView* loadedView(QSize size)
{
    static QWebEngineView* view = nullptr;
    if (!view) {
        view = new QWebEngineView;
        view->setAttribute(Qt::WA_DontShowOnScreen);
        QEventLoop loop;
        QObject::connect(view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
        view->setHtml(
            QStringLiteral("<html><body style=\"margin:0;background:linear-gradient(#036,#fc0)\">"
                           "<h1 style=\"font-size:120px;color:white\">예배 시작까지 05:00</h1></body></html>"));
        view->show();
        loop.exec();
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    view->resize(size);
    return view;
}

void fullFrameReadBack(benchmark::State& state)
{
    QWebEngineView* view = loadedView(QSize(1920, 1080));
    for (auto _ : state) {
        QImage frame = view->grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(fullFrameReadBack)->Unit(benchmark::kMillisecond);

void stillPicture(benchmark::State& state)
{
    QWebEngineView* view = loadedView(QSize(1920, 1080));
    for (auto _ : state) {
        QImage still = view->grab().toImage().scaledToWidth(640, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(still.constBits());
    }
}
BENCHMARK(stillPicture)->Unit(benchmark::kMillisecond);

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::widgets, [](const QString&) {
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
});

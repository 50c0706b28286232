#include "RenderFixtures.h"

#include <RenderKit/Outputs/ProgramRenderer.h>
#include <RenderKit/Slides/SlideRenderer.h>

#include <SongKit/Model/Picture.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesperon;
using namespace vesperon::test;

namespace {

SlidePtr boxSlide(const QString& uuid, const RVColor& color)
{
    auto box = std::make_shared<Shape>(uuid + QStringLiteral("-box"), RVRect3D{480, 270, 0, 960, 540}, color, 1.0);
    return slideWith({SlideElement(box)}, RVColor::clear, std::nullopt, uuid);
}

SlidePictureKey keyFor(SlidePtr slide, QSize pixels = QSize(480, 270), double ratio = 1)
{
    SlidePictureKey key;
    key.slide = std::move(slide);
    key.documentSize = QSizeF(1920, 1080);
    key.pixelSize = pixels;
    key.devicePixelRatio = ratio;
    key.theme = SlideTheme::sanctuary();
    return key;
}

// What one receiver was handed, in order.
struct Received {
    QObject receiver;
    std::vector<QImage> pictures;
};

ProgramRenderer::Delivery recordInto(Received& received)
{
    return [&received](const QImage& picture) { received.pictures.push_back(picture); };
}

const RVColor red{1, 0, 0, 1};
const RVColor green{0, 1, 0, 1};
const RVColor blue{0, 0, 1, 1};

} // namespace

class tst_ProgramRenderer : public QObject {
    Q_OBJECT

private slots:
    void keysEqual_data();
    void keysEqual();
    void viewsOfOneKeyShareOnePictureDrawnOffTheMainThread();
    void heldPictureArrivesAtOnceWithoutDrawing();
    void newerRequestSupersedesAndUnwantedKeysAreNotDrawn();
    void destroyedReceiverIsNeverCalled();
    void slideThatCannotBeDrawnGivesNullPicture();
    void smallerPictureOfATextlessSlideIsScaledFromTheAudiencePicture();
    void smallerPictureOfATextSlideIsDrawnItself();
    void prewarmedPictureServesOnlyAnEqualKey_data();
    void prewarmedPictureServesOnlyAnEqualKey();
    void prewarmWaitsForViewsAndIsReplaced();
    void aDrawingThatDoesNotEndShowsHowLongItHasTaken();
};

void tst_ProgramRenderer::keysEqual_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("equal");
    // 0: the same key; 1: an equal copy of the slide; 2: the same uuid, other content;
    // 3: another pixel size; 4: another pixel ratio; 5: another theme; 6: another document size.
    QTest::newRow("same key") << 0 << true;
    QTest::newRow("copy of the slide") << 1 << true;
    QTest::newRow("edited slide, same uuid") << 2 << false;
    QTest::newRow("other pixel size") << 3 << false;
    QTest::newRow("other pixel ratio") << 4 << false;
    QTest::newRow("other theme") << 5 << false;
    QTest::newRow("other document size") << 6 << false;
    // 7: other fitting rules: nothing of a slide without text changes.
    QTest::newRow("fitting rules, no text") << 7 << true;
    // 8: the same on a slide with text, which fitting does change.
    QTest::newRow("fitting rules, with text") << 8 << false;
}

void tst_ProgramRenderer::keysEqual()
{
    QFETCH(int, change);
    QFETCH(bool, equal);
    const SlidePictureKey key = keyFor(boxSlide(QStringLiteral("A"), red));
    SlidePictureKey other = key;
    switch (change) {
    case 1:
        other.slide = std::make_shared<Slide>(*key.slide);
        break;
    case 2:
        other.slide = boxSlide(QStringLiteral("A"), green);
        break;
    case 3:
        other.pixelSize = QSize(960, 540);
        break;
    case 4:
        other.devicePixelRatio = 2;
        break;
    case 5:
        other.theme.safeAreaInset = 0.1;
        break;
    case 6:
        other.documentSize = QSizeF(1280, 720);
        break;
    case 7:
        other.theme.autoFit = false;
        other.theme.minimumAutoFitScale = 0.8;
        break;
    case 8: {
        auto withText = std::make_shared<Slide>(*key.slide);
        withText->elements.append(SlideElement(textElement(QStringLiteral("주님"), RVRect3D{0, 0, 0, 1920, 300})));
        SlidePictureKey textKey = key;
        textKey.slide = withText;
        other = textKey;
        other.theme.autoFit = false;
        QCOMPARE(textKey == other, false);
        QCOMPARE(other == textKey, false);
        return;
    }
    default:
        break;
    }
    QCOMPARE(key == other, equal);
    QCOMPARE(other == key, equal);
}

void tst_ProgramRenderer::viewsOfOneKeyShareOnePictureDrawnOffTheMainThread()
{
    ProgramRenderer renderer;
    const SlidePtr slide = boxSlide(QStringLiteral("A"), red);
    std::array<Received, 3> views;
    const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
    // Each view holds a slide object of its own, as each output's state may.
    for (Received& view : views)
        renderer.request(keyFor(std::make_shared<Slide>(*slide), QSize(480, 270), 2), &view.receiver, recordInto(view));
    QTRY_VERIFY(std::all_of(views.begin(), views.end(), [](const Received& v) { return v.pictures.size() == 1; }));

    const SlideRenderer::RenderCounts after = SlideRenderer::renderCounts();
    QCOMPARE(after.total - before.total, quint64(1));
    QCOMPARE(after.onMainThread - before.onMainThread, quint64(0));
    const QImage picture = views[0].pictures.front();
    QCOMPARE(picture.size(), QSize(480, 270));
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    QCOMPARE(picture.pixelColor(240, 135), QColor(Qt::red));
    QCOMPARE(qAlpha(picture.pixel(5, 5)), 0);
    // One picture, shared: no view holds pixels of its own.
    for (const Received& view : views)
        QCOMPARE(view.pictures.front().cacheKey(), picture.cacheKey());
}

void tst_ProgramRenderer::heldPictureArrivesAtOnceWithoutDrawing()
{
    ProgramRenderer renderer;
    const SlidePictureKey key = keyFor(boxSlide(QStringLiteral("A"), red));
    Received first;
    renderer.request(key, &first.receiver, recordInto(first));
    QTRY_COMPARE(first.pictures.size(), size_t(1));

    const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
    Received later;
    renderer.request(key, &later.receiver, recordInto(later));
    // Handed over before request() returned, and not drawn again.
    QCOMPARE(later.pictures.size(), size_t(1));
    QCOMPARE(later.pictures.front().cacheKey(), first.pictures.front().cacheKey());
    QCOMPARE(SlideRenderer::renderCounts().total, before.total);
    QVERIFY(!renderer.isBusy());
}

void tst_ProgramRenderer::newerRequestSupersedesAndUnwantedKeysAreNotDrawn()
{
    ProgramRenderer renderer;
    Received view;
    const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
    // Three slides in quick succession: the first is drawn at once, the second
    // is superseded while it waits, the third is what the view shows.
    renderer.request(keyFor(boxSlide(QStringLiteral("A"), red)), &view.receiver, recordInto(view));
    renderer.request(keyFor(boxSlide(QStringLiteral("B"), green)), &view.receiver, recordInto(view));
    renderer.request(keyFor(boxSlide(QStringLiteral("C"), blue)), &view.receiver, recordInto(view));
    QTRY_VERIFY(!renderer.isBusy());
    QTest::qWait(20);

    QCOMPARE(view.pictures.size(), size_t(1));
    QCOMPARE(view.pictures.front().pixelColor(240, 135), QColor(Qt::blue));
    QCOMPARE(SlideRenderer::renderCounts().total - before.total, quint64(2));

    // Cancelled: the picture being drawn never arrives.
    renderer.request(keyFor(boxSlide(QStringLiteral("D"), red)), &view.receiver, recordInto(view));
    renderer.cancel(&view.receiver);
    QTRY_VERIFY(!renderer.isBusy());
    QTest::qWait(20);
    QCOMPARE(view.pictures.size(), size_t(1));
}

void tst_ProgramRenderer::destroyedReceiverIsNeverCalled()
{
    ProgramRenderer renderer;
    bool called = false;
    {
        QObject gone;
        renderer.request(keyFor(boxSlide(QStringLiteral("A"), red)), &gone,
                         [&called](const QImage&) { called = true; });
    }
    Received view;
    renderer.request(keyFor(boxSlide(QStringLiteral("B"), green)), &view.receiver, recordInto(view));
    QTRY_COMPARE(view.pictures.size(), size_t(1));
    QVERIFY(!called);
}

void tst_ProgramRenderer::slideThatCannotBeDrawnGivesNullPicture()
{
    ProgramRenderer renderer;
    Received view;
    renderer.request(keyFor(boxSlide(QStringLiteral("A"), red), QSize(0, 0)), &view.receiver, recordInto(view));
    QTRY_COMPARE(view.pictures.size(), size_t(1));
    QVERIFY(view.pictures.front().isNull());
}

// A picture drawn ahead is handed over at once, with no drawing then, to a
// request of an equal key only; any other is drawn when asked for.
void tst_ProgramRenderer::prewarmedPictureServesOnlyAnEqualKey_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("served");
    // 0: the same key; 1: an equal copy of the slide; 2: the slide edited;
    // 3: another theme; 4: another pixel size.
    QTest::newRow("same key") << 0 << true;
    QTest::newRow("copy of the slide") << 1 << true;
    QTest::newRow("slide edited meanwhile") << 2 << false;
    QTest::newRow("theme changed meanwhile") << 3 << false;
    QTest::newRow("view resized meanwhile") << 4 << false;
}

void tst_ProgramRenderer::prewarmedPictureServesOnlyAnEqualKey()
{
    QFETCH(int, change);
    QFETCH(bool, served);
    ProgramRenderer renderer;
    Received view;
    const SlidePictureKey ahead = keyFor(boxSlide(QStringLiteral("N"), red));
    const SlideRenderer::RenderCounts start = SlideRenderer::renderCounts();
    renderer.prewarm(ahead, &view.receiver);
    QVERIFY(renderer.isBusy());
    QTRY_VERIFY(renderer.held(ahead).has_value());
    QTRY_VERIFY(!renderer.isBusy());
    QCOMPARE(SlideRenderer::renderCounts().total - start.total, quint64(1));
    QCOMPARE(SlideRenderer::renderCounts().onMainThread, start.onMainThread);
    const QImage drawnAhead = *renderer.held(ahead);

    SlidePictureKey asked = ahead;
    switch (change) {
    case 1:
        asked.slide = std::make_shared<Slide>(*ahead.slide);
        break;
    case 2:
        asked.slide = boxSlide(QStringLiteral("N"), green);
        break;
    case 3:
        asked.theme.safeAreaInset = 0.1;
        break;
    case 4:
        asked.pixelSize = QSize(640, 360);
        break;
    default:
        break;
    }
    const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
    renderer.request(asked, &view.receiver, recordInto(view));
    if (served) {
        QCOMPARE(view.pictures.size(), size_t(1));
        QCOMPARE(view.pictures.front().cacheKey(), drawnAhead.cacheKey());
        QCOMPARE(SlideRenderer::renderCounts().total, before.total);
        return;
    }
    QCOMPARE(view.pictures.size(), size_t(0));
    QTRY_COMPARE(view.pictures.size(), size_t(1));
    QCOMPARE(SlideRenderer::renderCounts().total - before.total, quint64(1));
    QVERIFY(view.pictures.front().cacheKey() != drawnAhead.cacheKey());
    QCOMPARE(view.pictures.front().size(), asked.pixelSize);
}

// Pictures views wait for are drawn first; a receiver's newer prewarm
// replaces its older one, which is never drawn.
void tst_ProgramRenderer::prewarmWaitsForViewsAndIsReplaced()
{
    ProgramRenderer renderer;
    Received view;
    Received next;
    const SlidePictureKey shown = keyFor(boxSlide(QStringLiteral("A"), red));
    const SlidePictureKey replaced = keyFor(boxSlide(QStringLiteral("B"), green));
    const SlidePictureKey ahead = keyFor(boxSlide(QStringLiteral("C"), blue));
    bool aheadHeldOnDelivery = true;
    const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
    renderer.prewarm(replaced, &next.receiver);
    renderer.request(shown, &view.receiver, [&](const QImage& picture) {
        aheadHeldOnDelivery = renderer.held(ahead).has_value();
        view.pictures.push_back(picture);
    });
    renderer.prewarm(ahead, &next.receiver);
    QTRY_COMPARE(view.pictures.size(), size_t(1));
    QTRY_VERIFY(!renderer.isBusy());

    QVERIFY(!aheadHeldOnDelivery);
    QVERIFY(renderer.held(ahead).has_value());
    QVERIFY(!renderer.held(replaced).has_value());
    QCOMPARE(SlideRenderer::renderCounts().total - before.total, quint64(2));
    // Named by a receiver that is gone: nothing is drawn.
    {
        QObject gone;
        renderer.prewarm(keyFor(boxSlide(QStringLiteral("D"), red)), &gone);
    }
    QVERIFY(!renderer.isBusy());
    QTest::qWait(2 * ProgramRenderer::prewarmDelayMs);
    QCOMPARE(SlideRenderer::renderCounts().total - before.total, quint64(2));
}

void tst_ProgramRenderer::aDrawingThatDoesNotEndShowsHowLongItHasTaken()
{
    using namespace std::chrono_literals;
    // A picture whose file never answers: a named pipe nobody writes to.
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("stalled.png")));
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    const auto answer = [&] {
        // A plain file takes the pipe's place for whatever reads it next, and
        // the reader waiting on the pipe gets a few bytes that are no picture.
        const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        QFile plain(dir.filePath(QStringLiteral("plain.png")));
        if (plain.open(QIODevice::WriteOnly)) {
            plain.write("none");
            plain.close();
            ::rename(QFile::encodeName(plain.fileName()).constData(), pipe.constData());
        }
        if (writer >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(writer, "none", 4);
            ::close(writer);
        }
    };
    ProgramRenderer renderer;
    QCOMPARE(renderer.drawingFor(), 0ms);
    QVERIFY(renderer.waitForDrawing(0ms));
    // The drawing thread must not wait on the file when the renderer goes.
    const auto release = qScopeGuard(answer);

    const SlidePtr slide = slideWith({SlideElement(
        std::make_shared<Picture>(QStringLiteral("P"), RVRect3D{0, 0, 0, 1920, 1080},
                                  QUrl::fromLocalFile(QFile::decodeName(pipe)), MediaCue::Fit::fill, 1))});
    Received view;
    renderer.request(keyFor(slide), &view.receiver, recordInto(view));
    QTRY_VERIFY(renderer.drawingFor() >= 300ms);
    QVERIFY(!renderer.waitForDrawing(10ms));
    QVERIFY(view.pictures.empty());

    answer();
    QVERIFY(renderer.waitForDrawing(60s));
    QCOMPARE(renderer.drawingFor(), 0ms);
    QTRY_COMPARE(view.pictures.size(), size_t(1));
    // Drawn without the picture that never came.
    QVERIFY(!view.pictures.front().isNull());
}

QTEST_MAIN(tst_ProgramRenderer)

#include "tst_ProgramRenderer.moc"

// A stage-sized picture of a slide without text is the audience's picture
// scaled down onto the slide's own background: the slide is drawn once, and
// the audience view that asks next gets the drawn picture without a drawing.
void tst_ProgramRenderer::smallerPictureOfATextlessSlideIsScaledFromTheAudiencePicture()
{
    ProgramRenderer renderer;
    Received audience;
    Received stage;
    renderer.setAudienceSize(&audience.receiver, ProgramRenderer::PictureSize{QSize(960, 540), 1});
    auto slide = std::make_shared<Slide>(*boxSlide(QStringLiteral("A"), red));
    slide->backgroundColor = blue;
    SlidePictureKey stageKey = keyFor(slide, QSize(320, 180));
    SlidePictureKey audienceKey = keyFor(slide, QSize(960, 540));
    // As the audience views ask: on a clear ground.
    audienceKey.theme.showsBackground = false;
    audienceKey.theme.fallbackBackgroundColor = RVColor::clear;

    const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
    renderer.request(stageKey, &stage.receiver, recordInto(stage));
    QTRY_COMPARE(stage.pictures.size(), size_t(1));
    QTRY_VERIFY(!renderer.isBusy());
    renderer.request(audienceKey, &audience.receiver, recordInto(audience));
    QCOMPARE(audience.pictures.size(), size_t(1));
    QCOMPARE(SlideRenderer::renderCounts().total - before.total, quint64(1));

    const QImage small = stage.pictures.front();
    QCOMPARE(small.size(), QSize(320, 180));
    QCOMPARE(small.pixelColor(160, 90), QColor(Qt::red));
    QCOMPARE(small.pixelColor(5, 5), QColor(Qt::blue));
    const QImage large = audience.pictures.front();
    QCOMPARE(large.size(), QSize(960, 540));
    QCOMPARE(large.pixelColor(480, 270), QColor(Qt::red));
    QCOMPARE(qAlpha(large.pixel(5, 5)), 0);
}

// Text is laid out for its own size; a picture of another shape than the
// audience's would not fit it either: both are drawn, not scaled.
void tst_ProgramRenderer::smallerPictureOfATextSlideIsDrawnItself()
{
    ProgramRenderer renderer;
    Received audience;
    renderer.setAudienceSize(&audience.receiver, ProgramRenderer::PictureSize{QSize(960, 540), 1});
    auto withText = std::make_shared<Slide>(*boxSlide(QStringLiteral("T"), red));
    withText->elements.append(SlideElement(textElement(QStringLiteral("주님"), RVRect3D{0, 0, 0, 1920, 300})));
    const SlidePtr square = boxSlide(QStringLiteral("S"), green);
    std::array<Received, 2> panels;

    const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
    renderer.request(keyFor(withText, QSize(320, 180)), &panels[0].receiver, recordInto(panels[0]));
    renderer.request(keyFor(square, QSize(300, 300)), &panels[1].receiver, recordInto(panels[1]));
    QTRY_VERIFY(panels[0].pictures.size() == 1 && panels[1].pictures.size() == 1);
    QTRY_VERIFY(!renderer.isBusy());
    // One drawing each, at the panel's own size: no audience-sized picture was made.
    QCOMPARE(SlideRenderer::renderCounts().total - before.total, quint64(2));
    QCOMPARE(panels[0].pictures.front().size(), QSize(320, 180));
    QCOMPARE(panels[1].pictures.front().size(), QSize(300, 300));
}

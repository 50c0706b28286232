// The slide thumbnail cache over a controllable fake source: widths, keys and
// invalidation, late results, eviction, stale pictures, failing slides, bounded
// memory, bad document sizes and the backdrop.
#include <ServiceKit/SlideGrid/SlideThumbnailCache.h>

#include <SongKit/Model/Slide.h>

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>

using namespace vesperon;

namespace {

// Renders a picture filled with a colour per slide uuid and theme generation;
// a uuid in `failing` yields nothing; while `hold` is set each render waits for
// a release, so a test can overtake it.
class FakeSource : public SlideThumbnailSource {
public:
    // Answers for one chosen slide; while that isn't ready it hands over no picture, and the cache
    // has to wait rather than render. Other slides get a default Backdrop, which holds nothing up.
    Backdrop backdrop(const Slide& slide) override
    {
        if (slide.uuid == backdropSlide)
            return Backdrop{backdropReady, backdropReady ? std::optional<QImage>(backdropImage) : std::nullopt};
        return {};
    }
    // One picture stays pending until warmImage() has been called, so the cache must decode before
    // it can render.
    QList<SlideRenderer::PendingImage> undecodedImages(const Slide& slide, const QSizeF&, const QSizeF&) override
    {
        if (slide.uuid == undecodedSlide && !decoded)
            return {SlideRenderer::PendingImage{QUrl::fromLocalFile("/pictures/a.png"), 640}};
        return {};
    }
    void warmImage(const QUrl&, int) override { decoded = true; }
    std::optional<QImage> render(const Slide& slide, const QSizeF& documentSize, const QSizeF& pixelSize,
                                 const SlideTheme& theme) override
    {
        ++renders;
        {
            QMutexLocker lock(&mutex);
            sizes.append(pixelSize);
            documents.append(documentSize);
        }
        // Each waiting render takes one permit from the gate. Tests clear hold first and then
        // release, so a render that gets here late passes straight on and leaves its permit
        // unused.
        if (hold)
            gate.acquire();
        if (failing.contains(slide.uuid))
            return std::nullopt;
        QImage image(int(pixelSize.width()), int(pixelSize.height()), QImage::Format_ARGB32_Premultiplied);
        // The generation shifts the blue value, 200 at 0 and 240 at 40, so it must stay at 55 or
        // below for a valid colour. The transparent fill lets a backdrop show through.
        image.fill(theme.showsBackground ? QColor(0, 0, 200 + generation) : QColor(Qt::transparent));
        return image;
    }

    std::atomic<int> renders = 0;
    std::atomic<bool> hold = false;
    std::atomic<bool> decoded = false;
    std::atomic<int> generation = 0;
    QSemaphore gate;
    QMutex mutex;
    QList<QSizeF> sizes;
    QList<QSizeF> documents;
    QSet<QString> failing;
    QString backdropSlide;
    bool backdropReady = true;
    QImage backdropImage;
    QString undecodedSlide;
};

SlidePtr slide(const QString& uuid)
{
    return std::make_shared<Slide>(uuid, QString(), QString(), QString(), true, RVColor::black, std::nullopt,
                                   QList<SlideElement>{});
}

const QSizeF hd(1920, 1080);

// Asks until the picture is there (the work runs on the shared pools).
std::optional<QImage> awaited(SlideThumbnailCache& cache, const Slide& s, const QString& key, const QSizeF& size = hd)
{
    std::optional<QImage> image;
    // The lambda assigns, it doesn't compare: each poll stores the result of thumbnail(), which
    // also starts the render when none is under way. qWaitFor runs the event loop between polls,
    // so results queued for this thread can land.
    if (!QTest::qWaitFor([&] { return bool(image = cache.thumbnail(s, key, size)); }, 5000))
        return std::nullopt;
    return image;
}

} // namespace

// The cache's first argument picks how it works: false renders inside thumbnail(), so the result
// can be used directly; true sends the work to pools, so the first call returns nothing and the
// test must wait.
class tst_SlideThumbnailCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fit twice the cell width rounded up to 320, 480 or 640: 161 doubles to 322 and
    // needs 480, while 400 would ask for 800 and is held at 640.
    void widths_data()
    {
        QTest::addColumn<double>("cell");
        QTest::addColumn<double>("width");
        QTest::newRow("160") << 160.0 << 320.0;
        QTest::newRow("161") << 161.0 << 480.0;
        QTest::newRow("240") << 240.0 << 480.0;
        QTest::newRow("241") << 241.0 << 640.0;
        QTest::newRow("400") << 400.0 << 640.0;
        QTest::newRow("0") << 0.0 << 320.0;
    }

    void widths()
    {
        QFETCH(double, cell);
        QFETCH(double, width);
        QCOMPARE(SlideThumbnailCache::widthForCell(cell), width);
    }

    void sizeFollowsWidthAndDocument()
    {
        auto source = std::make_shared<FakeSource>();
        SlideThumbnailCache cache(false, source);
        const SlidePtr s = slide("u");
        QCOMPARE(cache.thumbnail(*s, "u", hd)->size(), QSize(320, 180));
        QSignalSpy widths(&cache, &SlideThumbnailCache::thumbnailWidthChanged);
        cache.setCellWidth(200);
        QCOMPARE(cache.thumbnailWidth(), 480.0);
        QCOMPARE(cache.thumbnail(*s, "u", QSizeF(1024, 768))->size(), QSize(480, 360));
        cache.setCellWidth(230); // same width: nothing re-rendered
        QCOMPARE(widths.count(), 1);
        QCOMPARE(cache.thumbnail(*s, "u", QSizeF(1024, 768))->size(), QSize(480, 360));
        QCOMPARE(source->renders.load(), 2);
    }

    // No integer conversion of a size without a finite, positive height.
    void badDocumentSizesGiveNoThumbnail_data()
    {
        QTest::addColumn<QSizeF>("document");
        QTest::newRow("zero width") << QSizeF(0, 1080);
        QTest::newRow("zero height") << QSizeF(1920, 0);
        QTest::newRow("negative") << QSizeF(-1920, 1080);
        QTest::newRow("infinite") << QSizeF(qInf(), 1080);
        QTest::newRow("not a number") << QSizeF(1920, qQNaN());
        // Scaled to 320 wide, this document would be 3.2e14 high, far outside the range of int,
        // where the conversion has no defined result.
        QTest::newRow("absurdly tall") << QSizeF(1, 1e12);
    }

    void badDocumentSizesGiveNoThumbnail()
    {
        QFETCH(QSizeF, document);
        auto source = std::make_shared<FakeSource>();
        SlideThumbnailCache cache(true, source);
        QCOMPARE(cache.thumbnail(*slide("u"), "u", document), std::optional<QImage>());
        QVERIFY(!cache.isInFlight("u"));
        QCOMPARE(source->renders.load(), 0);
    }

    void themeChangesRerenderOnlyWhenNeeded()
    {
        auto source = std::make_shared<FakeSource>();
        SlideThumbnailCache cache(false, source);
        const SlidePtr s = slide("u");
        cache.thumbnail(*s, "u", hd);
        cache.setTheme(SlideTheme::sanctuary(), 0); // equal theme, same generation
        QVERIFY(cache.thumbnail(*s, "u", hd));
        QCOMPARE(source->renders.load(), 1);
        QSignalSpy changed(&cache, &SlideThumbnailCache::thumbnailChanged);
        // The generation counts on its own: the theme compares equal, yet the stored picture goes
        // and its key is bumped, which leads to the second render.
        cache.setTheme(SlideTheme::sanctuary(), 1); // equal theme, new generation
        QCOMPARE(changed.count(), 1);
        QVERIFY(cache.thumbnail(*s, "u", hd));
        QCOMPARE(source->renders.load(), 2);
    }

    void invalidateMatchesOneSlide()
    {
        auto source = std::make_shared<FakeSource>();
        SlideThumbnailCache cache(false, source);
        // Keys are lines joined by newlines, and the id has to be the whole last line: "abc\n1"
        // has it in the wrong place, "xabc" and "abcd" merely contain it. The keys are stored for
        // one and the same slide, so matching goes by key text.
        const QStringList keys{"abc", "1\nabc", "0\n2\nabc", "abcd", "1\nabcd", "abc\n1", "xabc", "1\nxabc"};
        for (const QString& key : keys)
            cache.thumbnail(*slide("abc"), key, hd);
        QSignalSpy changed(&cache, &SlideThumbnailCache::thumbnailChanged);
        cache.invalidate("abc");
        QStringList gone;
        for (const QString& key : keys) {
            if (cache.version(key) > 0)
                gone << key;
        }
        QCOMPARE(gone, (QStringList{"abc", "1\nabc", "0\n2\nabc"}));
        QCOMPARE(cache.imageCount(), 5);
        // The box of the id itself is bumped even when nothing was cached.
        cache.invalidate("never-seen");
        QCOMPARE(cache.version("never-seen"), quint64(1));
        QCOMPARE(changed.count(), 4);
    }

    void lateRenderIsDroppedAfterInvalidateOrReset()
    {
        auto source = std::make_shared<FakeSource>();
        SlideThumbnailCache cache(true, source);
        const SlidePtr s = slide("u");
        source->hold = true;
        QVERIFY(!cache.thumbnail(*s, "u", hd));
        QVERIFY(cache.isInFlight("u"));
        // Invalidating forgets the running render, so the next ask starts a second one while the
        // first still waits at the gate.
        cache.invalidate("u"); // while its render runs
        QVERIFY(!cache.isInFlight("u"));
        QVERIFY(!cache.thumbnail(*s, "u", hd)); // starts a new render
        source->hold = false;
        // One permit for each of the two renders: two begin, but a single picture is kept.
        source->gate.release(2);
        const std::optional<QImage> image = awaited(cache, *s, "u");
        QVERIFY(image);
        QCOMPARE(source->renders.load(), 2);
        QCOMPARE(cache.imageCount(), 1);

        // A render overtaken by a theme change lands nowhere.
        const SlidePtr t = slide("t");
        source->hold = true;
        QVERIFY(!cache.thumbnail(*t, "t", hd));
        cache.setTheme(SlideTheme::sanctuary(), 7);
        source->hold = false;
        source->gate.release(1);
        // Nothing signals a dropped result, so the test gives it 200 ms of event loop in which it
        // could still arrive. The count of 0 also shows that the theme change discarded "u".
        QTest::qWait(200);
        QVERIFY(!cache.isInFlight("t"));
        QCOMPARE(cache.imageCount(), 0);
    }

    void firstStoredIsFirstEvicted()
    {
        auto source = std::make_shared<FakeSource>();
        SlideThumbnailCache cache(false, source);
        const SlidePtr s = slide("u");
        for (int i = 0; i < SlideThumbnailCache::capacity; ++i)
            cache.thumbnail(*s, QString::number(i), hd);
        QVERIFY(cache.thumbnail(*s, "0", hd)); // read recently: no help
        QCOMPARE(source->renders.load(), 300);
        // The 301st picture pushes out "0", stored first, although it was read a moment ago.
        cache.thumbnail(*s, "300", hd);
        QCOMPARE(cache.imageCount(), 300);
        // "1" is asked for before "0", because storing "0" again pushes out "1" as the oldest
        // left.
        QVERIFY(cache.thumbnail(*s, "1", hd));
        QCOMPARE(source->renders.load(), 301);
        QVERIFY(cache.thumbnail(*s, "0", hd)); // evicted: rendered again
        QCOMPARE(source->renders.load(), 302);
    }

    void stalePictureWhileRerendering()
    {
        auto source = std::make_shared<FakeSource>();
        SlideThumbnailCache cache(true, source);
        const SlidePtr s = slide("u");
        const std::optional<QImage> first = awaited(cache, *s, "u");
        QVERIFY(first);
        source->hold = true;
        source->generation = 40;
        // A cell of 300 needs the 640 width, so the 320 picture no longer serves thumbnail() but
        // is kept as stale for displayImage(), which also starts the new render.
        cache.setCellWidth(300);
        // The old picture stays on screen until the new one lands.
        QCOMPARE(cache.displayImage(*s, "u", hd), first);
        source->hold = false;
        source->gate.release(1);
        const std::optional<QImage> second = awaited(cache, *s, "u");
        QCOMPARE(second->width(), 640);
        QCOMPARE(cache.staleImage("u"), std::optional<QImage>());
    }

    void failingSlideIsRenderedBoundedTimes()
    {
        auto source = std::make_shared<FakeSource>();
        source->failing.insert("bad");
        SlideThumbnailCache cache(true, source);
        const SlidePtr s = slide("bad");
        QSignalSpy changed(&cache, &SlideThumbnailCache::thumbnailChanged);
        // A view asks again every time the key is bumped.
        connect(&cache, &SlideThumbnailCache::thumbnailChanged, &cache,
                [&](const QString& key) { cache.displayImage(*s, key, hd); });
        // Without a memory of the failure this would loop: the failed render bumps the key, the
        // bump asks again, and the ask renders again. One render and one bump show that the loop
        // is cut.
        cache.displayImage(*s, "bad", hd);
        QTest::qWait(300);
        QCOMPARE(source->renders.load(), 1);
        QCOMPARE(changed.count(), 1);
        cache.invalidate("bad"); // the slide changed: one more try
        QTest::qWait(300);
        QCOMPARE(source->renders.load(), 2);
    }

    void memoryStaysFlatOverManySongs()
    {
        auto source = std::make_shared<FakeSource>();
        SlideThumbnailCache cache(true, source);
        // 12 × 60 gives 720 slides, and each invalidate bumps both the cached key and the bare
        // uuid, up to 1440 version entries if none were trimmed. The limit checked is 2 × 300 + 1
        // = 601.
        for (int song = 0; song < 12; ++song) {
            for (int i = 0; i < 60; ++i) {
                const QString uuid = QStringLiteral("%1-%2").arg(song).arg(i);
                awaited(cache, *slide(uuid), QStringLiteral("%1\n%2").arg(song).arg(uuid));
                cache.invalidate(uuid); // the phone remote's edits
            }
            cache.setTheme(SlideTheme::sanctuary(), song + 1);
        }
        QVERIFY(cache.imageCount() <= SlideThumbnailCache::capacity);
        QVERIFY(cache.staleCount() <= SlideThumbnailCache::capacity);
        QVERIFY2(cache.versionCount() <= 2 * SlideThumbnailCache::capacity + 1,
                 qPrintable(QString::number(cache.versionCount())));
    }

    void backdropFillsAndWaits()
    {
        auto source = std::make_shared<FakeSource>();
        source->backdropSlide = "b";
        source->backdropReady = false;
        // Left half red, right half green, 4:3: cropped at the sides when filling 16:9.
        QImage backdrop(400, 300, QImage::Format_RGB32);
        backdrop.fill(Qt::red);
        for (int y = 0; y < 300; ++y)
            for (int x = 200; x < 400; ++x)
                backdrop.setPixel(x, y, qRgb(0, 255, 0));
        source->backdropImage = backdrop;
        // Filling 320 × 180 takes the 400 × 300 picture to 320 × 240, so 60 rows are cut and the
        // colours still meet at x 160. Fitting it inside would give 240 × 180 with bars at the
        // sides, where the pixels below are read.
        SlideThumbnailCache cache(true, source);
        const SlidePtr s = slide("b");
        // Not ready means no render and no in-flight mark; the key is merely remembered, so that
        // backdropsChanged() can bump it.
        QVERIFY(!cache.thumbnail(*s, "b", hd));
        QVERIFY(!cache.isInFlight("b"));
        QCOMPARE(source->renders.load(), 0);
        QSignalSpy changed(&cache, &SlideThumbnailCache::thumbnailChanged);
        source->backdropReady = true;
        source->backdropsChanged();
        QCOMPARE(changed.count(), 1);
        const std::optional<QImage> image = awaited(cache, *s, "b");
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(320, 180));
        // The transparent slide shows the backdrop edge to edge, no black bars.
        QCOMPARE(QColor(image->pixel(0, 0)), QColor(Qt::red));
        QCOMPARE(QColor(image->pixel(0, 179)), QColor(Qt::red));
        QCOMPARE(QColor(image->pixel(319, 90)), QColor(0, 255, 0));
        QCOMPARE(QColor(image->pixel(319, 0)), QColor(0, 255, 0));
    }

    void composeWithoutBitmapKeepsOverlay()
    {
        QImage overlay(4, 4, QImage::Format_ARGB32_Premultiplied);
        overlay.fill(Qt::blue);
        QCOMPARE(SlideThumbnailCache::composeOverBackdrop(QImage(), overlay, 4, 4), std::optional<QImage>(overlay));
        // Without an overlay the 4 × 4 picture fills 2 × 8 by growing to 8 × 8 and losing 6
        // columns, so the bottom row is still blue.
        const std::optional<QImage> tall = SlideThumbnailCache::composeOverBackdrop(overlay, std::nullopt, 2, 8);
        QCOMPARE(tall->size(), QSize(2, 8));
        QCOMPARE(QColor(tall->pixel(0, 7)), QColor(Qt::blue));
    }

    void picturesAreDecodedBeforeTheRender()
    {
        auto source = std::make_shared<FakeSource>();
        source->undecodedSlide = "p";
        SlideThumbnailCache cache(true, source);
        const SlidePtr s = slide("p");
        QVERIFY(!cache.thumbnail(*s, "p", hd));
        // The decode counts as in flight too, before render() has been called; the count stays at
        // 1 because the slide is rendered once, after warmImage().
        QVERIFY(cache.isInFlight("p"));
        QVERIFY(awaited(cache, *s, "p"));
        QVERIFY(source->decoded);
        QCOMPARE(source->renders.load(), 1);
    }
};

QTEST_MAIN(tst_SlideThumbnailCache)
#include "tst_SlideThumbnailCache.moc"

/*
 * Drives StagePanels without a window and checks which panel it gives for an output state: lyric
 * text, a picture, or nothing. The helpers build slides and one-colour image files, and name the
 * panel's kind as a string so that table rows can state what they expect. Pictures come in two
 * steps: the first content() call starts the work and returns a null picture, onPictureArrived
 * then fires from the event loop, and a second content() call returns the finished image. The
 * remaining tests cover which requests are still waited for and how the panel cache fills, matches
 * and empties.
 */
#include <OutputKit/Stage/StagePanels.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <Support/SongFixtures.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// A 64x48 picture file of one colour.
QUrl pictureFile(const QTemporaryDir& folder, const QString& name, QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder.filePath(name);
    image.save(path);
    // The file lives only as long as the caller's folder, which deletes its contents when it is
    // destroyed, so the folder must outlast any loading.
    return QUrl::fromLocalFile(path);
}

// "text" slides carry a lyric; "blank" ones only white space; "picture" adds a picture element.
SlidePtr slideOf(const QString& uuid, const QString& kind, const QUrl& picture = {})
{
    QList<SlideElement> elements;
    // A text box is added for every kind. "blank" and "blank picture" get one holding only white
    // space, so such a slide has a text element but nothing to read.
    const QString text = kind.contains("text") ? QStringLiteral("주 하나님") : QStringLiteral("  \n ");
    elements.append(
        textBox({StyledRun{text, textStyle(QStringLiteral("Noto Sans CJK KR"))}}, RVRect3D{0, 0, 0, 1920, 300}));
    if (kind.contains("picture"))
        elements.append(
            std::make_shared<Picture>(uuid + "-p", RVRect3D{0, 0, 0, 1920, 1080}, picture, MediaCue::Fit::fill, 1.0));
    return slideWith(elements, RVColor::black, std::nullopt, uuid);
}

QString kindOf(const StagePanel& panel)
{
    // There is no default case, so a compiler can warn when a new kind is not handled here. A
    // value outside the three gives a null string, which matches no expected name.
    switch (panel.kind) {
    case StagePanel::Kind::text:
        return "text";
    case StagePanel::Kind::picture:
        return "picture";
    case StagePanel::Kind::empty:
        return "empty";
    }
    return {};
}

} // namespace

class tst_StagePanels : public QObject {
    Q_OBJECT

private slots:
    // The columns are matched to the QFETCH calls by name and type, and each row's values must
    // follow the column order. "slide" and "flags" hold words looked up with contains(), so
    // "capture cleared" sets two flags at once.
    void currentPanel_data()
    {
        QTest::addColumn<QString>("slide");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("picturePreferred");

        QTest::newRow("lyric") << "text"
                               << ""
                               << ""
                               << "text" << false;
        QTest::newRow("white space with a picture") << "blank picture"
                                                    << ""
                                                    << ""
                                                    << "picture" << true;
        QTest::newRow("neither: the image background's still") << "blank"
                                                               << "background"
                                                               << ""
                                                               << "picture" << false;
        QTest::newRow("neither, no image on air") << "blank"
                                                  << ""
                                                  << ""
                                                  << "empty" << false;
        // Clearing takes away the lyric but not the background, so the panel falls back to the
        // still. Black, in the next row, hides both.
        QTest::newRow("cleared over an image background") << "text"
                                                          << "background"
                                                          << "cleared"
                                                          << "picture" << false;
        QTest::newRow("black over an image background") << "text"
                                                        << "background"
                                                        << "black"
                                                        << "empty" << false;
        // The panel's kind and the layout preference are separate answers: foreground media leaves
        // the lyric as the current panel, yet the picture layout is preferred.
        QTest::newRow("foreground image") << "text"
                                          << "foreground"
                                          << ""
                                          << "text" << true;
        QTest::newRow("capture") << "text"
                                 << ""
                                 << "capture"
                                 << "empty" << true;
        QTest::newRow("capture, cleared") << "text"
                                          << ""
                                          << "capture cleared"
                                          << "empty" << false;
    }

    void currentPanel()
    {
        QFETCH(QString, slide);
        QFETCH(QString, media);
        QFETCH(QString, flags);
        QFETCH(QString, current);
        QFETCH(bool, picturePreferred);

        QTemporaryDir folder;
        // The element is blue and the still green, so the pixel check at the end proves which file
        // the panel was made from.
        const QUrl picture = pictureFile(folder, "element.png", Qt::blue);
        const QUrl still = pictureFile(folder, "still.png", Qt::green);
        OutputState state = OutputState::empty;
        state.slide = slideOf("A", slide, picture);
        if (media == "background")
            state.backgroundMedia = MediaCue::background(still);
        if (media == "foreground")
            state.foregroundMedia = MediaCue::standalone(still);
        state.isBlack = flags.contains("black");
        state.isCleared = flags.contains("cleared");
        state.showsCapture = flags.contains("capture");

        StagePanels panels;
        int arrivals = 0;
        panels.onPictureArrived = [&] { ++arrivals; };
        // The counters are shared by the whole process and keep earlier rows' renders, so only the
        // difference from here means anything.
        const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
        StageContent content = panels.content(state);
        QCOMPARE(kindOf(content.current), current);
        QCOMPARE(panels.prefersPictureLayout(state), picturePreferred);
        if (current == "picture" && slide.contains("picture")) {
            // Drawn by the program renderer: nothing yet, then the host is told once.
            QVERIFY(content.current.picture.isNull());
            // QTRY_COMPARE runs the event loop while it waits, which lets the arrival be
            // delivered.
            QTRY_COMPARE(arrivals, 1);
            content = panels.content(state);
            QCOMPARE(panels.pendingPictures(), 0);
            // One render for two content() calls: the second was served from the first one's
            // result. The unchanged main-thread count below shows that the drawing happened on
            // another thread.
            QCOMPARE(SlideRenderer::renderCounts().total - before.total, quint64(1));
            QCOMPARE(SlideRenderer::renderCounts().onMainThread, before.onMainThread);
            // The slide's own picture, 640 wide, in its document's proportions.
            QCOMPARE(content.current.picture.size(), QSize(640, 360));
        } else if (current == "picture") {
            // The still is decoded on a worker: nothing yet, then the host is told once.
            QVERIFY(content.current.picture.isNull());
            QTRY_COMPARE(arrivals, 1);
            content = panels.content(state);
            QCOMPARE(content.current.picture.pixelColor(10, 10), QColor(Qt::green));
        }
    }

    // A picture slide that left the air before its picture was drawn is not
    // waited for: only the slides on air and next keep their requests.
    void picturesOfSlidesThatLeftAreNotAwaited()
    {
        QTemporaryDir folder;
        const QUrl picture = pictureFile(folder, "element.png", Qt::blue);
        StagePanels panels;
        int arrivals = 0;
        panels.onPictureArrived = [&] { ++arrivals; };
        OutputState state = OutputState::empty;
        state.slide = slideOf("A", "blank picture", picture);
        state.nextSlide = slideOf("B", "blank picture", picture);
        panels.content(state);
        QCOMPARE(panels.pendingPictures(), 2);
        // A leaves and B moves to a newly built but equal slide. B's request must survive that,
        // while A's is dropped, taking the pending count from 2 to 1.
        state.slide = slideOf("C", "text");
        state.nextSlide = slideOf("B", "blank picture", picture);
        panels.content(state);
        QCOMPARE(panels.pendingPictures(), 1);
        QTRY_COMPARE(arrivals, 1);
        QCOMPARE(panels.pendingPictures(), 0);
        QCOMPARE(panels.content(state).next.picture.size(), QSize(640, 360));
        // Gives a late callback for A time to show up; without this wait a second arrival could go
        // unnoticed.
        QTest::qWait(50);
        QCOMPARE(arrivals, 1);
    }

    void cachesServeEqualSlidesAndEmptyAtSixtyFive()
    {
        StagePanels panels;
        const QSizeF document(1920, 1080);
        // Uuids "0" to "64" make 65 distinct slides. The size is checked before adding, so the
        // 65th still fits beside the 64 already there.
        for (int i = 0; i < 65; ++i)
            panels.panel(slideOf(QString::number(i), "text"), document);
        QCOMPARE(panels.cachedPanels(), 65);
        // An equal copy of a cached slide is served from the cache.
        panels.panel(slideOf("3", "text"), document);
        QCOMPARE(panels.cachedPanels(), 65);
        // A 66th distinct slide finds 65 entries: the cache starts over.
        panels.panel(slideOf("new", "text"), document);
        QCOMPARE(panels.cachedPanels(), 1);

        // The same uuid with other content is worked out again.
        const SlidePtr before = slideOf("X", "text");
        QCOMPARE(kindOf(panels.panel(before, document)), QStringLiteral("text"));
        // A match on uuid alone would return the cached text panel here.
        QCOMPARE(kindOf(panels.panel(slideOf("X", "blank"), document)), QStringLiteral("empty"));
    }
};

// The test class is declared in a .cpp file, so its generated moc code has to be included below
// it.
QTEST_MAIN(tst_StagePanels)

#include "tst_StagePanels.moc"

#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>

#include <QTest>

#include <atomic>
#include <limits>
#include <thread>

using namespace vesperon;

namespace {

// A slide with every kind of element, a background and a styled text box.
SlidePtr richSlide()
{
    const TextStyle style{QStringLiteral("Noto Sans CJK KR"), 72, RVColor{1, 1, 1, 1}, 1, 1, 0, 0};
    auto text = std::make_shared<TextElement>(
        "T-1", RVRect3D{86.4, 57.333333333333336, 0, 1747.2, 0.1}, VerticalAlignment::bottom, 1, true, false,
        RVShadow::standard, TextElement::Stroke{1.5, RVColor{1, 0, 0, 1}},
        QList<StyledRun>{{QStringLiteral("주 하나님 "), style}, {QStringLiteral("🙏 A/B"), style}});
    text->captionScale = 0.5;
    auto shape = std::make_shared<Shape>("SH-1", RVRect3D{0, 0, 0, 1920, 1080}, RVColor{0, 0, 0, 0.5}, 0.25);
    auto picture = std::make_shared<Picture>("P-1", RVRect3D{10, 20, 0, 300, 40},
                                             QUrl::fromLocalFile(QStringLiteral("/media/이미지/logo 1.png")),
                                             MediaCue::Fit::actualSize, 1);
    return std::make_shared<Slide>("S-1", QStringLiteral("1절"), QStringLiteral("메모"), "A", true, RVColor::black,
                                   MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/media/배경 loop.mov"))),
                                   QList<SlideElement>{SlideElement(text), SlideElement(shape), SlideElement(picture)});
}

} // namespace

// What a caller hands to another thread, and how slides are compared.
class TestSlideSnapshot : public QObject {
    Q_OBJECT

private slots:
    void sameContent();
    void snapshotIsIndependent();
    void snapshotOfAnUnstorableSlideIsTheSlide();
    void snapshotCanBeReadOnAnotherThread();
    void copyOfATextElement();
};

void TestSlideSnapshot::sameContent()
{
    const SlidePtr slide = richSlide();
    QVERIFY(SongCodec::sameContent(*slide, *slide));

    const SlidePtr copy = SongCodec::copy(*slide);
    QVERIFY(SongCodec::sameContent(*slide, *copy));
    QVERIFY(slide->hasSameContent(*copy));
    QVERIFY(slide->hasSameContent(*slide->snapshot()));

    copy->textElements().first()->frame.z = 9;
    QVERIFY(SongCodec::sameContent(*slide, *copy));

    copy->textElements().first()->uuid = QStringLiteral("T-other");
    QVERIFY(!SongCodec::sameContent(*slide, *copy));
    QVERIFY(!slide->hasSameContent(*copy));

    const SlidePtr renamed = SongCodec::copy(*slide);
    renamed->uuid = QStringLiteral("S-other");
    QVERIFY(!slide->hasSameContent(*renamed));

    const SlidePtr broken = SongCodec::copy(*slide);
    broken->backgroundColor.alpha = std::numeric_limits<double>::infinity();
    QVERIFY(SongCodec::sameContent(*broken, *broken));
    QVERIFY(!SongCodec::sameContent(*broken, *SongCodec::copy(*slide)));
    const SlidePtr alsoBroken = std::make_shared<Slide>(*broken);
    QVERIFY(!SongCodec::sameContent(*broken, *alsoBroken));
}

void TestSlideSnapshot::snapshotIsIndependent()
{
    const SlidePtr slide = richSlide();
    slide->textElements().first()->frame.z = 5;
    const SlidePtr snap = slide->snapshot();

    QVERIFY(snap != slide);
    QCOMPARE(snap->uuid, slide->uuid);
    QCOMPARE(snap->elements.size(), slide->elements.size());
    for (qsizetype i = 0; i < slide->elements.size(); ++i) {
        const SlideElement& mine = slide->elements.at(i);
        const SlideElement& theirs = snap->elements.at(i);
        QCOMPARE(theirs.kind(), mine.kind());
        QVERIFY(!(theirs == mine));
    }
    const TextElementPtr text = slide->textElements().first();
    const TextElementPtr snapText = snap->textElements().first();
    QVERIFY(snapText != text);
    QCOMPARE(snapText->uuid, text->uuid);
    QCOMPARE(snapText->frame.z, 0.0);
    QCOMPARE(snap->pictures().first()->uuid, slide->pictures().first()->uuid);
    QVERIFY(snap->pictures().first() != slide->pictures().first());

    // Edits do not cross in either direction.
    text->setPlainText(QStringLiteral("바뀜"));
    snap->pictures().first()->opacity = 0.1;
    QCOMPARE(snapText->plainText(), QStringLiteral("주 하나님 🙏 A/B"));
    QCOMPARE(slide->pictures().first()->opacity, 1.0);
}

void TestSlideSnapshot::snapshotOfAnUnstorableSlideIsTheSlide()
{
    const SlidePtr slide = richSlide();
    slide->textElements().first()->captionScale = std::numeric_limits<double>::quiet_NaN();
    QCOMPARE(slide->snapshot(), slide);
}

void TestSlideSnapshot::snapshotCanBeReadOnAnotherThread()
{
    const SlidePtr slide = richSlide();
    const SlidePtr snap = slide->snapshot();
    const QString expectedText = snap->combinedText();
    const QByteArray expectedBytes = SongCodec::encode(*snap);

    std::atomic<bool> stop = false;
    std::atomic<int> mismatches = 0;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        while (!stop.load() || reads.load() < 50) {
            if (snap->combinedText() != expectedText || SongCodec::encode(*snap) != expectedBytes)
                ++mismatches;
            ++reads;
        }
    });
    const TextElementPtr text = slide->textElements().first();
    for (int i = 0; i < 2000; ++i) {
        text->setPlainText(QString::number(i));
        text->frame.x = i;
        slide->elements.move(0, slide->elements.size() - 1);
    }
    stop = true;
    reader.join();
    QCOMPARE(mismatches.load(), 0);
    QVERIFY(reads.load() >= 50);
    QCOMPARE(snap->combinedText(), expectedText);
}

void TestSlideSnapshot::copyOfATextElement()
{
    const TextElementPtr original = richSlide()->textElements().first();
    const TextElementPtr copy = SongCodec::copy(*original);
    QVERIFY(copy != original);
    QVERIFY(copy->runs == original->runs && copy->shadow == original->shadow && copy->stroke == original->stroke);
    QCOMPARE(SongCodec::encode(*copy), SongCodec::encode(*original));

    original->opacity = std::numeric_limits<double>::infinity();
    QVERIFY_THROWS_EXCEPTION(SongCodec::EncodingError, SongCodec::copy(*original));
}

QTEST_GUILESS_MAIN(TestSlideSnapshot)
#include "tst_SlideSnapshot.moc"

/*
 * Checks copying slides to the system clipboard and pasting them into the open song. A payload is
 * one or more slides encoded as JSON and joined by a separator, under a private MIME type. Copying
 * goes through the rig's edits; pasting is fed either by such a copy or by bytes that
 * putOnClipboard places there, which lets damaged and oversized payloads be tried. The results are
 * read from the open document, the undo stack and the file on disk.
 */
#include "EditingFixtures.h"

#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/Editor/SlideClipboard.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/TextElement.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

void putOnClipboard(const QByteArray& payload)
{
    // Not deleted here, since the clipboard takes ownership in setMimeData.
    auto* data = new QMimeData;
    data->setData(SlideClipboard::mimeType(), payload);
    QGuiApplication::clipboard()->setMimeData(data);
}

QByteArray slideJSON(const SlidePtr& slide)
{
    return SongCodec::encode(*slide);
}

} // namespace

class tst_SlideClipboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init()
    {
        clearSettings();
        // The clipboard outlives a test, so what one test copied would otherwise be there to paste
        // in the next.
        QGuiApplication::clipboard()->clear();
    }

    void copyWritesTheSlidesInAscendingOrder()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 6);
        // Index 9 does not exist in a song of six slides and is skipped, so four indices give
        // three copies. The order given, 5 2 3, becomes 2 3 5.
        QCOMPARE(rig.edits().copySlides({5, 2, 3, 9}), 3);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        // The private type is the sole format, so no plain text is offered to other programs.
        QCOMPARE(data->formats(), QStringList{SlideClipboard::mimeType()});
        const QList<QByteArray> expected{slideJSON(rig.live->openSlides().at(2).slide),
                                         slideJSON(rig.live->openSlides().at(3).slide),
                                         slideJSON(rig.live->openSlides().at(5).slide)};
        // The separator stands between parts, not after the last. The escape \x1d ends before "V"
        // because that is no hex digit.
        QCOMPARE(data->data(SlideClipboard::mimeType()), expected.join(QByteArray("\x1dVESPERON-SLIDE\x1d")));

        // One slide gives its bare JSON, with no separator around it.
        QCOMPARE(rig.edits().copySlides({1}), 1);
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(SlideClipboard::mimeType()),
                 slideJSON(rig.live->openSlides().at(1).slide));
    }

    void copyOfNothingLeavesTheClipboard()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 2);
        QGuiApplication::clipboard()->setText(QStringLiteral("다른 프로그램"));
        // Neither index exists, so nothing is copied and the text placed above must survive.
        QCOMPARE(rig.edits().copySlides({7, -1}), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("다른 프로그램"));
    }

    void pasteBetweenSongsWithFreshIdentitiesAsOneStep()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 6);
        QCOMPARE(rig.edits().copySlides({0, 1, 4}), 3);
        const QStringList copiedTexts{QStringLiteral("가사 0"), QStringLiteral("가사 1"), QStringLiteral("가사 4")};

        // The target's slides are s0 to s3, so pasting s0 and s1 with their old ids would create
        // duplicates in this song.
        const SongPtr target = songOfSlides(4);
        for (const SlidePtr& slide : target->slides())
            slide->setLyricText(QStringLiteral("둘째 ") + slide->lyricText());
        rig.live->openNow(writtenItem(rig.path(QStringLiteral("B.vesperon")), target));
        QVERIFY(rig.edits().canPasteSlides());
        // After slide 0 of group g1 ("s0", "s1").
        QCOMPARE(rig.edits().pasteSlides(0), 3);

        const SongPtr song = rig.live->openDocument();
        QStringList texts;
        for (const SlidePtr& slide : song->groups.first()->slides)
            texts << slide->lyricText();
        QCOMPARE(texts, QStringList({"둘째 가사 0", "가사 0", "가사 1", "가사 4", "둘째 가사 1"}));
        // Four slides of its own and three pasted make seven, each with one text element: 14
        // different ids. A single shared id would make the set smaller.
        QSet<QString> ids;
        for (const SlidePtr& slide : song->slides()) {
            ids.insert(slide->uuid);
            for (const TextElementPtr& element : slide->textElements())
                ids.insert(element->uuid);
        }
        // Every slide and element has its own identity, none the copied one's.
        QCOMPARE(ids.size(), 2 * 7);
        const QList<SlidePtr> all = song->slides();
        // The target has its own s0 and s1, so each of these is found once; it has no s4, so
        // finding one would mean a pasted slide kept its old id.
        for (const QString& copied : QStringList{"s0", "s1", "s4"})
            QCOMPARE(
                std::count_if(all.cbegin(), all.cend(), [&copied](const SlidePtr& s) { return s->uuid == copied; }),
                copied == QStringLiteral("s4") ? 0 : 1);
        // All three slides go in as one undo step.
        QCOMPARE(rig.editing().undoManager().undoCount(), 1);
        QVERIFY(!rig.editing().hasUnsavedChanges());
        QVERIFY(rig.settled());
        QCOMPARE(SongCodec::read(QUrl::fromLocalFile(rig.path(QStringLiteral("B.vesperon"))))->slides().size(), 7);

        // Pasting the same payload again gives new identities again.
        QCOMPARE(rig.edits().pasteSlides(std::nullopt), 3);
        // Seven slides plus three more from the same payload make ten distinct ids.
        QSet<QString> again;
        for (const SlidePtr& slide : rig.live->openDocument()->slides())
            again.insert(slide->uuid);
        QCOMPARE(again.size(), 10);

        // One undo for each paste brings back the four original slides.
        QVERIFY(rig.editing().undo());
        QVERIFY(rig.editing().undo());
        QCOMPARE(layoutOf(*rig.live->openDocument()), QStringLiteral("g1:s0,s1 g2:s2,s3"));
    }

    // Payloads that paste nothing, or only their readable parts, after slide 0.
    void untrustedPayloads_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("pasted");
        // What pasting answers: the parts the payload holds, read or not.
        QTest::addColumn<int>("parts");

        const QByteArray sep("\x1dVESPERON-SLIDE\x1d");
        const SongPtr source = songOfSlides(3);
        const QByteArray a = slideJSON(source->slides().at(0));
        const QByteArray b = slideJSON(source->slides().at(2));
        QTest::newRow("not JSON") << QByteArray("{ 이것은 슬라이드가 아님") << QStringList{} << 1;
        // An empty payload still counts as one part, an unreadable one, so the answer is 1 and not
        // 0.
        QTest::newRow("empty") << QByteArray() << QStringList{} << 1;
        QTest::newRow("JSON of another kind") << QByteArray("{\"kind\":\"note\"}") << QStringList{} << 1;
        QTest::newRow("deeply nested") << QByteArray(5000, '[') + QByteArray(5000, ']') << QStringList{} << 1;
        // The broken part is skipped by itself: its neighbours are pasted, and the answer counts
        // all three.
        QTest::newRow("damaged middle part")
            << a + sep + "{\"uuid\":" + sep + b << QStringList({"가사 0", "가사 2"}) << 3;
        QTest::newRow("two parts, neither readable") << QByteArray("x") + sep + "y" << QStringList{} << 2;
        // Refused whole: nothing was taken from it.
        QTest::newRow("over the size cap")
            << a + sep + QByteArray(SlideClipboard::maximumPayloadBytes, ' ') << QStringList{} << 0;
        // One slide to begin with and maximumSlides more appended, which is exactly one above the
        // limit.
        QByteArray many = a;
        for (int i = 0; i < SlideClipboard::maximumSlides; ++i)
            many += sep + a;
        QTest::newRow("too many slides") << many << QStringList{} << 0;
        const SlidePtr crowded = songOfSlides(1)->slides().at(0);
        // The <= lets the loop run until the slide has one element more than allowed.
        while (crowded->elements.size() <= SlideClipboard::maximumElementsPerSlide)
            crowded->addShapeElement(RVRect3D{}, RVColor{});
        // Too many elements cost just that slide, unlike too many slides, which refuses the whole
        // payload.
        QTest::newRow("too many elements on a slide") << slideJSON(crowded) + sep + b << QStringList({"가사 2"}) << 2;
    }

    void untrustedPayloads()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, pasted);
        QFETCH(int, parts);

        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 2);
        // Read before the paste, so that any write to the file shows up as a difference.
        const QByteArray bytes = readFile(rig.path(QStringLiteral("A.vesperon")));
        putOnClipboard(payload);

        QCOMPARE(rig.edits().pasteSlides(0), parts);
        if (pasted.isEmpty()) {
            // Nothing readable is no edit: no step, no write, no change.
            QCOMPARE(layoutOf(*rig.live->openDocument()), QStringLiteral("g1:s0 g2:s1"));
            QVERIFY(!rig.editing().canUndo());
            QCOMPARE(readFile(rig.path(QStringLiteral("A.vesperon"))), bytes);
            return;
        }
        QStringList texts;
        // Group g1 holds s0 alone before the paste, so whatever follows its first slide was
        // pasted.
        for (const SlidePtr& slide : rig.live->openDocument()->groups.first()->slides.mid(1))
            texts << slide->lyricText();
        QCOMPARE(texts, pasted);
    }

    void pastedMediaComesOnlyFromLocalFiles()
    {
        const SongPtr source = songOfSlides(1);
        const SlidePtr slide = source->slides().first();
        slide->addImageElement(QUrl(QStringLiteral("https://example.com/a.png")), RVRect3D{0, 0, 0, 10, 10});
        slide->addImageElement(QUrl::fromLocalFile(QStringLiteral("/media/b.png")), RVRect3D{0, 0, 0, 10, 10});
        slide->setBackground(MediaCue::background(QUrl(QStringLiteral("http://example.com/loop.mp4"))));
        // Decodes the payload directly, with no clipboard or open song involved.
        const QList<SlidePtr> pasted = SlideClipboard::slides(slideJSON(slide));
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(pasted.first()->pictures().size(), 1);
        QCOMPARE(pasted.first()->pictures().first()->url, QUrl::fromLocalFile(QStringLiteral("/media/b.png")));
        // The remote background is dropped but the slide and its text stay.
        QVERIFY(!pasted.first()->background);
        QCOMPARE(pasted.first()->lyricText(), QStringLiteral("가사 0"));

        // The same background from a local file is kept, so the one above was dropped for its
        // address.
        slide->setBackground(MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/media/loop.mp4"))));
        QVERIFY(SlideClipboard::slides(slideJSON(slide)).first()->background);
    }

    void pasteNeedsASongAndAnAnchor()
    {
        EditingRig rig;
        // The payload is a good slide, so the zeros below come from the missing song and then from
        // the song without slides to paste after.
        putOnClipboard(slideJSON(songOfSlides(1)->slides().first()));
        QCOMPARE(rig.edits().pasteSlides(0), 0);
        rig.openNew(QStringLiteral("빈 곡.vesperon"), 0);
        QCOMPARE(rig.edits().pasteSlides(std::nullopt), 0);
        QVERIFY(!rig.editing().canUndo());
    }

    void canPasteAsksAgainOnlyAfterAChange()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("A.vesperon"), 2);
        QVERIFY(!rig.edits().canPasteSlides());
        rig.edits().copySlides({0});
        // Polled, because news of a clipboard change may arrive through the event loop.
        QTRY_VERIFY(rig.edits().canPasteSlides());
        const quint64 count = rig.live->findChild<SlideClipboard*>()->changeCount();
        // Asking again with nothing changed must leave the change counter where it was.
        QVERIFY(rig.edits().canPasteSlides());
        QCOMPARE(rig.live->findChild<SlideClipboard*>()->changeCount(), count);

        QGuiApplication::clipboard()->setText(QStringLiteral("다른 프로그램의 글"));
        QTRY_VERIFY(!rig.edits().canPasteSlides());
    }
};

// The clipboard needs a QGuiApplication, which the guiless variant of this macro does not create.
QTEST_MAIN(tst_SlideClipboard)
#include "tst_SlideClipboard.moc"

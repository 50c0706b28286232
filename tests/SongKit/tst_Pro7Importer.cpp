// Reading ProPresenter 7 presentations into songs: documents built here field
// by field, their groups, slides, sizes, credits and arrangements, and the
// files that are not presentations.
#include "Pro7Fixtures.h"

#include <Platform/Core/Error.h>
#include <SongKit/Model/SongCodec.h>

#include <QTest>

#include <cmath>
#include <limits>

using namespace vesperon;
using namespace vesperon::test;

// Builds ProPresenter 7 documents as raw protobuf messages with ProtoWriter and checks what
// Pro7Importer makes of them. Some tests parse a whole document into a song; others hand a single
// message or byte string to one importer function such as slide, rect, shadow or repairRTF. Fields
// are addressed by number, so the builders and the expected members together show which field
// feeds what. Two rules return in several places: of a repeated single field the last one counts,
// and a damaged detail falls back to its default while a damaged document is refused.
class tst_Pro7Importer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The lookup is static state shared by the tests, so it is set once before the first one and
    // taken back in cleanupTestCase.
    void initTestCase() { FontAvailability::setLookup(installedFonts(testFontNames)); }
    void cleanupTestCase() { FontAvailability::setLookup({}); }

    // No bytes at all are also a valid protobuf message without fields, so an empty file needs a
    // case of its own to be told apart from a file that is not a presentation.
    void emptyFile()
    {
        QTemporaryDir dir;
        const QUrl url = writeFile(dir, QStringLiteral("Leer.pro"), {});
        try {
            Pro7Importer::song(url);
            QFAIL("no error");
        } catch (const Pro7Importer::Error& e) {
            QCOMPARE(e.errorCase(), Pro7Importer::Error::Case::empty);
            QCOMPARE(e.url(), url);
            QCOMPARE(e.description(), QStringLiteral("Leer.pro: 빈 파일입니다"));
        }
    }

    // What marks a presentation is field 1: the file has to parse as a protobuf message, and the
    // last field 1 in it has to be a message that parses as well. A title alone is not enough.
    void notAPresentation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // H is 0x48, the key of field 9 as a varint, and e is its value; l is 0x6c, field 13 with
        // wire type 4, a group end with no group open.
        QTest::newRow("text: third byte is a key of wire type 4") << QByteArray("Hello");
        // Key 0x0a announces field 1 with a length, and 05 promises five bytes that do not follow.
        QTest::newRow("truncated message") << QByteArray::fromHex("0a05");
        QTest::newRow("message without field 1") << ProtoWriter().string(3, QStringLiteral("Title")).data();
        QTest::newRow("field 1 is a varint") << ProtoWriter().varint(1, 5).string(3, QStringLiteral("T")).data();
        QTest::newRow("field 1 does not parse") << ProtoWriter().bytes(1, QByteArray::fromHex("0b")).data();
        // An earlier good field 1 does not rescue the file: the last one counts, and its 0x08 is a
        // varint key without a value.
        QTest::newRow("last field 1 does not parse") << presentation().bytes(1, QByteArray::fromHex("08")).data();
    }
    void notAPresentation()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QUrl url = writeFile(dir, QStringLiteral("Kein Lied.pro"), bytes);
        try {
            Pro7Importer::song(url);
            QFAIL("no error");
        } catch (const Pro7Importer::Error& e) {
            QCOMPARE(e.errorCase(), Pro7Importer::Error::Case::notAPresentation);
            QCOMPARE(e.description(), QStringLiteral("Kein Lied.pro: ProPresenter 7 곡 파일이 아닙니다"));
        }
    }

    // The file system's error passes through as its own type and is not turned into a
    // Pro7Importer::Error, so callers have to be ready for both.
    void missingFileFailsWithTheFileSystemsError()
    {
        QTemporaryDir dir;
        try {
            Pro7Importer::song(QUrl::fromLocalFile(dir.filePath(QStringLiteral("x.pro"))));
            QFAIL("no error");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.kind(), FileSystemError::Kind::noSuchFile);
        }
    }

    void songFieldsAndFileURL()
    {
        QTemporaryDir dir;
        ProtoWriter document = presentation();
        // The calls append to the writer itself, so the chain fills document in place and data()
        // later yields the whole message.
        document.message(2, identifier(QStringLiteral("song-id-as-written")))
            .string(3, QStringLiteral("주 하나님 지으신 모든 세계"))
            .string(6, QStringLiteral("Hymn"))
            .string(7, QStringLiteral("Key of G"));
        const QUrl url = writeFile(dir, QStringLiteral("Song.pro"), document.data());
        const SongPtr song = Pro7Importer::song(url);
        QCOMPARE(song->uuid, QStringLiteral("song-id-as-written"));
        QCOMPARE(song->storedTitle, QStringLiteral("주 하나님 지으신 모든 세계"));
        QCOMPARE(song->category, std::optional(QStringLiteral("Hymn")));
        QCOMPARE(song->notes, std::optional(QStringLiteral("Key of G")));
        QCOMPARE(song->fileURL, std::optional(url));
        QCOMPARE(song->formatVersion, 1);
        QVERIFY(song->groups.isEmpty());
        QVERIFY(song->arrangements.isEmpty());
        QCOMPARE(song->authoredSize, QSizeF(1920, 1080));
        QVERIFY(song->ccli.isEmpty());
        QCOMPARE(song->ccli.shouldDisplay, false);
    }

    void missingOrEmptyValuesTakeTheirDefaults()
    {
        ProtoWriter document = presentation();
        // Empty strings are present in the file but count as missing: a fresh uuid replaces the
        // identifier, and category and notes become empty optionals. The title stays a plain empty
        // string.
        document.message(2, identifier(QString())).string(6, QString()).string(7, QString());
        const SongPtr song = parsed(document);
        QVERIFY(isFreshUuid(song->uuid));
        QCOMPARE(song->storedTitle, QString());
        QVERIFY(!song->category);
        QVERIFY(!song->notes);
    }

    // Cues of a document without groups are collected in one group with no name and a clear
    // colour. A cue whose identifier is missing or empty is left out: four cues go in and two
    // slides come out.
    void cuesWithoutGroupsFormOneUnnamedGroup()
    {
        ProtoWriter document = presentation();
        document.message(13, cue(QStringLiteral("C1")))
            .message(13, ProtoWriter().string(2, QStringLiteral("no identifier")))
            .message(13, cue(QString()))
            .message(13, cue(QStringLiteral("C2")));
        const SongPtr song = parsed(document);
        QCOMPARE(song->groups.size(), 1);
        const SlideGroupPtr& group = song->groups.first();
        QCOMPARE(group->name, QString());
        QCOMPARE(group->color, RVColor::clear);
        QVERIFY(isFreshUuid(group->uuid));
        QCOMPARE(slideIDs(group), (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));
    }

    // The order of the identifiers in a group decides, not the order of the cues: G1 lists C2, an
    // unknown one, an empty one and C1, and ends up with C2, C1.
    void groupsTakeTheirCuesInOrder()
    {
        ProtoWriter document = presentation();
        document
            .message(12, cueGroup(QStringLiteral("G1"), QStringLiteral("Verse 1"),
                                  {QStringLiteral("C2"), QStringLiteral("missing"), QString(), QStringLiteral("C1")}))
            .message(12, cueGroup(QStringLiteral("G2"), QStringLiteral("Chorus"), {QStringLiteral("C2")}))
            .message(12, cueGroup(QStringLiteral("G3"), QStringLiteral("Only missing"), {QStringLiteral("gone")}))
            .message(13, cue(QStringLiteral("C1")))
            .message(13, cue(QStringLiteral("C2")))
            .message(13, cue(QStringLiteral("C3")));
        const SongPtr song = parsed(document);
        // Three written groups plus one for the cue left over; G3 stays although its one cue does
        // not exist.
        QCOMPARE(song->groups.size(), 4);
        QCOMPARE(song->groups[0]->uuid, QStringLiteral("G1"));
        QCOMPARE(song->groups[0]->name, QStringLiteral("Verse 1"));
        QCOMPARE(song->groups[0]->color, (RVColor{0.1f, 0.2f, 0.3f, 1}));
        QCOMPARE(slideIDs(song->groups[0]), (QStringList{QStringLiteral("C2"), QStringLiteral("C1")}));
        // A cue in two groups is two slide objects with the same identifier.
        QCOMPARE(slideIDs(song->groups[1]), QStringList{QStringLiteral("C2")});
        QVERIFY(song->groups[1]->slides[0] != song->groups[0]->slides[0]);
        QVERIFY(song->groups[2]->slides.isEmpty());
        // Only the cue no group lists is ungrouped.
        QCOMPARE(song->groups[3]->name, QString());
        QCOMPARE(slideIDs(song->groups[3]), QStringList{QStringLiteral("C3")});
    }

    // Work is counted as one per slide plus one per text box, times the listings: 12 * 5 = 60, 200
    // * 41 = 8200 and 2000 * 501 = 1002000. The budget depends on the file size, and just the last
    // row exceeds it.
    void repeatedCuesStayWithinTheWorkBudget_data()
    {
        QTest::addColumn<int>("textBoxes");
        QTest::addColumn<int>("listings");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a chorus listed twelve times") << 4 << 12 << false;
        QTest::newRow("a large slide listed often") << 40 << 200 << false;
        // About 60 KB that would build a million text boxes.
        QTest::newRow("many boxes listed many times") << 500 << 2000 << true;
    }
    void repeatedCuesStayWithinTheWorkBudget()
    {
        QFETCH(int, textBoxes);
        QFETCH(int, listings);
        QFETCH(bool, refused);
        ProtoWriter base;
        // Each pass adds one text box: a slide element in field 1 holds an element in field 1,
        // whose text in field 13 carries the RTF in field 5.
        for (int i = 0; i < textBoxes; ++i)
            base.message(1, ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().bytes(5, rtf("x")))));
        QStringList listed;
        // Listing the same identifier again costs a few bytes in the file but builds the whole
        // slide once more, which is what the budget limits.
        for (int i = 0; i < listings; ++i)
            listed << QStringLiteral("C");
        ProtoWriter document = presentation();
        document.message(12, cueGroup(QStringLiteral("G"), QStringLiteral("Chorus"), listed))
            .message(13, cue(QStringLiteral("C"), base));
        QTemporaryDir dir;
        const QUrl url = writeFile(dir, QStringLiteral("Chorus.pro"), document.data());
        const qsizetype work = qsizetype(listings) * (1 + textBoxes);
        // Compares the table with workBudget first, so that a changed budget shows up here and not
        // as a puzzling failure of the import below.
        QCOMPARE(work > Pro7Importer::workBudget(document.data().size()), refused);
        try {
            const SongPtr song = Pro7Importer::song(url);
            QVERIFY(!refused);
            QCOMPARE(song->groups.first()->slides.size(), listings);
            QCOMPARE(song->groups.first()->slides.last()->elements.size(), textBoxes);
        } catch (const Pro7Importer::Error& e) {
            QVERIFY(refused);
            QCOMPARE(e.errorCase(), Pro7Importer::Error::Case::tooRepetitive);
            QCOMPARE(e.description(),
                     QStringLiteral("Chorus.pro: 같은 슬라이드가 너무 많이 반복되어 가져올 수 없습니다"));
        }
    }

    void groupWithoutItsGroupMessage()
    {
        ProtoWriter broken;
        // The damaged inner message costs the group its identifier, name and colour but not its
        // cues, which stand beside it in field 2.
        broken.bytes(1, QByteArray::fromHex("0b")).message(2, identifier(QStringLiteral("C1")));
        ProtoWriter colourless;
        colourless.message(1, ProtoWriter().message(1, identifier(QStringLiteral("G"))).string(2, QStringLiteral("V")));
        ProtoWriter document = presentation();
        document.message(12, broken).message(12, colourless).message(13, cue(QStringLiteral("C1")));
        const SongPtr song = parsed(document);
        QCOMPARE(song->groups.size(), 2);
        QVERIFY(isFreshUuid(song->groups[0]->uuid));
        QCOMPARE(song->groups[0]->name, QString());
        QCOMPARE(song->groups[0]->color, RVColor::clear);
        QCOMPARE(slideIDs(song->groups[0]), QStringList{QStringLiteral("C1")});
        QCOMPARE(song->groups[1]->uuid, QStringLiteral("G"));
        QCOMPARE(song->groups[1]->color, RVColor::clear);
    }

    // When two cues share an identifier, a group that lists it gets the later one, and the earlier
    // one does not go to a group of leftovers, because its identifier is listed. Without groups
    // both slides are kept in file order.
    void duplicateCueIdentifiers()
    {
        ProtoWriter grouped = presentation();
        grouped.message(12, cueGroup(QStringLiteral("G"), QStringLiteral("V"), {QStringLiteral("C")}))
            .message(13, cue(QStringLiteral("C"), {}, QStringLiteral("first")))
            .message(13, cue(QStringLiteral("C"), {}, QStringLiteral("second")));
        SongPtr song = parsed(grouped);
        QCOMPARE(song->groups.size(), 1);
        QCOMPARE(song->groups[0]->slides.size(), 1);
        QCOMPARE(song->groups[0]->slides[0]->label, QStringLiteral("second"));

        ProtoWriter ungrouped = presentation();
        ungrouped.message(13, cue(QStringLiteral("C"), {}, QStringLiteral("first")))
            .message(13, cue(QStringLiteral("C"), {}, QStringLiteral("second")));
        song = parsed(ungrouped);
        QCOMPARE(song->groups.size(), 1);
        QCOMPARE(song->groups[0]->slides.size(), 2);
        QCOMPARE(song->groups[0]->slides[0]->label, QStringLiteral("first"));
        QCOMPARE(song->groups[0]->slides[1]->label, QStringLiteral("second"));
    }

    // A group finds its cues by the text of their identifiers: bytes that are
    // not UTF-8 read as U+FFFD, so two such identifiers can name one cue.
    void groupsFindCuesByIdentifierText_data()
    {
        QTest::addColumn<QByteArray>("cueID");
        QTest::addColumn<QByteArray>("listedID");
        QTest::addColumn<bool>("found");
        QTest::newRow("the same ASCII") << QByteArray("C1") << QByteArray("C1") << true;
        QTest::newRow("the same Korean") << QByteArray("씨앗") << QByteArray("씨앗") << true;
        QTest::newRow("other ASCII") << QByteArray("C1") << QByteArray("C2") << false;
        QTest::newRow("a prefix") << QByteArray("C1") << QByteArray("C") << false;
        QTest::newRow("other Korean") << QByteArray("씨앗") << QByteArray("씨앚") << false;
        // 0xfe and 0xff both decode to U+FFFD, so the byte strings differ while their texts are
        // equal.
        QTest::newRow("not UTF-8, same text") << QByteArray("A\xfe") << QByteArray("A\xff") << true;
        QTest::newRow("not UTF-8, other text") << QByteArray("A\xfe") << QByteArray("B\xfe") << false;
    }

    void groupsFindCuesByIdentifierText()
    {
        QFETCH(QByteArray, cueID);
        QFETCH(QByteArray, listedID);
        QFETCH(bool, found);
        ProtoWriter group;
        // The identifiers are written as raw bytes because a QString could not carry the malformed
        // ones.
        group.message(1, identifier(QStringLiteral("G"))).message(2, ProtoWriter().bytes(1, listedID));
        ProtoWriter cueMessage;
        cueMessage.message(1, ProtoWriter().bytes(1, cueID)).string(2, QStringLiteral("label"));
        ProtoWriter document = presentation();
        document.message(12, group).message(13, cueMessage);
        const SongPtr song = parsed(document);
        QVERIFY(song);
        const QString text = QString::fromUtf8(cueID);
        if (found) {
            QCOMPARE(song->groups.size(), 1);
            QCOMPARE(slideIDs(song->groups[0]), QStringList{text});
        } else {
            // The group stays, empty; the cue goes to the group of unlisted cues.
            QCOMPARE(song->groups.size(), 2);
            QCOMPARE(song->groups[0]->slides.size(), 0);
            QCOMPARE(slideIDs(song->groups[1]), QStringList{text});
        }
    }

    void slideFieldsFromTheCue_data()
    {
        QTest::addColumn<QByteArray>("cueBytes");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<RVColor>("background");
        const RVColor red{1, 0, 0, 1};
        // A missing enabled flag means enabled, whereas protobuf's own default for a bool is
        // false, so the importer has to look at presence and not just at the value.
        QTest::newRow("no enabled field, no slide") << cue(QStringLiteral("C")).data() << true << RVColor::black;
        QTest::newRow("enabled 0") << cue(QStringLiteral("C")).varint(12, 0).data() << false << RVColor::black;
        QTest::newRow("enabled 1") << cue(QStringLiteral("C")).varint(12, 1).data() << true << RVColor::black;
        // Field 5 holds the colour and field 4 says whether it is drawn; the colour counts only
        // with the flag on.
        QTest::newRow("colour drawn")
            << cue(QStringLiteral("C"), ProtoWriter().boolean(4, true).message(5, colour(1, 0, 0))).data() << true
            << red;
        QTest::newRow("colour not drawn")
            << cue(QStringLiteral("C"), ProtoWriter().boolean(4, false).message(5, colour(1, 0, 0))).data() << true
            << RVColor::black;
        QTest::newRow("drawn without a colour")
            << cue(QStringLiteral("C"), ProtoWriter().boolean(4, true)).data() << true << RVColor::black;
        // 0x0f asks for wire type 7, which does not exist. The slide survives and takes the black
        // default.
        QTest::newRow("drawn colour that does not parse")
            << cue(QStringLiteral("C"), ProtoWriter().boolean(4, true).bytes(5, QByteArray::fromHex("0f"))).data()
            << true << RVColor::black;
    }
    void slideFieldsFromTheCue()
    {
        QFETCH(QByteArray, cueBytes);
        QFETCH(bool, enabled);
        QFETCH(RVColor, background);
        // The identifier comes from the caller; the C inside the cue is not used, as the next
        // check shows.
        const SlidePtr slide = Pro7Importer::slide(ProtoMessage(cueBytes), QStringLiteral("given"));
        QCOMPARE(slide->uuid, QStringLiteral("given"));
        QCOMPARE(slide->isEnabled, enabled);
        QCOMPARE(slide->backgroundColor, background);
        QCOMPARE(slide->hotKey, QString());
        QCOMPARE(slide->label, QString());
        QVERIFY(!slide->background);
        QVERIFY(slide->elements.isEmpty());
    }

    void labelIsTakenUntrimmed()
    {
        const SlidePtr slide = Pro7Importer::slide(
            ProtoMessage(cue(QStringLiteral("C"), {}, QStringLiteral(" Intro ")).data()), QStringLiteral("C"));
        QCOMPARE(slide->label, QStringLiteral(" Intro "));
    }

    void presentationSlideComesFromTheFirstActionThatHasOne()
    {
        const ProtoWriter slideA = ProtoWriter().message(1, ProtoWriter().message(6, size(100, 50)));
        const ProtoWriter slideB = ProtoWriter().message(1, ProtoWriter().message(6, size(200, 50)));
        ProtoWriter noSlide;
        noSlide.varint(1, 3);
        // Only the last field 23 of an action counts: this action's earlier one is hidden.
        ProtoWriter hidden;
        // The first field 23 holds slideA and the last just a varint, so this action has no slide.
        // Taking the earlier one would give 100 by 50 below instead of 200 by 50.
        hidden.message(23, ProtoWriter().message(2, slideA)).message(23, ProtoWriter().varint(1, 1));
        ProtoWriter withSlide;
        withSlide.message(23, ProtoWriter().message(2, slideB));
        ProtoWriter c;
        c.message(10, noSlide).message(10, hidden).message(10, withSlide);
        const auto found = Pro7Importer::presentationSlide(ProtoMessage(c.data()));
        QVERIFY(found);
        QCOMPARE(Pro7Importer::slideSize({ProtoMessage(c.data())}), QSizeF(200, 50));
        QVERIFY(!Pro7Importer::presentationSlide(ProtoMessage(ProtoWriter().message(10, noSlide).data())));
    }

    void slideSizeIsTheFirstPositiveOne_data()
    {
        QTest::addColumn<QList<QByteArray>>("cues");
        QTest::addColumn<QSizeF>("expected");
        const auto sized = [](const ProtoWriter& s) {
            return cue(QStringLiteral("C"), ProtoWriter().message(6, s)).data();
        };
        QTest::newRow("no cues") << QList<QByteArray>{} << QSizeF(1920, 1080);
        QTest::newRow("no sizes") << QList<QByteArray>{cue(QStringLiteral("C")).data()} << QSizeF(1920, 1080);
        // A zero width fails, 800 without a height fails, 1024 by 768 is the first with both sides
        // positive, and 1280 by 720 comes too late. Sides are not combined across cues.
        QTest::newRow("first positive wins")
            << QList<QByteArray>{sized(size(0, 768)), sized(ProtoWriter().doubleValue(1, 800)), sized(size(1024, 768)),
                                 sized(size(1280, 720))}
            << QSizeF(1024, 768);
        QTest::newRow("negative height") << QList<QByteArray>{sized(size(1024, -1))} << QSizeF(1920, 1080);
    }
    void slideSizeIsTheFirstPositiveOne()
    {
        QFETCH(QList<QByteArray>, cues);
        QFETCH(QSizeF, expected);
        QList<ProtoMessage> messages;
        for (const QByteArray& bytes : cues)
            messages << ProtoMessage(bytes);
        QCOMPARE(Pro7Importer::slideSize(messages), expected);
    }

    void authoredSizeMayComeFromAnUngroupedCue()
    {
        ProtoWriter document = presentation();
        // B is the only listed cue, yet A's size is used: the search runs over the cues in file
        // order without regard to the groups.
        document.message(12, cueGroup(QStringLiteral("G"), QStringLiteral("V"), {QStringLiteral("B")}))
            .message(13, cue(QStringLiteral("A"), ProtoWriter().message(6, size(1024, 768))))
            .message(13, cue(QStringLiteral("B"), ProtoWriter().message(6, size(1280, 720))));
        QCOMPARE(parsed(document)->authoredSize, QSizeF(1024, 768));
    }

    // Unknown groups are dropped from an arrangement and repeats are kept, so A, X, A becomes A,
    // A. An arrangement with no known group left disappears, and one without name or identifier
    // stays with a fresh uuid: three go in and two come out.
    void arrangementsKeepKnownGroupsOnly()
    {
        // Leaves out the fields for an empty name or identifier, so that they are truly missing in
        // the message rather than present and empty.
        const auto arrangementOf = [](const QString& name, const QStringList& ids, const QString& id = {}) {
            ProtoWriter w;
            if (!id.isEmpty())
                w.message(1, identifier(id));
            if (!name.isEmpty())
                w.string(2, name);
            for (const QString& group : ids)
                w.message(3, identifier(group));
            return w;
        };
        ProtoWriter document = presentation();
        document.message(12, cueGroup(QStringLiteral("A"), QStringLiteral("Verse"), {}))
            .message(12, cueGroup(QStringLiteral("B"), QStringLiteral("Chorus"), {}))
            .message(11, arrangementOf(QStringLiteral("normal"),
                                       {QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("A")},
                                       QStringLiteral("ARR")))
            .message(11, arrangementOf(QStringLiteral("none known"), {QStringLiteral("X"), QStringLiteral("Y")}))
            .message(11, arrangementOf(QString(), {QStringLiteral("B")}));
        const SongPtr song = parsed(document);
        QCOMPARE(song->arrangements.size(), 2);
        QCOMPARE(song->arrangements[0],
                 (SongArrangement{
                     QStringLiteral("normal"), QStringLiteral("ARR"), {QStringLiteral("A"), QStringLiteral("A")}}));
        QCOMPARE(song->arrangements[1].name, QString());
        QVERIFY(isFreshUuid(song->arrangements[1].uuid));
        QCOMPARE(song->arrangements[1].groupIDs, QStringList{QStringLiteral("B")});
    }

    void ccliCredits()
    {
        ProtoWriter full;
        full.string(1, QStringLiteral("John Newton"))
            .string(2, QStringLiteral("Traditional"))
            .string(3, QStringLiteral("Amazing Grace"))
            .string(4, QStringLiteral("Public Domain"))
            .varint(5, 1779)
            .varint(6, 0)
            .boolean(7, true);
        const CCLIInfo info = Pro7Importer::ccli(ProtoMessage(full.data()));
        // CCLIInfo starts with the title, which is field 3, and goes on with fields 1, 2, 4, 5 and
        // 6. The numbers become text, and a written 0 stays as 0 because the field is present.
        QCOMPARE(info, (CCLIInfo{QStringLiteral("Amazing Grace"), QStringLiteral("John Newton"),
                                 QStringLiteral("Traditional"), QStringLiteral("Public Domain"), QStringLiteral("1779"),
                                 QStringLiteral("0"), true}));

        ProtoWriter sparse;
        sparse.string(3, QString()).string(1, QStringLiteral("Author"));
        QCOMPARE(Pro7Importer::ccli(ProtoMessage(sparse.data())),
                 (CCLIInfo{std::nullopt, QStringLiteral("Author"), std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, false}));

        ProtoWriter document = presentation();
        document.message(14, full);
        QCOMPARE(parsed(document)->ccli.copyrightYear, std::optional(QStringLiteral("1779")));
        ProtoWriter broken = presentation();
        // Damaged credits do not stop the import; the song comes without them.
        broken.bytes(14, QByteArray::fromHex("0f"));
        QVERIFY(parsed(broken)->ccli.isEmpty());
    }

    void colourComponents()
    {
        // A missing alpha reads as 0 and not as opaque, so a colour written without it is fully
        // transparent.
        QCOMPARE(Pro7Importer::color(ProtoMessage(colour(0.25f, 0.5f, 1, std::nullopt).data())),
                 (RVColor{0.25, 0.5, 1, 0}));
        QCOMPARE(Pro7Importer::color(ProtoMessage()), RVColor::clear);
        // Floats are widened, not rounded to a decimal.
        QCOMPARE(Pro7Importer::color(ProtoMessage(colour(0.1f, 0, 0).data())).red, double(0.1f));
    }

    // A song may hold no NaN or infinity (it could never be saved again): such
    // a number reads as a field that is not there.
    void nonFiniteNumbersReadAsAbsent()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        QCOMPARE(Pro7Importer::color(ProtoMessage(colour(nan, 0.5f, -std::numeric_limits<float>::infinity()).data())),
                 (RVColor{0, 0.5, 0, 1}));

        ProtoWriter r;
        r.message(1, ProtoWriter().doubleValue(1, std::nan("")).doubleValue(2, 100)).message(2, size(infinity, 880));
        QCOMPARE(Pro7Importer::rect(ProtoMessage(r.data())), (RVRect3D{0, 100, 0, 0, 880}));

        ProtoWriter s;
        // Damages angle, distance, radius and opacity at once. A NaN must not reach the sine and
        // cosine, since it would spread to both offsets.
        s.doubleValue(2, std::nan("")).doubleValue(3, infinity).doubleValue(4, -infinity).doubleValue(6, std::nan(""));
        s.message(5, colour(1, nan, 0, nan)).boolean(7, true);
        const auto shadow = Pro7Importer::shadow(ProtoMessage(s.data()));
        QVERIFY(shadow);
        QCOMPARE(shadow->radius, 0.0);
        QCOMPARE(shadow->offset, QSizeF(0, 0));
        QCOMPARE(shadow->color, (RVColor{1, 0, 0, 0}));

        // The whole song, its group colour and slide size damaged, saves.
        ProtoWriter group;
        group.message(1, identifier(QStringLiteral("G"))).string(2, QStringLiteral("V")).message(3, colour(nan, 0, 0));
        ProtoWriter document = presentation();
        document.message(12, ProtoWriter().message(1, group).message(2, identifier(QStringLiteral("C"))))
            .message(13, cue(QStringLiteral("C"), ProtoWriter().message(6, size(std::nan(""), 768))));
        const SongPtr song = parsed(document);
        QCOMPARE(song->groups[0]->color, (RVColor{0, 0, 0, 1}));
        // The encoder is run on the finished song to show that no non-finite number is left to
        // stop it from being saved.
        QVERIFY(!SongCodec::encode(*song).isEmpty());
    }

    void frameFromOriginAndSize()
    {
        ProtoWriter r;
        r.message(1, ProtoWriter().doubleValue(1, 150).doubleValue(2, 100)).message(2, size(1620, 880));
        QCOMPARE(Pro7Importer::rect(ProtoMessage(r.data())), (RVRect3D{150, 100, 0, 1620, 880}));
        ProtoWriter partial;
        partial.message(1, ProtoWriter().doubleValue(2, 7)).bytes(2, QByteArray::fromHex("0b"));
        QCOMPARE(Pro7Importer::rect(ProtoMessage(partial.data())), (RVRect3D{0, 7, 0, 0, 0}));
    }

    // A point is nearly always its two doubles in order; every other shape reads the same way.
    void originInAnyShape_data()
    {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("x, then y") << ProtoWriter().doubleValue(1, 150).doubleValue(2, 100).data() << 150.0 << 100.0;
        QTest::newRow("y, then x") << ProtoWriter().doubleValue(2, 100).doubleValue(1, 150).data() << 150.0 << 100.0;
        // Fields are read to the end: x is 1 at first and 3 later, and 3 stays.
        QTest::newRow("x again after y: the last wins")
            << ProtoWriter().doubleValue(1, 1).doubleValue(2, 2).doubleValue(1, 3).data() << 3.0 << 2.0;
        QTest::newRow("another field beside them")
            << ProtoWriter().doubleValue(1, 150).doubleValue(2, 100).varint(3, 1).data() << 150.0 << 100.0;
        // Both doubles are complete, but the unclosed group start makes the message invalid, and
        // then neither counts. A reader that stopped after the second double would return 150 and
        // 100.
        QTest::newRow("both, then bytes that do not parse")
            << ProtoWriter().doubleValue(1, 150).doubleValue(2, 100).data() + QByteArray::fromHex("0b") << 0.0 << 0.0;
        // Each double takes a key byte and 8 bytes, 18 in all; 17 are left, so y runs past the end
        // and x is dropped with it.
        QTest::newRow("y cut short") << ProtoWriter().doubleValue(1, 150).doubleValue(2, 100).data().chopped(1) << 0.0
                                     << 0.0;
    }

    void originInAnyShape()
    {
        QFETCH(QByteArray, origin);
        QFETCH(double, x);
        QFETCH(double, y);
        ProtoWriter r;
        r.bytes(1, origin).message(2, size(1620, 880));
        QCOMPARE(Pro7Importer::rect(ProtoMessage(r.data())), (RVRect3D{x, y, 0, 1620, 880}));
    }

    void shadowFromAngleAndDistance()
    {
        ProtoWriter s;
        // The offset is distance * cos(angle) across and distance * sin(angle) down the height,
        // with the angle in degrees: 90 and 10 give 0 and 10.
        s.doubleValue(2, 90)
            .doubleValue(3, 10)
            .doubleValue(4, 4)
            .message(5, colour(1, 0, 0, 0.8f))
            .doubleValue(6, 0.5)
            .boolean(7, true);
        const auto result = Pro7Importer::shadow(ProtoMessage(s.data()));
        QVERIFY(result);
        QCOMPARE(result->radius, 4.0);
        QCOMPARE(result->color.red, 1.0);
        // The colour's own alpha is multiplied by the opacity in field 6: 0.8 * 0.5 = 0.4. 0.8f is
        // not exactly 0.8, hence the tolerance.
        QVERIFY(std::abs(result->color.alpha - 0.4) < 1e-6);
        QVERIFY(std::abs(result->offset.width()) < 1e-9);
        QVERIFY(std::abs(result->offset.height() - 10) < 1e-9);

        ProtoWriter angled;
        angled.doubleValue(2, 315).doubleValue(3, 5).boolean(7, true);
        const auto other = Pro7Importer::shadow(ProtoMessage(angled.data()));
        QVERIFY(other);
        QCOMPARE(other->color, RVColor::black);
        QCOMPARE(other->radius, 0.0);
        // At 315 degrees the cosine is about 0.7071 and the sine its negative, so a distance of 5
        // gives roughly 3.54 and -3.54.
        QVERIFY(std::abs(other->offset.width() - 5 * std::sqrt(0.5)) < 1e-9);
        QVERIFY(std::abs(other->offset.height() + 5 * std::sqrt(0.5)) < 1e-9);

        ProtoWriter off = s;
        // The copy already has field 7 set to true; the appended false comes later and wins.
        off.boolean(7, false);
        QVERIFY(!Pro7Importer::shadow(ProtoMessage(off.data())));
        ProtoWriter unflagged;
        // Without the flag there is no shadow, even with distance and radius present: here missing
        // means off, unlike the enabled flag of a cue.
        unflagged.doubleValue(3, 10).doubleValue(4, 4);
        QVERIFY(!Pro7Importer::shadow(ProtoMessage(unflagged.data())));
    }

    // Valid UTF-8 outside ASCII is rewritten as RTF unicode escapes; the rows with pure ASCII or
    // malformed UTF-8 expect their bytes back unchanged.
    void rawUTF8BecomesEscapes_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("pure ascii") << QByteArray("{\\rtf1 caf\\'e9 \\u8217 x}")
                                    << QByteArray("{\\rtf1 caf\\'e9 \\u8217 x}");
        // U+00E9 is 233. uc0 tells an RTF reader that no substitute character follows, and the
        // space ends the control word, so it does not show up as text.
        QTest::newRow("e acute") << QStringLiteral("caf\u00e9!").toUtf8() << QByteArray("caf\\uc0\\u233 !");
        // The escape takes a signed 16-bit number: U+AC00 is 44032, and 44032 - 65536 = -21504.
        QTest::newRow("hangul") << QStringLiteral("가").toUtf8() << QByteArray("\\uc0\\u-21504 ");
        QTest::newRow("right single quote") << QStringLiteral("\u2019").toUtf8() << QByteArray("\\uc0\\u8217 ");
        // U+1F600 is the pair D83D DE00, and each half is escaped on its own: 55357 - 65536 =
        // -10179 and 56832 - 65536 = -8704.
        QTest::newRow("emoji: two surrogates")
            << QString::fromUcs4(U"\U0001F600").toUtf8() << QByteArray("\\uc0\\u-10179 \\uc0\\u-8704 ");
        QTest::newRow("invalid byte") << QByteArray("a\xff"
                                                    "b")
                                      << QByteArray("a\xff"
                                                    "b");
        QTest::newRow("latin-1, not utf-8") << QByteArray("caf\xe9") << QByteArray("caf\xe9");
        // A slash spelled in two bytes, which UTF-8 forbids, so it must not be decoded to a slash.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\xc0\xaf");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\xed\xa0\x80");
        // These are the first two of the three bytes of U+AC00 after an x.
        QTest::newRow("cut sequence") << QByteArray("x\xea\xb0") << QByteArray("x\xea\xb0");
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void rawUTF8BecomesEscapes()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(Pro7Importer::repairRTF(input), expected);
    }
};

// Creates a QCoreApplication without GUI support, which is enough because the tests supply the
// font lookup themselves.
QTEST_GUILESS_MAIN(tst_Pro7Importer)
#include "tst_Pro7Importer.moc"

// Reading ProPresenter 7 presentations into songs: documents built here field
// by field, and the real files of the corpus.
#include "ProtoWriter.h"

#include <SongKit/FontAvailability.h>
#include <SongKit/Pro7Importer.h>
#include <SongKit/Slide.h>
#include <SongKit/SlideGroup.h>
#include <SongKit/Song.h>
#include <SongKit/TextElement.h>

#include <Platform/Error.h>

#include <Support/TestSupport.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace vesperon;
using test::ProtoWriter;

Q_DECLARE_METATYPE(VerticalAlignment)

namespace {

ProtoWriter identifier(const QString& id)
{
    return ProtoWriter().string(1, id);
}

ProtoWriter colour(float red, float green, float blue, std::optional<float> alpha = 1.0f)
{
    ProtoWriter w;
    w.floatValue(1, red).floatValue(2, green).floatValue(3, blue);
    if (alpha)
        w.floatValue(4, *alpha);
    return w;
}

ProtoWriter size(double width, double height)
{
    return ProtoWriter().doubleValue(1, width).doubleValue(2, height);
}

// A cue whose one action carries the presentation slide.
ProtoWriter cue(const QString& id, const ProtoWriter& baseSlide = {}, const QString& label = {})
{
    ProtoWriter presentationSlide;
    presentationSlide.message(1, baseSlide);
    ProtoWriter action;
    action.message(23, ProtoWriter().message(2, presentationSlide));
    ProtoWriter w;
    w.message(1, identifier(id));
    if (!label.isEmpty())
        w.string(2, label);
    w.message(10, action);
    return w;
}

ProtoWriter cueGroup(const QString& groupID, const QString& name, const QStringList& cueIDs)
{
    ProtoWriter group;
    group.message(1, identifier(groupID)).string(2, name).message(3, colour(0.1f, 0.2f, 0.3f));
    ProtoWriter w;
    w.message(1, group);
    for (const QString& id : cueIDs)
        w.message(2, identifier(id));
    return w;
}

// The top-level message with the field that marks a presentation.
ProtoWriter presentation()
{
    return ProtoWriter().message(1, ProtoWriter().varint(1, 1));
}

SongPtr parsed(const ProtoWriter& document, const QUrl& url = QUrl::fromLocalFile(QStringLiteral("/songs/x.pro")))
{
    return Pro7Importer::parse(ProtoMessage(document.data()), url);
}

QStringList slideIDs(const SlideGroupPtr& group)
{
    QStringList ids;
    for (const SlidePtr& slide : group->slides)
        ids << slide->uuid;
    return ids;
}

// An RTF document around a body, as ProPresenter writes it: one font, red as colour 1.
QByteArray rtf(const QByteArray& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fnil\\fcharset0 Helvetica Neue;}"
           "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\qc " +
           body + "}";
}

// The fonts this machine has, as far as these tests are concerned: the
// answers must not depend on the fonts of the machine that runs them.
std::optional<InstalledFont> testFonts(const QString& name)
{
    if (name != QStringLiteral("Helvetica Neue") && name != QStringLiteral("HelveticaNeue"))
        return std::nullopt;
    return InstalledFont{name, QStringLiteral("Regular"), name, name, 400, false};
}

bool isFreshUuid(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return form.match(text).hasMatch();
}

QUrl writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return QUrl::fromLocalFile(path);
}

} // namespace

class tst_Pro7Importer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FontAvailability::setLookup(testFonts); }
    void cleanupTestCase() { FontAvailability::setLookup({}); }

    void fileExtensions() { QCOMPARE(Pro7Importer::fileExtensions(), QStringList{QStringLiteral("pro")}); }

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

    void notAPresentation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text: third byte is a key of wire type 4") << QByteArray("Hello");
        QTest::newRow("truncated message") << QByteArray::fromHex("0a05");
        QTest::newRow("message without field 1") << ProtoWriter().string(3, QStringLiteral("Title")).data();
        QTest::newRow("field 1 is a varint") << ProtoWriter().varint(1, 5).string(3, QStringLiteral("T")).data();
        QTest::newRow("field 1 does not parse") << ProtoWriter().bytes(1, QByteArray::fromHex("0b")).data();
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
        document.message(2, identifier(QString())).string(6, QString()).string(7, QString());
        const SongPtr song = parsed(document);
        QVERIFY(isFreshUuid(song->uuid));
        QCOMPARE(song->storedTitle, QString());
        QVERIFY(!song->category);
        QVERIFY(!song->notes);
    }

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

    void groupWithoutItsGroupMessage()
    {
        ProtoWriter broken;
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

    void slideFieldsFromTheCue_data()
    {
        QTest::addColumn<QByteArray>("cueBytes");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<RVColor>("background");
        const RVColor red{1, 0, 0, 1};
        QTest::newRow("no enabled field, no slide") << cue(QStringLiteral("C")).data() << true << RVColor::black;
        QTest::newRow("enabled 0") << cue(QStringLiteral("C")).varint(12, 0).data() << false << RVColor::black;
        QTest::newRow("enabled 1") << cue(QStringLiteral("C")).varint(12, 1).data() << true << RVColor::black;
        QTest::newRow("colour drawn")
            << cue(QStringLiteral("C"), ProtoWriter().boolean(4, true).message(5, colour(1, 0, 0))).data() << true
            << red;
        QTest::newRow("colour not drawn")
            << cue(QStringLiteral("C"), ProtoWriter().boolean(4, false).message(5, colour(1, 0, 0))).data() << true
            << RVColor::black;
        QTest::newRow("drawn without a colour")
            << cue(QStringLiteral("C"), ProtoWriter().boolean(4, true)).data() << true << RVColor::black;
        QTest::newRow("drawn colour that does not parse")
            << cue(QStringLiteral("C"), ProtoWriter().boolean(4, true).bytes(5, QByteArray::fromHex("0f"))).data()
            << true << RVColor::black;
    }
    void slideFieldsFromTheCue()
    {
        QFETCH(QByteArray, cueBytes);
        QFETCH(bool, enabled);
        QFETCH(RVColor, background);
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
        document.message(12, cueGroup(QStringLiteral("G"), QStringLiteral("V"), {QStringLiteral("B")}))
            .message(13, cue(QStringLiteral("A"), ProtoWriter().message(6, size(1024, 768))))
            .message(13, cue(QStringLiteral("B"), ProtoWriter().message(6, size(1280, 720))));
        QCOMPARE(parsed(document)->authoredSize, QSizeF(1024, 768));
    }

    void arrangementsKeepKnownGroupsOnly()
    {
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
        broken.bytes(14, QByteArray::fromHex("0f"));
        QVERIFY(parsed(broken)->ccli.isEmpty());
    }

    void colourComponents()
    {
        QCOMPARE(Pro7Importer::color(ProtoMessage(colour(0.25f, 0.5f, 1, std::nullopt).data())),
                 (RVColor{0.25, 0.5, 1, 0}));
        QCOMPARE(Pro7Importer::color(ProtoMessage()), RVColor::clear);
        // Floats are widened, not rounded to a decimal.
        QCOMPARE(Pro7Importer::color(ProtoMessage(colour(0.1f, 0, 0).data())).red, double(0.1f));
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

    void shadowFromAngleAndDistance()
    {
        ProtoWriter s;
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
        QVERIFY(std::abs(result->color.alpha - 0.4) < 1e-6);
        QVERIFY(std::abs(result->offset.width()) < 1e-9);
        QVERIFY(std::abs(result->offset.height() - 10) < 1e-9);

        ProtoWriter angled;
        angled.doubleValue(2, 315).doubleValue(3, 5).boolean(7, true);
        const auto other = Pro7Importer::shadow(ProtoMessage(angled.data()));
        QVERIFY(other);
        QCOMPARE(other->color, RVColor::black);
        QCOMPARE(other->radius, 0.0);
        QVERIFY(std::abs(other->offset.width() - 5 * std::sqrt(0.5)) < 1e-9);
        QVERIFY(std::abs(other->offset.height() + 5 * std::sqrt(0.5)) < 1e-9);

        ProtoWriter off = s;
        off.boolean(7, false);
        QVERIFY(!Pro7Importer::shadow(ProtoMessage(off.data())));
        ProtoWriter unflagged;
        unflagged.doubleValue(3, 10).doubleValue(4, 4);
        QVERIFY(!Pro7Importer::shadow(ProtoMessage(unflagged.data())));
    }

    void rawUTF8BecomesEscapes_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("pure ascii") << QByteArray("{\\rtf1 caf\\'e9 \\u8217 x}")
                                    << QByteArray("{\\rtf1 caf\\'e9 \\u8217 x}");
        QTest::newRow("e acute") << QStringLiteral("caf\u00e9!").toUtf8() << QByteArray("caf\\uc0\\u233 !");
        QTest::newRow("hangul") << QStringLiteral("가").toUtf8() << QByteArray("\\uc0\\u-21504 ");
        QTest::newRow("right single quote") << QStringLiteral("\u2019").toUtf8() << QByteArray("\\uc0\\u8217 ");
        QTest::newRow("emoji: two surrogates")
            << QString::fromUcs4(U"\U0001F600").toUtf8() << QByteArray("\\uc0\\u-10179 \\uc0\\u-8704 ");
        QTest::newRow("invalid byte") << QByteArray("a\xff"
                                                    "b")
                                      << QByteArray("a\xff"
                                                    "b");
        QTest::newRow("latin-1, not utf-8") << QByteArray("caf\xe9") << QByteArray("caf\xe9");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\xc0\xaf");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\xed\xa0\x80");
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

    void textElementFields()
    {
        ProtoWriter text;
        text.message(4, ProtoWriter().doubleValue(2, 90).doubleValue(3, 10).doubleValue(4, 3).boolean(7, true))
            .bytes(5, rtf(QByteArrayLiteral("\\f0\\fs84 \\cf1 Amazing grace")))
            .varint(6, 2)
            .varint(7, 1);
        ProtoWriter element;
        element.message(1, identifier(QStringLiteral("E1")))
            .message(3, ProtoWriter()
                            .message(1, ProtoWriter().doubleValue(1, 150).doubleValue(2, 100))
                            .message(2, size(1620, 880)))
            .doubleValue(5, 0.5)
            .message(13, text);
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QCOMPARE(result->uuid, QStringLiteral("E1"));
        QCOMPARE(result->frame, (RVRect3D{150, 100, 0, 1620, 880}));
        QCOMPARE(result->verticalAlignment, VerticalAlignment::bottom);
        QCOMPARE(result->opacity, 0.5);
        QCOMPARE(result->useAllCaps, false);
        QCOMPARE(result->adjustsHeightToFit, true);
        QVERIFY(result->shadow);
        QCOMPARE(result->shadow->radius, 3.0);
        QVERIFY(std::abs(result->shadow->offset.height() - 10) < 1e-9);
        QVERIFY(!result->stroke);
        QVERIFY(!result->placedByHand);
        QVERIFY(!result->captionScale);
        QCOMPARE(result->plainText(), QStringLiteral("Amazing grace"));
        QCOMPARE(result->runs.size(), 1);
        QCOMPARE(result->runs[0].style.fontName, QStringLiteral("Helvetica Neue"));
        QCOMPARE(result->runs[0].style.pointSize, 42.0);
        QCOMPARE(result->runs[0].style.color, (RVColor{1, 0, 0, 1}));
    }

    void textElementDefaults_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<VerticalAlignment>("alignment");
        const QByteArray rtfBytes = rtf("plain");
        QTest::newRow("nothing set") << ProtoWriter().bytes(5, rtfBytes).data() << 1.0 << VerticalAlignment::top;
        QTest::newRow("middle") << ProtoWriter().bytes(5, rtfBytes).varint(6, 1).data() << 1.0
                                << VerticalAlignment::middle;
        QTest::newRow("alignment beyond 64-bit signed")
            << ProtoWriter().bytes(5, rtfBytes).varint(6, (quint64(1) << 63) + 1).data() << 1.0
            << VerticalAlignment::top;
    }
    void textElementDefaults()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, opacity);
        QFETCH(VerticalAlignment, alignment);
        ProtoWriter element;
        element.doubleValue(5, 0).bytes(13, text);
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QVERIFY(isFreshUuid(result->uuid));
        QCOMPARE(result->frame, RVRect3D{});
        QCOMPARE(result->opacity, opacity);
        QCOMPARE(result->verticalAlignment, alignment);
        QCOMPARE(result->adjustsHeightToFit, false);
        QVERIFY(!result->shadow);
    }

    void elementsWithoutReadableTextAreDropped_data()
    {
        QTest::addColumn<QByteArray>("slideElement");
        const ProtoWriter text = ProtoWriter().bytes(5, rtf("words"));
        QTest::newRow("no graphic element") << ProtoWriter().varint(2, 1).data();
        QTest::newRow("graphic element does not parse") << ProtoWriter().bytes(1, QByteArray::fromHex("0b")).data();
        QTest::newRow("hidden") << ProtoWriter().message(1, ProtoWriter().message(13, text).boolean(15, true)).data();
        QTest::newRow("no text") << ProtoWriter().message(1, ProtoWriter().doubleValue(5, 1)).data();
        QTest::newRow("text does not parse")
            << ProtoWriter().message(1, ProtoWriter().bytes(13, QByteArray::fromHex("0b"))).data();
        QTest::newRow("no RTF")
            << ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().varint(6, 1))).data();
        QTest::newRow("empty RTF")
            << ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().bytes(5, {}))).data();
        QTest::newRow("not RTF")
            << ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().bytes(5, "just words"))).data();
    }
    void elementsWithoutReadableTextAreDropped()
    {
        QFETCH(QByteArray, slideElement);
        QVERIFY(!Pro7Importer::textElement(ProtoMessage(slideElement)));
    }

    void hiddenElementFalseStays()
    {
        ProtoWriter element;
        element.message(13, ProtoWriter().bytes(5, rtf("shown"))).boolean(15, false);
        QVERIFY(Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data())));
    }

    void rtfThatReadsAsEmptyKeepsTheElementWithoutRuns()
    {
        ProtoWriter element;
        element.message(13, ProtoWriter().bytes(5, rtf(QByteArray())));
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QVERIFY(result->runs.isEmpty());
    }

    void rawUTF8InRTFReadsAsItsCharacters()
    {
        ProtoWriter element;
        element.message(13, ProtoWriter().bytes(5, rtf(QStringLiteral("가 caf\u00e9 \u2019 \\'e4").toUtf8())));
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QCOMPARE(result->plainText(), QStringLiteral("가 caf\u00e9 \u2019 \u00e4"));
    }

    void missingFontKeepsItsName()
    {
        const QByteArray missing = "{\\rtf1\\ansi{\\fonttbl\\f0\\fnil\\fcharset0 NoSuchFont-Vesperon;}\\f0\\fs60 Text}";
        ProtoWriter element;
        element.message(13, ProtoWriter().bytes(5, missing));
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QCOMPARE(result->style().fontName, QStringLiteral("NoSuchFont-Vesperon"));
        QCOMPARE(result->style().pointSize, 30.0);
    }

    void outline()
    {
        ProtoWriter element;
        element.message(13, ProtoWriter().bytes(5, rtf("\\outl0\\strokewidth-40 \\strokec1 Outlined")));
        const TextElementPtr result = Pro7Importer::textElement(ProtoMessage(ProtoWriter().message(1, element).data()));
        QVERIFY(result);
        QVERIFY(result->stroke);
        // \strokewidth counts twentieths: -40 is an outline of 2 around filled letters.
        QCOMPARE(result->stroke->width, 2.0);
        QCOMPARE(result->stroke->color, (RVColor{1, 0, 0, 1}));
    }

    void slideElementsAndNotes()
    {
        ProtoWriter base;
        base.message(1, ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().bytes(5, rtf("one")))))
            .message(1, ProtoWriter().message(1, ProtoWriter().doubleValue(5, 1)))
            .message(1, ProtoWriter().message(1, ProtoWriter().message(13, ProtoWriter().bytes(5, rtf("two")))));
        ProtoWriter presentationSlide;
        presentationSlide.message(1, base).message(2,
                                                   ProtoWriter().bytes(1, rtf("\\par  Capo 2 \\u-21504 \\par\\par ")));
        ProtoWriter c;
        c.message(1, identifier(QStringLiteral("C")))
            .message(10, ProtoWriter().message(23, ProtoWriter().message(2, presentationSlide)));
        const SlidePtr slide = Pro7Importer::slide(ProtoMessage(c.data()), QStringLiteral("C"));
        QCOMPARE(slide->elements.size(), 2);
        QCOMPARE(slide->combinedText(), QStringLiteral("one\ntwo"));
        QCOMPARE(slide->notes, QStringLiteral("Capo 2 가"));
    }

    void notesWithoutABaseSlide()
    {
        ProtoWriter presentationSlide;
        presentationSlide.message(2, ProtoWriter().bytes(1, rtf("Only notes")));
        ProtoWriter c;
        c.message(10, ProtoWriter().message(23, ProtoWriter().message(2, presentationSlide)));
        const SlidePtr slide = Pro7Importer::slide(ProtoMessage(c.data()), QStringLiteral("C"));
        QCOMPARE(slide->notes, QStringLiteral("Only notes"));
        QCOMPARE(slide->backgroundColor, RVColor::black);
        QVERIFY(slide->elements.isEmpty());
    }

    void corpusSongs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("groupNames");
        QTest::addColumn<QList<int>>("slidesPerGroup");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Amazing Grace") << "Amazing Grace.pro"
                                       << "Amazing Grace" << QStringList{"Verse 1", "Verse 2"} << QList<int>{2, 1}
                                       << QStringList{
                                              "Amazing grace how sweet the sound\nThat saved a wretch like me",
                                              "I once was lost but now am found\nWas blind but now I see",
                                              "'Twas grace that taught my heart to fear\nAnd grace my fears relieved"};
        QTest::newRow("Stille Nacht") << "Stille Nacht.pro"
                                      << "Stille Nacht" << QStringList{"Strophe"} << QList<int>{1}
                                      << QStringList{QStringLiteral(
                                             "Stille Nacht, heilige Nacht\nAlles schläft, einsam wacht")};
        QTest::newRow("Doxology") << "Doxology.pro"
                                  << "Doxology" << QStringList{"Verse"} << QList<int>{2}
                                  << QStringList{
                                         "Praise God from whom all blessings flow\nPraise Him all creatures here below",
                                         "Praise Him above ye heavenly host\nPraise Father Son and Holy Ghost"};
        QTest::newRow("Café Über Test") << QStringLiteral("Café Über Test.pro") << QStringLiteral("Café Über Test")
                                        << QStringList{"Vers"} << QList<int>{1}
                                        << QStringList{
                                               QStringLiteral("Zeile mit Umlauten: ä ö ü ß\nWeitere Zeile: é è à")};
    }
    void corpusSongs()
    {
        VESPERON_REQUIRE_CORPUS();
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QStringList, groupNames);
        QFETCH(QList<int>, slidesPerGroup);
        QFETCH(QStringList, texts);
        const QUrl url = QUrl::fromLocalFile(test::corpusFile(QStringLiteral("pro7/") + file));
        const SongPtr song = Pro7Importer::song(url);
        QCOMPARE(song->title(), title);
        QCOMPARE(song->fileURL, std::optional(url));
        QCOMPARE(song->authoredSize, QSizeF(1920, 1080));
        QStringList names;
        QList<int> counts;
        for (const SlideGroupPtr& group : song->groups) {
            names << group->name;
            counts << int(group->slides.size());
        }
        QCOMPARE(names, groupNames);
        QCOMPARE(counts, slidesPerGroup);
        QStringList slideTexts;
        for (const SlidePtr& slide : song->slides()) {
            slideTexts << slide->combinedText();
            QVERIFY(slide->isEnabled);
            QCOMPARE(slide->backgroundColor, RVColor::black);
            QCOMPARE(slide->textElements().size(), 1);
            const TextElementPtr text = slide->textElements().first();
            QCOMPARE(text->frame, (RVRect3D{150, 100, 0, 1620, 880}));
            QCOMPARE(text->verticalAlignment, VerticalAlignment::middle);
            QCOMPARE(text->opacity, 1.0);
            QCOMPARE(text->style().fontName, QStringLiteral("HelveticaNeue"));
            QCOMPARE(text->style().pointSize, 42.0);
            QCOMPARE(text->style().color, (RVColor{1, 1, 1, 1}));
            QCOMPARE(text->style().alignment, 1);
        }
        QCOMPARE(slideTexts, texts);
        // Every song plays its groups in file order in its one arrangement.
        QCOMPARE(song->arrangements.size(), 1);
        QCOMPARE(song->arrangements[0].name, QStringLiteral("normal"));
        QStringList groupIDs;
        for (const SlideGroupPtr& group : song->groups)
            groupIDs << group->uuid;
        QCOMPARE(song->arrangements[0].groupIDs, groupIDs);
        QVERIFY(song->ccli.isEmpty());
    }

    void corpusEmptyFile()
    {
        VESPERON_REQUIRE_CORPUS();
        const QUrl url = QUrl::fromLocalFile(test::corpusFile(QStringLiteral("pro7/_empty.pro")));
        try {
            Pro7Importer::song(url);
            QFAIL("no error");
        } catch (const Pro7Importer::Error& e) {
            QCOMPARE(e.errorCase(), Pro7Importer::Error::Case::empty);
            QCOMPARE(e.description(), QStringLiteral("_empty.pro: 빈 파일입니다"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_Pro7Importer)
#include "tst_Pro7Importer.moc"

// A ProPresenter 6 document as a live view of its XML: loading and its
// failures, the document's fields with their defaults, groups, slides and writing.
#include <SongKit/ProPresenter/Pro6Document.h>

#include <Platform/Core/Error.h>

#include <Support/Pro6Xml.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
namespace pro6 = vesperon::test::pro6;

namespace {

using pro6::group;
using pro6::groups;

// A document as a file begins.
QByteArray presentation(const QByteArray& rootAttributes, const QByteArray& body = {})
{
    return pro6::withDeclaration(pro6::presentation(rootAttributes, body));
}

// The URL just names the document: it feeds the title and the error texts and is not read from, so
// the paths used below need not exist.
Pro6Document load(const QByteArray& bytes, std::optional<QUrl> url = std::nullopt)
{
    return Pro6Document(bytes, std::move(url));
}

} // namespace

// No state is kept between cases. A slot ending in _data fills the table for the slot of the same
// name, which QTest then runs once per row.
class tst_Pro6Document : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no song title in the XML, title() falls back to the file name and, without a URL, to
    // "Untitled". A missing width and height read as 1920 by 1080.
    void emptyPresentationLoads()
    {
        const Pro6Document memory = load(presentation(""));
        QVERIFY(memory.groups().isEmpty());
        QVERIFY(memory.slides().isEmpty());
        QCOMPARE(memory.title(), QStringLiteral("Untitled"));
        QVERIFY(!memory.fileURL());
        QCOMPARE(memory.authoredSize(), QSizeF(1920, 1080));
        // Just the last suffix is dropped, so a dot inside a song's name survives.
        const Pro6Document named = load(presentation(""), QUrl::fromLocalFile(QStringLiteral("/songs/Holy.Holy.pro6")));
        QCOMPARE(named.title(), QStringLiteral("Holy.Holy"));
    }

    // Well-formed XML whose root has the wrong name. The match is exact: neither a lower-case
    // spelling nor a prefixed name with the right local part is accepted. The named column decides
    // whether a URL is given, and so how the message begins.
    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("expected");
        const QString notPresentation = QStringLiteral(": root element is not RVPresentationDocument");
        QTest::newRow("other root") << QByteArray("<Presentation/>") << true << "Song.pro6" + notPresentation;
        QTest::newRow("other case") << QByteArray("<rvpresentationdocument/>") << true << "Song.pro6" + notPresentation;
        QTest::newRow("prefixed") << QByteArray("<p:RVPresentationDocument xmlns:p=\"urn:x\"/>") << true
                                  << "Song.pro6" + notPresentation;
        QTest::newRow("in memory") << QByteArray("<Other/>") << false << "<memory>" + notPresentation;
    }
    void loadFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, named);
        QFETCH(QString, expected);
        try {
            load(bytes,
                 named ? std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/x/Song.pro6"))) : std::nullopt);
            // QFAIL ends the case, so a load that does not throw cannot pass unnoticed.
            QFAIL("no error");
        } catch (const Pro6Document::Error& e) {
            QCOMPARE(e.errorCase(), Pro6Document::Error::Case::notAPresentation);
            QCOMPARE(e.description(), expected);
        }
    }

    // Bytes that do not parse give a different error case from a wrong root: unreadable rather
    // than notAPresentation.
    void unparsableBytesAreUnreadable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("Amazing grace, how sweet the sound");
        // The body holds an unfinished start tag, so the XML is malformed wherever the cut at 90
        // bytes falls.
        QTest::newRow("truncated") << presentation("width=\"1024\"", groups("<RVSlideGrouping")).left(90);
    }
    void unparsableBytesAreUnreadable()
    {
        QFETCH(QByteArray, bytes);
        try {
            load(bytes);
            QFAIL("no error");
        } catch (const Pro6Document::Error& e) {
            QCOMPARE(e.errorCase(), Pro6Document::Error::Case::unreadable);
            QVERIFY2(e.description().startsWith(QStringLiteral("<memory>: could not be read — ")),
                     qPrintable(e.description()));
            QVERIFY(!e.underlying().isEmpty());
        }
    }

    void missingFileIsUnreadable()
    {
        QTemporaryDir dir;
        const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.pro6")));
        try {
            // This constructor reads the file itself. The directory exists but the file was not
            // created. The error keeps the full URL, while its message shows the file name alone.
            Pro6Document document(url);
            QFAIL("no error");
        } catch (const Pro6Document::Error& e) {
            QCOMPARE(e.errorCase(), Pro6Document::Error::Case::unreadable);
            QCOMPARE(e.url(), url);
            QVERIFY(e.description().startsWith(QStringLiteral("gone.pro6: could not be read — ")));
        }
    }

    // Width and height are judged separately, and one that is not a finite number falls back to
    // 1920 or 1080. An empty width beside height 720 therefore gives 1920 by 720.
    void authoredSize_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("both") << QByteArray("width=\"1024\" height=\"768\"") << QSizeF(1024, 768);
        QTest::newRow("fraction") << QByteArray("width=\"1280.5\"") << QSizeF(1280.5, 1080);
        QTest::newRow("width only") << QByteArray("width=\"1280\"") << QSizeF(1280, 1080);
        // Numbers are not range-checked: zero and negative sizes come through unchanged, so
        // callers cannot count on a positive size.
        QTest::newRow("zero kept") << QByteArray("width=\"0\" height=\"-5\"") << QSizeF(0, -5);
        QTest::newRow("empty") << QByteArray("width=\"\" height=\"720\"") << QSizeF(1920, 720);
        // The whole value has to be a number: a leading space or a trailing unit rejects it
        // instead of being skipped.
        QTest::newRow("leading space") << QByteArray("width=\" 1280\"") << QSizeF(1920, 1080);
        QTest::newRow("unit") << QByteArray("width=\"1280px\"") << QSizeF(1920, 1080);
        QTest::newRow("nan") << QByteArray("width=\"nan\" height=\"inf\"") << QSizeF(1920, 1080);
    }
    void authoredSize()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QSizeF, expected);
        QCOMPARE(load(presentation(attributes)).authoredSize(), expected);
    }

    // Reading keeps fractions but writing does not: 1280.4 is stored as 1280, so a size read back
    // can differ from the one that was set.
    void setAuthoredSizeWritesWholeNumbers()
    {
        Pro6Document document = load(presentation("width=\"1024\" height=\"768\""));
        document.setAuthoredSize(QSizeF(1280.4, 720));
        QCOMPARE(document.root().attribute("width"), std::optional<QString>(QStringLiteral("1280")));
        QCOMPARE(document.root().attribute("height"), std::optional<QString>(QStringLiteral("720")));
    }

    // The plain fields tell empty from absent: an empty uuid reads as an empty string, the absent
    // notes as no value. The CCLI info treats both as no value, and title() likewise passes over
    // an empty song title.
    void textFieldsAndCredits()
    {
        const Pro6Document document =
            load(presentation("uuid=\"\" category=\"\" CCLISongTitle=\"\" CCLIAuthor=\"Newton\" CCLIPublisher=\"\" "
                              "CCLIDisplay=\"True\""));
        QCOMPARE(document.uuid(), std::optional<QString>(QString()));
        QCOMPARE(document.category(), std::optional<QString>(QString()));
        QCOMPARE(document.notes(), std::optional<QString>());
        QCOMPARE(document.title(), QStringLiteral("Untitled"));
        const CCLIInfo info = document.ccli().info();
        QCOMPARE(info.songTitle, std::optional<QString>());
        QCOMPARE(info.author, std::optional<QString>(QStringLiteral("Newton")));
        QCOMPARE(info.publisher, std::optional<QString>());
        QVERIFY(!info.shouldDisplay); // only the exact "true"
        QVERIFY(load(presentation("CCLIDisplay=\"true\"")).ccli().shouldDisplay());
        QVERIFY(load(presentation("CCLIDisplay=\"true\"")).ccli().info().shouldDisplay);

        Pro6Document edited = load(presentation("category=\"Hymn\""));
        // Setting no value removes the attribute instead of leaving it empty, which keeps absent
        // and empty apart.
        edited.setCategory(std::nullopt);
        edited.setNotes(QStringLiteral("찬송"));
        QVERIFY(!edited.root().hasAttribute("category"));
        QCOMPARE(edited.notes(), std::optional<QString>(QStringLiteral("찬송")));
    }

    void groupsAndSlidesWithDefaults()
    {
        // Elements with other names are mixed in between the slides and between the groups and
        // must be skipped. That leaves two slides in the first group and one in the second.
        const QByteArray body = groups(
            group("uuid=\"G1\" name=\"Verse 1\" color=\"1 0 0 1\"",
                  "<RVDisplaySlide UUID=\"S1\" label=\"a\" enabled=\"false\" backgroundColor=\"0 0 1 1\" hotKey=\"A\"/>"
                  "\n<Other/>\n<RVDisplaySlide enabled=\"FALSE\"/>") +
            "<NotAGroup/>" + group("color=\"1 0 0\"", "<RVDisplaySlide enabled=\"0\" backgroundColor=\"x\"/>"));
        const Pro6Document document = load(presentation("", body));
        const QList<Pro6Group> all = document.groups();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].uuid(), QStringLiteral("G1"));
        QCOMPARE(all[0].name(), QStringLiteral("Verse 1"));
        QCOMPARE(all[0].color(), (RVColor{1, 0, 0, 1}));
        QCOMPARE(all[1].uuid(), QString());
        QCOMPARE(all[1].name(), QString());
        // Three components are not enough for a colour, so the group falls back to clear instead
        // of being taken as opaque red.
        QCOMPARE(all[1].color(), RVColor::clear);

        const QList<Pro6Slide> slides = document.slides();
        QCOMPARE(slides.size(), 3);
        QCOMPARE(slides[0].uuid(), QStringLiteral("S1"));
        QCOMPARE(slides[0].label(), QStringLiteral("a"));
        QCOMPARE(slides[0].hotKey(), QStringLiteral("A"));
        QVERIFY(!slides[0].isEnabled());
        QCOMPARE(slides[0].backgroundColor(), (RVColor{0, 0, 1, 1}));
        // Just the exact text "false" disables a slide, so "FALSE" and "0" leave it enabled.
        // CCLIDisplay works the other way round, with "true" needed to switch it on.
        QVERIFY(slides[1].isEnabled());
        QVERIFY(slides[2].isEnabled());
        // A missing colour and an unreadable one both give black, whereas a group falls back to
        // clear.
        QCOMPARE(slides[1].backgroundColor(), RVColor::black);
        QCOMPARE(slides[2].backgroundColor(), RVColor::black);
        QCOMPARE(slides[1].uuid(), QString());
        QCOMPARE(slides[1].notes(), QString());
    }

    // Setters on a group or slide write through to the document's XML, so a wrapper fetched later
    // sees the change. Two wrappers are equal when they stand for the same element.
    void wrappersAreLiveAndInterchangeable()
    {
        Pro6Document document = load(presentation("", groups(group("name=\"A\"", "<RVDisplaySlide/>"))));
        Pro6Group first = document.groups().first();
        first.setName(QStringLiteral("후렴"));
        first.setColor(RVColor{0.5, 0.25, 1, 1});
        QCOMPARE(document.groups().first(), first);
        QCOMPARE(document.groups().first().name(), QStringLiteral("후렴"));
        QCOMPARE(document.groups().first().xml().attribute("color"),
                 std::optional<QString>(QStringLiteral("0.5 0.25 1 1")));
        Pro6Slide slide = document.slides().first();
        slide.setEnabled(false);
        slide.setLabel(QStringLiteral("x"));
        QVERIFY(!document.slides().first().isEnabled());
        QCOMPARE(document.slides().first().xml().attribute("enabled"), std::optional<QString>(QStringLiteral("false")));
    }

    void nestedOrSecondArraysAreNotGroups()
    {
        // Three candidate arrays: one inside a wrapper element, then two directly under the root.
        // Groups come from the first direct child alone, so neither the deeper one ahead of it nor
        // the one after it adds any.
        const QByteArray body = "<wrapper>" + groups(group("uuid=\"deep\"", "")) + "</wrapper>" +
                                groups(group("uuid=\"first\"", "")) + groups(group("uuid=\"second\"", ""));
        const QList<Pro6Group> all = load(presentation("", body)).groups();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].uuid(), QStringLiteral("first"));
    }

    void backgroundMediaAndImages()
    {
        // The cue holds an unknown element, a video and an image: the first media element wins, so
        // later.png is passed over. The display elements are of mixed kinds, so the typed lists
        // have to filter them.
        const QByteArray slide =
            "<RVDisplaySlide><array rvXMLIvarName=\"cues\"/>"
            "<RVMediaCue rvXMLIvarName=\"backgroundMediaCue\"><Other/>"
            "<RVVideoElement source=\"file:///media/loop.mov\" playbackBehavior=\"1\" scaleBehavior=\"1\"/>"
            "<RVImageElement source=\"/media/later.png\"/></RVMediaCue>"
            "<array rvXMLIvarName=\"displayElements\"><RVImageElement source=\"/media/a.png\"/>"
            "<RVVideoElement source=\"/media/v.mov\"/><RVTextElement/><RVShapeElement/></array></RVDisplaySlide>";
        // The loaded document is a temporary that ends with this statement, yet the slide is used
        // below, so a slide must stay usable without the document object.
        const Pro6Slide first = load(presentation("", groups(group("", slide)))).slides().first();
        const std::optional<MediaElement> background = first.backgroundMedia();
        QVERIFY(background);
        QCOMPARE(background->kind(), MediaKind::video);
        QCOMPARE(first.imageElements().size(), 1);
        QCOMPARE(first.textElements().size(), 1);
        // The background comes last, after one entry from the display elements.
        QCOMPARE(first.allMedia().size(), 2);
        QCOMPARE(first.allMedia().last(), *background);
        const std::optional<MediaCue> cue = first.backgroundCue();
        QVERIFY(cue);
        // The cue is translated from the video's attributes: playbackBehavior 1 reads as loop and
        // scaleBehavior 1 as fill.
        QCOMPARE(cue->url, QUrl(QStringLiteral("file:///media/loop.mov")));
        QCOMPARE(cue->endBehavior, MediaCue::EndBehavior::loop);
        QCOMPARE(cue->fit, MediaCue::Fit::fill);

        // The key decides, not the element name: the same kind of cue under another key is no
        // background.
        const QByteArray wrongKey = "<RVDisplaySlide><RVMediaCue rvXMLIvarName=\"cue\">"
                                    "<RVImageElement source=\"/a.png\"/></RVMediaCue></RVDisplaySlide>";
        QVERIFY(!load(presentation("", groups(group("", wrongKey)))).slides().first().backgroundMedia());
        // The right key with nothing inside gives no cue rather than one with an empty URL.
        const QByteArray empty = "<RVDisplaySlide><RVMediaCue rvXMLIvarName=\"backgroundMediaCue\"/></RVDisplaySlide>";
        QVERIFY(!load(presentation("", groups(group("", empty)))).slides().first().backgroundCue());
    }

    void snapshotIsIndependent()
    {
        const Pro6Document document = load(presentation("", groups(group("", "<RVDisplaySlide label=\"one\"/>"))));
        const Pro6Slide original = document.slides().first();
        // The copy is taken out of the tree. Its content is still the same here and it compares
        // unequal all the same, since equality is about which element is wrapped. Edits to it
        // reach neither the original nor the document's slides.
        Pro6Slide copy = original.snapshot();
        QVERIFY(!(copy == original));
        QVERIFY(copy.xml().isDetached());
        copy.setLabel(QStringLiteral("two"));
        QCOMPARE(original.label(), QStringLiteral("one"));
        QCOMPARE(document.slides().size(), 1);
    }

    void writeAndReadBack()
    {
        QTemporaryDir dir;
        Pro6Document document = load(presentation("CCLISongTitle=\"주 하나님\"", groups(group("name=\"V\"", ""))));
        try {
            // Without an argument, write() needs a target the document already has. One loaded
            // from bytes alone has none and fails with a FileSystemError, not a
            // Pro6Document::Error.
            document.write();
            QFAIL("wrote without a target");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.kind(), FileSystemError::Kind::noSuchFile);
        }
        // A failed write must not leave a target behind, while the successful one below adopts its
        // URL.
        QVERIFY(!document.fileURL());
        const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("out.pro6")));
        document.write(url);
        QCOMPARE(document.fileURL(), std::optional<QUrl>(url));
        const Pro6Document again(url);
        QCOMPARE(again.title(), QStringLiteral("주 하나님"));
        QCOMPARE(again.groups().first().name(), QStringLiteral("V"));
        // Reading the file and serialising it again gives the same bytes, so repeated saves do not
        // drift.
        QCOMPARE(again.xmlData(), document.xmlData());
    }

    void latin1DocumentWritesBackTheSameTexts()
    {
        // Older ProPresenter 6 libraries declare ISO-8859-1; what is written is
        // UTF-8 and must say so, or "Café" would come back as "CafÃ©".
        QTemporaryDir dir;
        // Built by hand because presentation() would add its own declaration. The literal is split
        // after \xDF since the next letter, e, is a hex digit and would be read as part of the
        // escape.
        const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                  "<RVPresentationDocument CCLISongTitle=\"Caf\xE9\">" +
                                  groups(group("name=\"Gr\xFC\xDF"
                                               "e\"",
                                               "")) +
                                  "</RVPresentationDocument>";
        Pro6Document document = load(latin1);
        QCOMPARE(document.title(), QStringLiteral("Café"));
        const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("Café.pro6")));
        document.write(url);
        const Pro6Document again(url);
        QCOMPARE(again.title(), QStringLiteral("Café"));
        QCOMPARE(again.groups().first().name(), QStringLiteral("Grüße"));
        QCOMPARE(again.xmlData(), document.xmlData());
    }
};

QTEST_APPLESS_MAIN(tst_Pro6Document)
#include "tst_Pro6Document.moc"

// The template editor without its widgets: the form's switches, clamps, font
// menu and default box, the list's commands with the store and the outputs,
// and an apply-to-files run from the sheet.
#include <LiveKit/LiveFixtures.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <ServiceKit/Templates/TemplateBakeRun.h>
#include <ServiceKit/Templates/TemplateEditorModel.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

#include <Support/SettingsSandbox.h>

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Section = TemplateForm::Section;
using Field = TemplateForm::BoxField;
using Entry = TemplateForm::FontMenuEntry;

// Exercises the template form's pure functions and then TemplateEditorModel on a real
// TemplateStore, a live rig and, for the bake, a library of song files. The form tests feed a
// template in and compare the whole returned value, while the model tests call its commands in the
// order a user would and check draft, store and outputs after each. Tests share one temporary
// folder and the settings sandbox, so loadedStore() and init() clear what a previous test left.
// The bake uses the program-wide run, and its test waits for that to end. These declarations let
// the form's types be used as QTest data columns.
Q_DECLARE_METATYPE(TemplateForm::Section)
Q_DECLARE_METATYPE(TemplateForm::BoxField)
Q_DECLARE_METATYPE(vesperon::TextTemplate)
Q_DECLARE_METATYPE(QList<TemplateForm::FontMenuEntry>)

namespace {

// Handed to the form as the box to start from. It differs from the box in full(), so a test can
// tell which of the two ended up in the result.
const TextTemplate::Box kSomeBox{10, 20, 300, 400};

// Every property set; the same id on every call.
TextTemplate full()
{
    TextTemplate t = TextTemplate::empty(QStringLiteral("가득"));
    // Rows build their input and their expected value in separate calls. With an id made anew each
    // time, the two would never be equal.
    t.id = QUuid(QStringLiteral("{6D1C1A2E-7F53-4C1B-9C43-2B5E5D8C1F00}"));
    t.fontName = QStringLiteral("NanumGothic");
    t.fontSize = 70;
    t.lineSpacing = 12;
    // Both the spacing and the older factor are set, so a row can show which of them a switch
    // clears and which it keeps.
    t.lineSpacingScale = 1.5;
    t.textColor = RVColor{1, 0, 0, 0.5};
    t.alignment = TextTemplate::Alignment::left;
    t.verticalAlignment = VerticalAlignment::top;
    t.box = TextTemplate::Box{5, 5, 500, 500};
    t.allCaps = true;
    t.shadow = TextTemplate::ShadowStyle{true, 50, RVColor{0, 0, 0, 0.3}, 7, 7};
    t.stroke = TextTemplate::StrokeStyle{true, 9, RVColor{1, 1, 1, 1}};
    return t;
}

// A 1920 × 1080 song whose first slide has no text and whose second has one box.
SongPtr songWithBlankTitle(const RVRect3D& frame, const QSizeF& size = QSizeF(1920, 1080))
{
    // The slide without text comes first on purpose: a preview that simply took the first slide
    // would show "b", while the test expects "l".
    auto blank = std::make_shared<Slide>(QStringLiteral("b"), QString(), QString(), QString(), true, RVColor::black,
                                         std::nullopt, QList<SlideElement>{});
    auto lyric = std::make_shared<Slide>(QStringLiteral("l"), QString(), QString(), QString(), true, RVColor::black,
                                         std::nullopt, QList<SlideElement>{});
    lyric->addTextElement(QStringLiteral("주 사랑"), frame);
    return std::make_shared<Song>(
        QStringLiteral("U"), QStringLiteral("곡"), std::nullopt, std::nullopt, size, CCLIInfo{},
        QList<SlideGroupPtr>{std::make_shared<SlideGroup>(QStringLiteral("g"), QStringLiteral("1절"), RVColor::clear,
                                                          QList<SlidePtr>{blank, lyric})},
        QList<SongArrangement>{}, std::nullopt);
}

} // namespace

class tst_TemplateEditorModel : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

    // One folder serves all tests of this class. It holds the template file and the library index,
    // while the songs of the bake test lie in a folder of their own.
    QTemporaryDir m_dir;

    std::unique_ptr<TemplateStore> loadedStore()
    {
        // The file is removed before loading, so each caller starts from the templates the store
        // supplies without a file. Models keep working on the returned store, so tests create it
        // before the rig and the model, which makes it the last to be destroyed.
        QFile::remove(m_dir.filePath(QStringLiteral("templates.json")));
        auto store = std::make_unique<TemplateStore>(m_dir.filePath(QStringLiteral("templates.json")));
        store->load();
        return store;
    }

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init()
    {
        // A choice a previous test left to the writer must not land after the clear.
        m_settings.reset();
    }

    void switches_data()
    {
        QTest::addColumn<Section>("section");
        QTest::addColumn<TextTemplate>("from");
        QTest::addColumn<bool>("on");
        QTest::addColumn<TextTemplate>("expected");
        const TextTemplate empty = TextTemplate::empty(QStringLiteral("빈"));
        // Copies the one empty template and applies a single change. The copies share its id, so
        // input and expected value differ in the changed property alone.
        const auto with = [&empty](const std::function<void(TextTemplate&)>& change) {
            TextTemplate t = empty;
            change(t);
            return t;
        };
        QTest::newRow("font on") << Section::font << empty << true
                                 << with([](TextTemplate& t) { t.fontName = QStringLiteral("Helvetica"); });
        // Switching on something that is already on must not fall back to the default:
        // "NanumGothic" stays and does not become "Helvetica".
        QTest::newRow("font on keeps its own") << Section::font << full() << true << full();
        QTest::newRow("size on") << Section::size << empty << true << with([](TextTemplate& t) { t.fontSize = 90; });
        // The older factor and the new spacing are alternatives. Switching the section on clears
        // the factor 1.2 and starts at a spacing of 0.
        QTest::newRow("line spacing on drops the older factor")
            << Section::lineSpacing << with([](TextTemplate& t) { t.lineSpacingScale = 1.2; }) << true
            << with([](TextTemplate& t) { t.lineSpacing = 0; });
        // Switching off removes the spacing of 12 but leaves the factor of 1.5 in the template.
        // The section must still report itself as off, so the factor does not count for isOn.
        QTest::newRow("line spacing off keeps the factor") << Section::lineSpacing << full() << false << [] {
            TextTemplate t = full();
            t.lineSpacing.reset();
            return t;
        }();
        QTest::newRow("colour on") << Section::textColor << empty << true << with([](TextTemplate& t) {
            t.textColor = RVColor{1, 1, 1, 1};
        });
        QTest::newRow("alignment on") << Section::alignment << empty << true
                                      << with([](TextTemplate& t) { t.alignment = TextTemplate::Alignment::center; });
        QTest::newRow("vertical on") << Section::verticalAlignment << empty << true
                                     << with([](TextTemplate& t) { t.verticalAlignment = VerticalAlignment::middle; });
        QTest::newRow("box on") << Section::box << empty << true << with([](TextTemplate& t) { t.box = kSomeBox; });
        QTest::newRow("capitals on") << Section::allCaps << empty << true
                                     << with([](TextTemplate& t) { t.allCaps = true; });
        // Off means unset here, not a stored false, which is why the result equals the empty
        // template.
        QTest::newRow("capitals off unsets")
            << Section::allCaps << with([](TextTemplate& t) { t.allCaps = true; }) << false << empty;
        // Shadow and outline differ from the other sections: off is stored as a disabled style
        // instead of an unset one. The custom values are dropped as well, so a blur of 50 becomes
        // the default 24.
        QTest::newRow("shadow off stores a disabled default") << Section::shadow << full() << false << [] {
            TextTemplate t = full();
            t.shadow = TextTemplate::ShadowStyle{false, 24, RVColor::black, 2, -2};
            return t;
        }();
        // The default replaces the style even when the shadow was already on, unlike the font,
        // which keeps its own value.
        QTest::newRow("shadow on starts from the default") << Section::shadow << full() << true << [] {
            TextTemplate t = full();
            t.shadow = TextTemplate::ShadowStyle{true, 24, RVColor::black, 2, -2};
            return t;
        }();
        // Even from an empty template, off leaves a value behind: a disabled outline of width 3
        // instead of nothing.
        QTest::newRow("outline off stores a disabled default")
            << Section::stroke << empty << false << with([](TextTemplate& t) {
                   t.stroke = TextTemplate::StrokeStyle{false, 3, RVColor::black};
               });
        QTest::newRow("outline on starts from the default") << Section::stroke << full() << true << [] {
            TextTemplate t = full();
            t.stroke = TextTemplate::StrokeStyle{true, 3, RVColor::black};
            return t;
        }();
        // Adds one "off" row for each section the form lists as an override, named after the
        // section's title. The expected template is built by hand, so the row does not lean on the
        // code under test for its answer.
        for (const Section section : TemplateForm::overrideSections()) {
            QTest::addRow("%s off", qPrintable(TemplateForm::title(section)))
                << section << full() << false << [section] {
                       TextTemplate t = full();
                       switch (section) {
                       case Section::font:
                           t.fontName.reset();
                           break;
                       case Section::size:
                           t.fontSize.reset();
                           break;
                       case Section::lineSpacing:
                           t.lineSpacing.reset();
                           break;
                       case Section::textColor:
                           t.textColor.reset();
                           break;
                       case Section::alignment:
                           t.alignment.reset();
                           break;
                       case Section::verticalAlignment:
                           t.verticalAlignment.reset();
                           break;
                       // The box takes the default branch. A section newly added to
                       // overrideSections() needs its own case above, or it would be checked as if
                       // it were the box.
                       default:
                           t.box.reset();
                           break;
                       }
                       return t;
                   }();
        }
    }
    void switches()
    {
        QFETCH(Section, section);
        QFETCH(TextTemplate, from);
        QFETCH(bool, on);
        QFETCH(TextTemplate, expected);
        const TextTemplate result = TemplateForm::switched(from, section, on, kSomeBox);
        QCOMPARE(result, expected);
        // isOn has to agree with what was asked for. That matters for a disabled shadow or
        // outline, where a value is present but the section is off.
        QCOMPARE(TemplateForm::isOn(result, section), on);
    }

    void fontOffThenOnGivesHelvetica()
    {
        // Switching off forgets the font: "NanumGothic" from full() does not come back, and
        // switching on again starts with the default.
        TextTemplate t = TemplateForm::switched(full(), Section::font, false, kSomeBox);
        t = TemplateForm::switched(t, Section::font, true, kSomeBox);
        QCOMPARE(t.fontName, std::optional<QString>(QStringLiteral("Helvetica")));
    }

    void numbersAreHeld_data()
    {
        // The control's name picks the setter and later the property to read, by its beginning and
        // its ending, so a new row has to follow the same spelling.
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        // The typed size is held between 8 and 400 and rounded to a whole number. 90.5 must give
        // 91, which rounding halves to the even neighbour would miss.
        QTest::newRow("size typed 3") << "size field" << 3.0 << 8.0;
        QTest::newRow("size typed 1000") << "size field" << 1000.0 << 400.0;
        QTest::newRow("size typed 90.6") << "size field" << 90.6 << 91.0;
        QTest::newRow("size typed 90.5 rounds away") << "size field" << 90.5 << 91.0;
        // A typed size may lie beyond the slider's range, so 300 has to survive unchanged.
        QTest::newRow("size typed 300 beyond the slider") << "size field" << 300.0 << 300.0;
        QTest::newRow("size slid 55.4") << "size slider" << 55.4 << 55.0;
        // Typed spacing keeps its fraction, 2.3 stays 2.3, while the slider rounds 10.6 to 11.
        // Both ends of the typed range are covered: 500 becomes 400 and -5 becomes 0.
        QTest::newRow("spacing typed 2.3") << "spacing field" << 2.3 << 2.3;
        QTest::newRow("spacing typed 500") << "spacing field" << 500.0 << 400.0;
        QTest::newRow("spacing typed -5") << "spacing field" << -5.0 << 0.0;
        QTest::newRow("spacing slid 10.6") << "spacing slider" << 10.6 << 11.0;
        // Each box field has limits of its own: X stops at 1920, Y at -1080 on the negative side,
        // and the height does not go below 10. As with spacing, the slider rounds 4.6 to 5 and
        // typing keeps it.
        QTest::newRow("X typed 2500") << "X field" << 2500.0 << 1920.0;
        QTest::newRow("X typed 4.6 kept") << "X field" << 4.6 << 4.6;
        QTest::newRow("X slid 4.6") << "X slider" << 4.6 << 5.0;
        QTest::newRow("height typed 2") << "height field" << 2.0 << 10.0;
        QTest::newRow("Y typed -2000") << "Y field" << -2000.0 << -1080.0;
    }
    void numbersAreHeld()
    {
        QFETCH(QString, control);
        QFETCH(double, value);
        QFETCH(double, stored);
        const auto store = loadedStore();
        LiveRig rig(-1);
        TemplateEditorModel model(*store, *rig.live, nullptr);
        // The full template has size, spacing and box set. The reads at the end dereference those
        // optionals, so an empty draft would not do.
        model.setDraft(full());
        if (control == QLatin1String("size field"))
            model.setFontSizeTyped(value);
        else if (control == QLatin1String("size slider"))
            model.setFontSizeFromSlider(value);
        else if (control == QLatin1String("spacing field"))
            model.setLineSpacingCommitted(value);
        else if (control == QLatin1String("spacing slider"))
            model.setLineSpacingFromSlider(value);
        else if (control.startsWith(QLatin1String("X")))
            model.setBoxValue(Field::x, value, control.endsWith(QLatin1String("slider")));
        else if (control.startsWith(QLatin1String("Y")))
            model.setBoxValue(Field::y, value, false);
        else
            model.setBoxValue(Field::height, value, false);
        const TextTemplate& d = model.draft();
        // Follows the same prefixes as the setters above, with the height as the remaining case in
        // both places. The two chains have to be changed together.
        const double actual = control.startsWith(QLatin1String("size"))      ? *d.fontSize
                              : control.startsWith(QLatin1String("spacing")) ? *d.lineSpacing
                              : control.startsWith(QLatin1String("X"))       ? d.box->x
                              : control.startsWith(QLatin1String("Y"))       ? d.box->y
                                                                             : d.box->height;
        QCOMPARE(actual, stored);
    }

    void fontMenu_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QList<Entry>>("entries");
        // A separator has no name and is neither enabled nor checked. The entries are compared
        // whole, so these values count too.
        const Entry separator{Entry::Kind::separator, {}, false, false};
        const auto item = [](const char* name, bool checked) {
            return Entry{Entry::Kind::item, QString::fromUtf8(name), true, checked};
        };
        // The current font is in neither list. It still appears, so the menu can show what the
        // template holds, but it is disabled because it cannot be chosen anew. Separators divide
        // it from the preferred fonts and those from the rest.
        QTest::newRow("a missing font first, checked and disabled")
            << "Gone Sans" << QStringList{QStringLiteral("Helvetica")}
            << QList<Entry>{{Entry::Kind::item, QStringLiteral("Gone Sans"), false, true},
                            separator,
                            item("Helvetica", false),
                            separator,
                            item("Arial", false),
                            item("NotoSansCJKkr-Bold", false)};
        // A separator appears only between two groups that have entries. With no preferred fonts,
        // the list starts directly with the others.
        QTest::newRow("no preferred fonts: no leading separator")
            << "Arial" << QStringList{} << QList<Entry>{item("Arial", true), item("NotoSansCJKkr-Bold", false)};
        // The current font is found among the preferred ones, so it is checked in its place and
        // gets no extra entry at the top. The preferred order is kept, not sorted.
        QTest::newRow("a preferred font checked")
            << "Helvetica" << QStringList{QStringLiteral("NanumGothic"), QStringLiteral("Helvetica")}
            << QList<Entry>{item("NanumGothic", false), item("Helvetica", true), separator, item("Arial", false),
                            item("NotoSansCJKkr-Bold", false)};
    }
    void fontMenu()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, preferred);
        QFETCH(QList<Entry>, entries);
        const QStringList others{QStringLiteral("Arial"), QStringLiteral("NotoSansCJKkr-Bold")};
        QCOMPARE(TemplateForm::fontMenuEntries(current, preferred, others), entries);
    }

    void defaultBoxFollowsTheOpenSong()
    {
        const auto store = loadedStore();
        LiveRig rig(-1);
        TemplateEditorModel model(*store, *rig.live, nullptr);
        // Without an open song there is no slide to take a box from, so a fixed box is offered and
        // the preview has nothing to show.
        QCOMPARE(model.defaultBox(), (TextTemplate::Box{0, 0, 1728, 908}));
        QCOMPARE(model.previewSlide(), nullptr);

        rig.live->openNow(itemFor(songWithBlankTitle(RVRect3D{0, 0, 0, 960, 540})));
        QCOMPARE(model.previewSlide()->uuid, QStringLiteral("l"));
        model.setDraft(TextTemplate::empty(QStringLiteral("초안")));
        model.setSection(Section::box, true);
        // The position is the distance between the centres of box and slide. The text frame's
        // centre is (480, 270) and the slide's is (960, 540), which gives -480 and -270; width and
        // height are taken over as they are.
        QCOMPARE(model.draft().box, (std::optional<TextTemplate::Box>({-480, -270, 960, 540})));
        QCOMPARE(TemplateForm::boxSizeNote(model.draft()),
                 QStringLiteral("상자 높이를 바꾸면 글자도 같은 비율로 커지고 작아집니다"));
        // The note depends on whether the template sets a font size. Without one the text grows
        // and shrinks with the box height, and with one it stays as it is.
        model.setSection(Section::size, true);
        QCOMPARE(TemplateForm::boxSizeNote(model.draft()),
                 QStringLiteral("글자 크기를 직접 정해 두어서 상자를 바꿔도 글자는 그대로입니다"));
    }

    void listCommands()
    {
        const auto store = loadedStore();
        LiveRig rig(-1);
        TemplateEditorModel model(*store, *rig.live, nullptr);
        // show() picks the first template as the draft. The steps after it form one story, each
        // building on the state the previous one left, so they cannot be reordered.
        model.show();
        QCOMPARE(model.draft(), store->templates().first());
        QCOMPARE(model.footer(), QStringLiteral("적용 중: 원본 스타일"));

        // "plus" names by count, makes the template active, leaves the outputs alone.
        model.add();
        QCOMPARE(model.draft().name, QStringLiteral("새 템플릿 4"));
        QCOMPARE(store->activeID(), std::optional<QUuid>(model.draft().id));
        QCOMPARE(model.footer(), QStringLiteral("적용 중: 새 템플릿 4"));
        QCOMPARE(rig.live->textTemplate(), std::nullopt);

        // Renaming the draft's template keeps its unsaved changes and reaches
        // the outputs because it is active.
        model.setFontSizeTyped(120);
        model.startRename(model.draft().id);
        // A name made of spaces counts as empty. A refused commit returns false and leaves a
        // message, and the rename stays open, so the next text can be tried without starting
        // again.
        model.setRenameText(QStringLiteral("  "));
        QVERIFY(!model.commitRename());
        QCOMPARE(model.renameProblem(), std::optional<QString>(QStringLiteral("이름을 입력하세요.")));
        // The name of another template in the store, which must be refused as a duplicate.
        model.setRenameText(QStringLiteral("방송 자막"));
        QVERIFY(!model.commitRename());
        QCOMPARE(model.renameProblem(), std::optional<QString>(QStringLiteral("같은 이름의 템플릿이 이미 있습니다.")));
        model.setRenameText(QStringLiteral("저녁 예배"));
        QVERIFY(model.commitRename());
        QCOMPARE(model.renamingID(), std::nullopt);
        QCOMPARE(model.draft().name, QStringLiteral("저녁 예배"));
        QCOMPARE(model.draft().fontSize, std::optional<double>(120));
        QCOMPARE(rig.live->textTemplate()->name, QStringLiteral("저녁 예배"));
        QCOMPARE(rig.live->textTemplate()->fontSize, std::nullopt);

        // Escape leaves the store alone.
        model.startRename(store->templates().first().id);
        model.setRenameText(QStringLiteral("다른"));
        model.cancelRename();
        QCOMPARE(store->templates().first().name, QStringLiteral("크게 (예배당)"));

        // Overwrite keeps the row's name and makes it the draft.
        const TextTemplate first = store->templates().first();
        // Overwriting takes two steps: the request just notes the target and supplies the texts
        // for the question, and the store changes on confirmation. The message names the draft
        // whose settings will be copied.
        model.requestOverwrite(first.id);
        QCOMPARE(model.overwriteTitle(), QStringLiteral("‘크게 (예배당)’을(를) 현재 설정으로 덮어쓸까요?"));
        QCOMPARE(model.overwriteMessage(), QStringLiteral("가운데에서 편집 중인 설정(‘저녁 예배’)으로 바뀝니다. 이름은 "
                                                          "그대로입니다. 되돌릴 수 없습니다."));
        model.confirmOverwrite();
        QCOMPARE(model.pendingOverwrite(), std::nullopt);
        QCOMPARE(model.draft().id, first.id);
        QCOMPARE(model.draft().name, QStringLiteral("크게 (예배당)"));
        // The size of 120 came from the draft of "저녁 예배". The row takes the settings but keeps its
        // own id and name.
        QCOMPARE(model.draft().fontSize, std::optional<double>(120));

        // Deleting the active template: none active, outputs plain, the draft moves on.
        const QUuid active = *store->activeID();
        // Deleting works on the draft, and the overwrite has just moved the draft to the first
        // template. The active one has to be selected again first.
        model.select(active);
        model.requestDeleteOfDraft();
        QCOMPARE(model.deleteTitle(), QStringLiteral("‘저녁 예배’ 템플릿을 삭제할까요?"));
        model.confirmDelete();
        QCOMPARE(store->activeID(), std::nullopt);
        QCOMPARE(rig.live->textTemplate(), std::nullopt);
        QCOMPARE(model.draft(), store->templates().first());
        QCOMPARE(model.footer(), QStringLiteral("적용 중: 원본 스타일"));
    }

    void saveAndApply()
    {
        const auto store = loadedStore();
        LiveRig rig(-1);
        TemplateEditorModel model(*store, *rig.live, nullptr);
        model.show();
        model.setFontSizeTyped(150);
        // Saving writes the draft to the store and stops there. The outputs stay without a
        // template until saveAndApply() makes it active.
        model.save();
        QCOMPARE(store->templates().first().fontSize, std::optional<double>(150));
        QCOMPARE(rig.live->textTemplate(), std::nullopt);
        model.saveAndApply();
        QCOMPARE(store->activeID(), std::optional<QUuid>(model.draft().id));
        QCOMPARE(rig.live->textTemplate(), std::optional<TextTemplate>(model.draft()));

        // A draft the store does not hold (deleted meanwhile) is not made active.
        const QUuid before = *store->activeID();
        // An empty template gets an id the store does not know. Applying it must leave both the
        // active id and the outputs on the earlier template.
        model.setDraft(TextTemplate::empty(QStringLiteral("떠돌이")));
        model.saveAndApply();
        QCOMPARE(store->activeID(), std::optional<QUuid>(before));
        QCOMPARE(rig.live->textTemplate()->id, before);
    }

    void deleteNeedsTwoTemplates()
    {
        const auto store = loadedStore();
        store->setTemplates({store->templates().first()});
        LiveRig rig(-1);
        TemplateEditorModel model(*store, *rig.live, nullptr);
        model.show();
        QVERIFY(!model.canDelete());
        // The request itself has to be ignored, not just the button disabled, so the last template
        // cannot be deleted by another route.
        model.requestDeleteOfDraft();
        QCOMPARE(model.pendingDelete(), std::nullopt);
    }

    void bakeButton()
    {
        const auto store = loadedStore();
        LiveRig rig(-1);
        TemplateEditorModel model(*store, *rig.live, nullptr);
        model.show();
        // There is no library here, so the target can come from the open song alone, and with none
        // open the list is empty and the button disabled.
        QCOMPARE(model.bakeTargets(), QList<QUrl>{});
        QVERIFY(!model.canBake());
        rig.live->openNow(itemFor(songOfSlides(2)));
        QCOMPARE(model.bakeTargets(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/songs/곡.vesperon"))});
        QVERIFY(model.canBake());
        // A target is not enough: the empty draft sets nothing, so there would be nothing to write
        // into the file.
        model.setDraft(TextTemplate::empty(QStringLiteral("빈")));
        QVERIFY(!model.canBake());
    }

    void bakeRunsPastTheSheet_data()
    {
        QTest::addColumn<bool>("closeSheet");
        QTest::newRow("sheet open") << false;
        QTest::newRow("sheet closed during the run") << true;
    }
    void bakeRunsPastTheSheet()
    {
        QFETCH(bool, closeSheet);
        const auto store = loadedStore();
        QTemporaryDir songs;
        // Five songs of two slides each, which is where the 5 files and 10 lyrics in the report
        // come from.
        for (int i = 1; i <= 5; ++i)
            songOfSlides(2)->write(QUrl::fromLocalFile(songs.filePath(QStringLiteral("곡 %1.vesperon").arg(i))));
        LibraryStore library(QUrl::fromLocalFile(songs.path()), nullptr,
                             m_dir.filePath(QStringLiteral("library-index.json")));
        QSignalSpy published(&library, &LibraryStore::published);
        library.reload();
        // The scan finishes later and announces its result by signal. Reading the items straight
        // after reload() could find an empty list.
        QVERIFY(published.wait(10000));
        QCOMPARE(library.filteredItems().size(), 5);
        LiveRig rig(-1);
        rig.live->openNow(library.filteredItems().first());
        QTRY_VERIFY(rig.live->openDocument());
        // Keeping this pointer holds the old song in memory, so a song read later cannot get the
        // same address. The check for a new document further down relies on that.
        const SongPtr opened = rig.live->openDocument();

        TextTemplate red = TextTemplate::empty(QStringLiteral("빨강"));
        red.textColor = RVColor{1, 0, 0, 1};
        // Held by pointer so that one row can destroy the sheet in the middle of the run.
        auto sheet = std::make_unique<TemplateEditorModel>(*store, *rig.live, &library);
        sheet->setDraft(red);
        sheet->setBakeScope(TemplateBake::Scope::filteredLibrary);
        TemplateEditorModel otherSheet(*store, *rig.live, &library);
        otherSheet.setDraft(red);
        otherSheet.setBakeScope(TemplateBake::Scope::filteredLibrary);
        QVERIFY(sheet->canBake());
        // Drops the signals of the first scan, so the later check for a signal can only be met by
        // a scan that follows the bake.
        published.clear();

        sheet->bake();
        // The progress text must be there as soon as bake() returns, before the event loop has had
        // a turn.
        QCOMPARE(sheet->bakeReport(), std::optional<QString>(QStringLiteral("5개 파일에 적용하는 중…")));
        // One run in the whole program, whichever sheet asks.
        QVERIFY(!sheet->canBake());
        QVERIFY(!otherSheet.canBake());
        if (closeSheet)
            sheet.reset();
        // Waits on the shared run and not on the sheet, because the sheet may be gone. The run
        // must reach its end either way.
        QTRY_VERIFY_WITH_TIMEOUT(!TemplateBakeRun::shared().isRunning(), 20000);
        if (sheet)
            QCOMPARE(sheet->bakeReport(), std::optional<QString>(QStringLiteral(
                                              "5개 파일, 10개 가사에 적용했습니다.\n원본 백업: Vesperon 백업/")));
        // The other sheet did not start the run but has to become usable again once it is over.
        QVERIFY(otherSheet.canBake());

        // The open song is read again from its restyled file, and the library rescanned.
        QTRY_VERIFY_WITH_TIMEOUT(rig.live->openDocument() != opened, 10000);
        const SongPtr reread = rig.live->openDocument();
        QCOMPARE(reread->slides().first()->textElements().first()->runs.first().style.color, (RVColor{1, 0, 0, 1}));
        // The rescan is independent of the open song being read again, so each gets its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(!published.isEmpty(), 10000);
        // One copy for each changed song, also when the sheet that started the run was closed
        // before it ended.
        QCOMPARE(QDir(songs.filePath(QStringLiteral("Vesperon 백업"))).entryList(QDir::Files).size(), 5);
    }
};

QTEST_MAIN(tst_TemplateEditorModel)
#include "tst_TemplateEditorModel.moc"

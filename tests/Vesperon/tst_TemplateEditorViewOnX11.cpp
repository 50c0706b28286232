// The template editor on a real X server previewing a Korean song with the
// first built-in template: the preview shows the lyric's white text, red
// once the draft's colour turns red; the sheet is kept as a screenshot
// beside the test for a person to look at.
#include "../Support/InkBounds.h"

#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <ServiceKit/Templates/TemplateEditorModel.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Templates/TemplateEditorView.h>
#include <Vesperon/Templates/TemplatePreview.h>

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace vesperon;
using namespace Qt::StringLiterals;

// One pass drives the whole chain: a song opened in the live rig, the editor view built on it, a
// grab of the dialog, then an edit to the draft and a second grab. Colours are judged by wide
// thresholds and positions by fractions of the preview, so no exact pixels are compared.
class tst_TemplateEditorViewOnX11 : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void previewsAKoreanSong()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QCoreApplication::setOrganizationName(u"VesperonTest"_s);
        m_settings.reset();
        QTemporaryDir dir;
        TemplateStore templates(dir.filePath(u"templates.json"_s));
        templates.load();
        test::LiveRig rig(-1);
        auto slide = std::make_shared<Slide>(u"s"_s, QString(), QString(), QString(), true, RVColor::black,
                                             std::nullopt, QList<SlideElement>{});
        // The box leaves 96 units on either side of the 1920 wide slide (96 + 1728 + 96), so
        // centred text falls on the middle of the slide. The centre check further down relies on
        // this.
        slide->addTextElement(u"주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때"_s,
                              RVRect3D{96, 86, 0, 1728, 908});
        const auto song = std::make_shared<Song>(u"U"_s, u"주 하나님 지으신 모든 세계"_s, std::nullopt, std::nullopt,
                                                 QSizeF(1920, 1080), CCLIInfo{},
                                                 QList<SlideGroupPtr>{std::make_shared<SlideGroup>(
                                                     u"g"_s, u"1절"_s, RVColor::clear, QList<SlidePtr>{slide})},
                                                 QList<SongArrangement>{}, std::nullopt);
        rig.live->openNow(test::itemFor(song));

        // Declared after the store and the rig, the dialog is destroyed before them, taking the
        // child view with it while the objects that view was given still exist.
        QDialog sheet;
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new TemplateEditorView(&sheet, templates, *rig.live, nullptr);
        layout->addWidget(view);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto* preview = view->findChild<TemplatePreview*>();
        QVERIFY(preview->image());
        // Runs the event loop for 100 ms so that pending layout and paint events are handled
        // before the grab.
        QTest::qWait(100);
        const QImage shot = sheet.grab().toImage();
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(u"template-editor.png"_s)));

        // The grab starts at the dialog's corner, so the preview's rectangle is mapped into the
        // dialog's coordinates. The crop then drops 4 pixels on each side, keeping the preview's
        // edge out of the ink search.
        const QRect area(preview->mapTo(&sheet, QPoint(0, 0)), preview->size());
        const QImage drawn = shot.copy(area.adjusted(4, 4, -4, -4));
        const auto white = [](QRgb p) { return qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220; };
        const QRect ink = test::pixelBounds(drawn, white, QImage::Format_RGB32);
        QVERIFY2(!ink.isEmpty(), "the preview shows no white text");
        // For a crop 600 pixels wide, the ink must be wider than 200 and its centre less than 75
        // pixels from column 300.
        QVERIFY(ink.width() > drawn.width() / 3);
        QVERIFY(qAbs(ink.center().x() - drawn.width() / 2) < drawn.width() / 8);

        view->model().setSection(TemplateForm::Section::textColor, true);
        view->model().setTextColor(RVColor{1, 0, 0, 1});
        QTest::qWait(50);
        // Reuses the rectangle measured before the edit, so the preview must keep its place and
        // size when the section is switched on.
        const QImage red = sheet.grab().toImage().copy(area.adjusted(4, 4, -4, -4));
        const auto reddish = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; };
        QVERIFY2(!test::pixelBounds(red, reddish, QImage::Format_RGB32).isEmpty(), "the preview did not turn red");
        // Red alone is not enough: a line left in the old colour would still give white pixels and
        // fail here.
        QVERIFY(test::pixelBounds(red, white, QImage::Format_RGB32).isEmpty());
    }
};

QTEST_MAIN(tst_TemplateEditorViewOnX11)
#include "tst_TemplateEditorViewOnX11.moc"

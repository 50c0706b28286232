// The new-song sheet on a real X server with Korean lyrics: every thumbnail of
// the preview shows its slide's white text on black, and the picture is kept
// as a screenshot beside the test for a person to look at.
#include "../Support/InkBounds.h"

#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <Vesperon/NewSong/NewSongView.h>
#include <Vesperon/NewSong/PreviewThumbnail.h>

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace vesperon;
using namespace Qt::StringLiterals;

class tst_NewSongViewOnX11 : public QObject {
    Q_OBJECT

private slots:
    void koreanLyricsAndTheirThumbnails()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"곡"_s));
        LibraryStore library(QUrl::fromLocalFile(dir.filePath(u"곡"_s)), nullptr, dir.filePath(u"index.json"_s));
        TemplateStore templates;
        const QString lyrics = u"1절\n은혜로 날 보듬으시고\n사랑으로 날 이끄시네\n\n후렴\n주 은혜임을\n나 고백합니다"_s;
        NewSongSheet::Clipboard clipboard{[lyrics] { return std::optional(lyrics); }, [] { return quint64(1); }};
        QDialog sheet;
        auto* view = new NewSongView(&sheet, library, templates, true, std::move(clipboard));
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTRY_COMPARE(view->previews().size(), 2);
        QTRY_COMPARE(view->findChildren<PreviewThumbnail*>().size(), 2);
        QTest::qWait(100);
        const QImage shot = sheet.grab().toImage();
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(u"new-song-sheet.png"_s)));

        for (PreviewThumbnail* thumbnail : view->findChildren<PreviewThumbnail*>()) {
            QVERIFY(thumbnail->isVisible());
            QRect frame(thumbnail->mapTo(&sheet, QPoint(0, 0)), thumbnail->size());
            // Inside the rounded border: the slide's black ground with white text on it.
            const QImage slide = shot.copy(frame.adjusted(4, 4, -4, -4));
            QVERIFY(!slide.isNull());
            const QRect ink = test::inkBounds(slide, Qt::black, 60);
            QVERIFY2(!ink.isEmpty(), "a thumbnail shows no text");
            QVERIFY2(ink.width() > slide.width() / 6, qPrintable(u"text %1 px wide"_s.arg(ink.width())));
            QVERIFY(qAbs(ink.center().x() - slide.width() / 2) < slide.width() / 8);
        }
    }
};

QTEST_MAIN(tst_NewSongViewOnX11)
#include "tst_NewSongViewOnX11.moc"

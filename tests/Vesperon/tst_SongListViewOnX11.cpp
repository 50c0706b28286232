// The song list drawn on a real X server with Korean titles: every row's title
// is drawn inside its row, the open row carries its tint, and the picture is
// kept as a screenshot beside the test for a person to look at.

#include "../Support/InkBounds.h"
#include "../Support/SongFixtures.h"

#include <ServiceKit/Library/LibraryStore.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <Vesperon/Library/SongListModel.h>
#include <Vesperon/Library/SongListView.h>

#include <QDir>
#include <QGuiApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class tst_SongListViewOnX11 : public QObject {
    Q_OBJECT

private slots:
    void koreanTitlesAreDrawnInTheirRows()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QTemporaryDir dir;
        const QString songs = dir.filePath(QStringLiteral("곡"));
        QDir().mkpath(songs);
        const QStringList titles{QStringLiteral("나의 안에 거하라"), QStringLiteral("주 은혜임을"),
                                 QStringLiteral("십자가 그 사랑")};
        for (const QString& title : titles) {
            const QString path = QDir(songs).filePath(title + QStringLiteral(".vesperon"));
            const QList<SlideElement> text{
                textBox({StyledRun{title + QStringLiteral(" 가사"), textStyle(QStringLiteral("Noto Sans CJK KR"))}})};
            songWith({groupWith({slideWith(text)})}, QSizeF(1920, 1080), title, QUrl::fromLocalFile(path))
                ->write(QUrl::fromLocalFile(path));
        }
        LibraryStore library(QUrl::fromLocalFile(songs), nullptr, dir.filePath(QStringLiteral("index.json")));
        QSignalSpy published(&library, &LibraryStore::published);
        library.reload();
        QVERIFY(published.wait(5000));

        SongListView view(library, nullptr, nullptr);
        view.resize(300, 420);
        view.setOpenID(library.items().at(1)->info.id);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(100);
        const QImage shot = view.grab().toImage();
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("song-list.png"))));

        QListView* list = view.list();
        const QColor ground = shot.pixelColor(list->mapTo(&view, QPoint(list->width() - 4, list->height() - 4)));
        for (int row = 0; row < int(titles.size()); ++row) {
            QRect rect = list->visualRect(view.model().index(row));
            rect.translate(list->viewport()->mapTo(&view, QPoint(0, 0)));
            // The title line: the top half of the row, past the tint's edge.
            const QRect titleLine(rect.left() + 14, rect.top() + 7, rect.width() - 28, rect.height() / 2 - 6);
            const QRect ink = inkBounds(shot.copy(titleLine), ground, 60);
            QVERIFY2(!ink.isEmpty(), qPrintable(QStringLiteral("row %1 has no title").arg(row)));
            // Korean glyphs at this size are about as tall as the line allows.
            QVERIFY2(ink.height() >= 8, qPrintable(QStringLiteral("row %1: %2 px").arg(row).arg(ink.height())));
        }
        // Only the open row is tinted: its corner pixel differs from the others'.
        const auto corner = [&](int row) {
            QRect rect = list->visualRect(view.model().index(row));
            rect.translate(list->viewport()->mapTo(&view, QPoint(0, 0)));
            return shot.pixelColor(rect.left() + 12, rect.bottom() - 6);
        };
        QVERIFY(corner(1) != corner(0));
        QCOMPARE(corner(0), corner(2));
    }
};

QTEST_MAIN(tst_SongListViewOnX11)
#include "tst_SongListViewOnX11.moc"

// The playlist sidebar drawn on a real X server with an open, a selected and a
// missing entry: each title is drawn inside its row, the open and selected
// rows carry their tints, the missing row its orange mark, and the picture is
// kept as a screenshot beside the test for a person to look at.
#include "../Support/InkBounds.h"

#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistSelection.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <Support/TestFiles.h>
#include <Vesperon/Playlists/PlaylistRowView.h>
#include <Vesperon/Playlists/PlaylistSidebarView.h>
#include <Vesperon/Widgets/StatusSymbol.h>
#include <Vesperon/Widgets/WidgetDefaults.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class tst_PlaylistSidebarViewOnX11 : public QObject {
    Q_OBJECT

private slots:
    void openSelectedAndMissingEntries()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The program's own look.
        WidgetDefaults::applyTheme(SettingsStore::Theme::dark);
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        PlaylistStore store(QUrl::fromLocalFile(root + QStringLiteral("service-playlists.json")), QUrl());
        LibraryStore library(QUrl::fromLocalFile(root + QStringLiteral("songs")), nullptr,
                             root + QStringLiteral("index.json"));
        PlaylistSelection selection;
        const QUuid id = store.create(QStringLiteral("주일 1부")).id;
        const QStringList names{QStringLiteral("나의 안에 거하라"), QStringLiteral("주 은혜임을"),
                                QStringLiteral("없는 찬양"), QStringLiteral("십자가 그 사랑")};
        for (const QString& name : names) {
            const QString path = root + name + QStringLiteral(".vesperon");
            if (name != names.at(2))
                QVERIFY(writeFile(path));
            store.append({QUuid::createUuid(), PlaylistStore::Item::Kind::song, path, name, {}}, id);
        }
        PlaylistSidebarView view(store, library, selection);
        view.setOpenPath(root + names.at(0) + QStringLiteral(".vesperon"));
        selection.selectOnly(store.selectedPlaylist()->items.at(1).id);
        view.resize(280, 360);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(100);
        const QImage shot = view.grab().toImage();
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("playlist-sidebar.png"))));

        const QList<PlaylistRowView*> rows = view.rows();
        QCOMPARE(rows.size(), 4);
        const auto frame = [&](int row) {
            return QRect(rows.at(row)->mapTo(&view, QPoint(0, 0)), rows.at(row)->size());
        };
        // Inside the tinted shape, left of the title: only the tint is there.
        const auto tint = [&](int row) { return shot.pixelColor(frame(row).left() + 10, frame(row).center().y()); };
        QVERIFY(tint(0) != tint(3));
        QVERIFY(tint(1) != tint(3));
        QVERIFY(tint(0) != tint(1));
        for (int row = 0; row < rows.size(); ++row) {
            const QRect title = frame(row).adjusted(14 + 18 + 8 + 14 + 8, 5, -14, -frame(row).height() / 2);
            const QRect ink = inkBounds(shot.copy(title), tint(row), 40);
            QVERIFY2(!ink.isEmpty(), qPrintable(QStringLiteral("row %1 has no title").arg(row)));
        }
        // The missing row's mark: orange pixels in its icon box, none in the others'.
        const auto orange = [&](int row) {
            const QRect box(frame(row).left() + 14 + 18 + 8, frame(row).top(), 14, frame(row).height());
            int count = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    count += near(shot.pixelColor(x, y), StatusSymbol::orange(), 40) ? 1 : 0;
            return count;
        };
        QVERIFY(orange(2) > 10);
        QCOMPARE(orange(3), 0);
    }
};

QTEST_MAIN(tst_PlaylistSidebarViewOnX11)
#include "tst_PlaylistSidebarViewOnX11.moc"

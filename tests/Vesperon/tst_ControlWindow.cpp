// The control window opens a song file, lists its slides and previews the chosen one.
#include <Vesperon/ControlWindow.h>

#include <Support/TestSupport.h>

#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

using namespace vesperon;

class tst_ControlWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensASongAndPreviewsASlide()
    {
        VESPERON_REQUIRE_CORPUS();
        ControlWindow window;
        window.show();
        window.openSong(test::corpusFile(QStringLiteral("pro6/Amazing Grace.pro6")));
        auto* tree = window.findChild<QTreeWidget*>();
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
        QVERIFY(first);
        QVERIFY(first->text(1).contains(QStringLiteral("Amazing grace")));

        tree->setCurrentItem(first);
        QLabel* preview = nullptr;
        for (QLabel* label : window.findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                preview = label;
        QVERIFY(preview);
        const QImage picture = preview->pixmap().toImage();
        // White lyrics over the dark default background: some bright pixels, mostly dark.
        int bright = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                bright += qGray(picture.pixel(x, y)) > 200;
        QVERIFY(bright > 50);
        QVERIFY(bright < picture.width() * picture.height() / 8);
    }

    void aFileThatCannotBeOpenedKeepsTheSongAndSaysWhy()
    {
        ControlWindow window;
        window.openSong(QStringLiteral("/nowhere/hymn.txt"));
        auto* tree = window.findChild<QTreeWidget*>();
        QCOMPARE(tree->topLevelItemCount(), 0);
        bool said = false;
        for (QLabel* label : window.statusBar()->findChildren<QLabel*>())
            said = said || label->text() == QStringLiteral("hymn.txt: 열 수 있는 형식이 아닙니다");
        QVERIFY(said);
    }
};

QTEST_MAIN(tst_ControlWindow)
#include "tst_ControlWindow.moc"

#include "ControlWindow.h"

#include <SongKit/Slide.h>
#include <SongKit/SlideGroup.h>
#include <SongKit/Song.h>
#include <SongKit/SongLoader.h>

#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>

namespace vesperon {

ControlWindow::ControlWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vesperon"));
    resize(1500, 940);
    setMinimumSize(1180, 760);

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderLabels({QStringLiteral("그룹 / 슬라이드"), QStringLiteral("가사")});
    m_tree->setColumnWidth(0, 260);
    setCentralWidget(m_tree);

    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);

    QMenu* file = menuBar()->addMenu(QStringLiteral("파일"));
    file->addAction(QStringLiteral("곡 열기…"), QKeySequence::Open, this, &ControlWindow::chooseSong);
}

void ControlWindow::chooseSong()
{
    QStringList patterns;
    for (const QString& ext : SongLoader::songExtensions())
        patterns << QStringLiteral("*.") + ext;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("곡 열기"), QString(),
                                                      QStringLiteral("곡 (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (!path.isEmpty())
        openSong(path);
}

void ControlWindow::openSong(const QString& path)
{
    m_tree->clear();
    SongPtr song;
    try {
        song = SongLoader::load(QUrl::fromLocalFile(path));
    } catch (const Error& error) {
        m_status->setText(error.description());
        return;
    }
    setWindowTitle(song->title() + QStringLiteral(" — Vesperon"));
    for (const SlideGroupPtr& group : song->groups) {
        auto* groupItem = new QTreeWidgetItem(m_tree, {group->name});
        groupItem->setForeground(0, group->color.qColor());
        int number = 1;
        for (const SlidePtr& slide : group->slides) {
            QString text = slide->combinedText();
            text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
            new QTreeWidgetItem(groupItem, {QString::number(number++), text});
        }
    }
    m_tree->expandAll();
    m_status->setText(QStringLiteral("%1: 슬라이드 %2장").arg(song->title()).arg(song->slides().size()));
}

} // namespace vesperon

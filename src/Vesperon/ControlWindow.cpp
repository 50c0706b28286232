/*
 * Lists a song's groups and slides in a tree and draws the current slide into the label beside it.
 * openSong() fills the tree and stores with each slide row its index in the song's slides(); a
 * change of the current row reaches showPreview(), which reads the index back and renders that
 * slide. The indexes mean something only for the song in m_song, so the tree and m_song have to be
 * replaced together.
 */
#include "ControlWindow.h"

#include "VesperonLog.h"

#include <RenderKit/SlideRenderer.h>
#include <RenderKit/SlideTheme.h>

#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Authoring/SongLoader.h>

#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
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
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &ControlWindow::showPreview);

    m_preview = new QLabel(this);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumWidth(640);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_preview);
    setCentralWidget(splitter);

    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);

    QMenu* file = menuBar()->addMenu(QStringLiteral("파일"));
    file->addAction(QStringLiteral("곡 열기…"), QKeySequence::Open, this, &ControlWindow::chooseSong);
}

void ControlWindow::chooseSong()
{
    QStringList patterns;
    // An extension abc becomes the pattern *.abc; the file dialog expects the patterns separated
    // by spaces inside the parentheses.
    for (const QString& ext : SongLoader::songExtensions())
        patterns << QStringLiteral("*.") + ext;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("곡 열기"), QString(),
                                                      QStringLiteral("곡 (%1)").arg(patterns.join(QLatin1Char(' '))));
    // The path is empty when the operator cancels the dialog.
    if (!path.isEmpty())
        openSong(path);
}

void ControlWindow::openSong(const QString& path)
{
    SongPtr song;
    // Loading comes before any change to the window, so a file that fails leaves the previous song
    // listed and only the status line changes.
    try {
        song = SongLoader::load(QUrl::fromLocalFile(path));
    } catch (const Error& error) {
        m_status->setText(error.description());
        return;
    }
    m_tree->clear();
    m_song = song;
    setWindowTitle(song->title() + QStringLiteral(" — Vesperon"));
    for (const SlideGroupPtr& group : song->groups) {
        auto* groupItem = new QTreeWidgetItem(m_tree, {group->name});
        groupItem->setForeground(0, group->color.qColor());
        // The number shown starts again at 1 in each group, while the stored index runs over the
        // whole song: the first slide of a second group reads 1 even if its index is 3.
        int number = 1;
        for (const SlidePtr& slide : group->slides) {
            QString text = slide->combinedText();
            // Joins the lines of a slide so that it takes a single row.
            text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
            auto* slideItem = new QTreeWidgetItem(groupItem, {QString::number(number++), text});
            // indexOf() gives -1 for a slide it does not find, which showPreview() turns away.
            // Group rows get no data at all, so their index is an invalid QVariant.
            slideItem->setData(0, Qt::UserRole, song->slides().indexOf(slide));
        }
    }
    m_tree->expandAll();
    m_status->setText(QStringLiteral("%1: 슬라이드 %2장").arg(song->title()).arg(song->slides().size()));
}

void ControlWindow::showPreview(QTreeWidgetItem* item)
{
    // Cleared first, so that every early return below leaves an empty preview instead of the
    // previous slide.
    m_preview->clear();
    const QVariant index = item ? item->data(0, Qt::UserRole) : QVariant();
    if (!m_song || !index.isValid())
        return;
    const QList<SlidePtr> slides = m_song->slides();
    const qsizetype at = index.toLongLong();
    if (at < 0 || at >= slides.size())
        return;
    // The picture takes the label's width at 16:9: a label 640 wide asks for 640 by 360.
    const QSizeF output(m_preview->width(), m_preview->width() * 9.0 / 16.0);
    const std::optional<QImage> picture =
        SlideRenderer::render(*slides.at(at), m_song->authoredSize, output, SlideTheme::sanctuary());
    if (!picture) {
        qCDebug(lcVesperon) << "preview of slide" << at << "of" << m_song->title() << "could not be drawn";
        return;
    }
    // A projector shows black where a slide is transparent.
    QPixmap shown(picture->size());
    // A new pixmap's contents are undefined, so the fill has to come before the drawing.
    shown.fill(Qt::black);
    QPainter painter(&shown);
    painter.drawImage(0, 0, *picture);
    painter.end();
    m_preview->setPixmap(shown);
}

} // namespace vesperon

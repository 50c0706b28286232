/*
 * Assembles the settings window: one page per tab, each handed the stores it needs, put into a tab
 * widget together with a title and an icon. Titles, symbols and pages are three lists matched by
 * position, so a tab must be added, moved or removed in all of them alike. The window size is
 * worked out last, from the finished tabs.
 */
#include "SettingsView.h"

#include "AboutSettingsView.h"
#include "GeneralSettings.h"
#include "LibrarySettings.h"
#include "OutputSettings.h"
#include "SettingsForm.h"
#include "SettingsIcons.h"
#include "ShortcutSettingsView.h"
#include "StageSettings.h"

#include <Vesperon/Backup/BackupSettingsView.h>
#include <Vesperon/Library/FileSettingsView.h>
#include <Vesperon/Templates/GroupSettingsView.h>

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesperon {

SettingsPlaceholderTab::SettingsPlaceholderTab(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    QLabel* note = SettingsForm::caption(title + QStringLiteral(" 설정은 아직 준비 중입니다."));
    note->setAlignment(Qt::AlignCenter);
    // Equal stretches above and below keep the note in the vertical middle.
    column->addStretch(1);
    column->addWidget(note);
    column->addStretch(1);
}

QStringList SettingsView::tabTitles()
{
    return {QStringLiteral("일반"), QStringLiteral("라이브러리"), QStringLiteral("파일"),
            QStringLiteral("출력"), QStringLiteral("스테이지"),   QStringLiteral("단축키"),
            QStringLiteral("그룹"), QStringLiteral("백업"),       QStringLiteral("정보")};
}

// Same order and length as tabTitles(); the constructor indexes both with one counter.
QStringList SettingsView::tabSymbols()
{
    return {QStringLiteral("gearshape"),
            QStringLiteral("folder"),
            QStringLiteral("doc"),
            QStringLiteral("tv"),
            QStringLiteral("music.mic"),
            QStringLiteral("keyboard"),
            QStringLiteral("square.stack.3d.up"),
            QStringLiteral("arrow.clockwise.icloud"),
            QStringLiteral("info.circle")};
}

SettingsView::SettingsView(const Stores& stores, QWidget* parent) : WindowBackdrop(parent)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("설정"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    column->addWidget(m_tabs);

    const QStringList titles = tabTitles();
    const QStringList symbols = tabSymbols();
    QList<QWidget*> views;

    // The pages are appended in tab order. Apart from groupPresets and backup, the store pointers
    // are dereferenced without a check and must not be null.
    auto* general = new GeneralSettings(*stores.settings, *stores.live);
    general->onQuit = stores.onQuit;
    views << general;
    views << new LibrarySettings(*stores.library, *stores.media, *stores.mediaMove);
    views << new FileSettingsView(*stores.library, *stores.importer, stores.onImportLyrics);
    views << new OutputSettings(*stores.settings, *stores.live);
    views << new StageSettings(*stores.live, *stores.stageLayouts);
    views << new ShortcutSettingsView(*stores.shortcuts);
    // The fixed indices 6 and 7 are the positions of the group and backup titles; they have to
    // follow any change in the tab order.
    if (stores.groupPresets)
        views << new GroupSettingsView(*stores.groupPresets);
    else
        views << new SettingsPlaceholderTab(titles[6]);
    if (stores.backup)
        views << new BackupSettingsView(*stores.backup);
    else
        views << new SettingsPlaceholderTab(titles[7]);
    m_about = new AboutSettingsView(*stores.updates);
    views << m_about;

    for (int i = 0; i < views.size(); ++i) {
        // A page that named itself keeps its name; the others are named after their symbol, such
        // as "tab-gearshape".
        views[i]->setObjectName(views[i]->objectName().isEmpty() ? QStringLiteral("tab-") + symbols[i]
                                                                 : views[i]->objectName());
        m_tabs->addTab(views[i], SettingsIcons::icon(symbols[i]), titles[i]);
    }
    // Has to come after the loop, since the size is measured from the tab bar and the pages.
    setFixedSize(fittingSize());
}

QSize SettingsView::fittingSize() const
{
    // The size the window was drawn for fits narrower fonts than this
    // system's: grow until every tab title shows without scroll arrows and
    // every page has its minimum, never below that size.
    const QMargins margins = layout()->contentsMargins();
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    QSize pages;
    // Width and height are maximised separately, so they may come from two different pages.
    for (int i = 0; i < m_tabs->count(); ++i)
        pages = pages.expandedTo(m_tabs->widget(i)->minimumSizeHint());
    const QSize bar = m_tabs->tabBar()->sizeHint();
    // With a tab bar of 700×40, pages of 560×380 and a smaller hint from the tab widget itself,
    // this gives 700×420. The margins of 8 on each side make it 716×436, and the lower bound
    // raises the height to 470.
    const QSize tabs = m_tabs->minimumSizeHint().expandedTo(QSize(bar.width(), bar.height() + pages.height()));
    return (tabs + frame).expandedTo(QSize(kWidth, kHeight));
}

} // namespace vesperon

#include "moc_SettingsView.cpp"

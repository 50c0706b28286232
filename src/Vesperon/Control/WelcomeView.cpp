/*
 * Builds a page from a fixed list of steps and shows it in a window-modal dialog until a stored
 * flag says it has been seen. The page knows nothing of the program around it: its buttons call
 * std::function members, which the guide fills in right after creating the page. Finishing the
 * dialog leads to dismissed(), which stores the flag. The guide's own openNewSong and openSettings
 * have to be set before refresh(), because that is when it decides which buttons are visible.
 */
#include "WelcomeView.h"

#include <Platform/Settings/Settings.h>
#include <Vesperon/VesperonLog.h>
#include <Vesperon/Widgets/ProgramIcons.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vesperon {

namespace {

struct Step {
    // Kept as a Latin-1 name; the page converts it when it asks ProgramIcons for the picture.
    const char* icon;
    QString name;
    QString text;
};

// The order here is the numbering, and the page puts its two buttons under the first entry, so a
// step inserted at the front would take them over.
QList<Step> steps()
{
    return {
        {"music.note", QStringLiteral("곡 넣기"),
         QStringLiteral("• ProPresenter 6·7 파일, 키노트·파워포인트·PDF: 왼쪽 곡 목록에 끌어다 놓거나 설정 → 파일에서 "
                        "가져옵니다. 원본은 그대로 두고 복사합니다.\n• 가사만 있다면 새 곡을 만들어 붙여넣으면 절마다 "
                        "슬라이드로 나뉩니다.")},
        {"photo", QStringLiteral("배경·영상 넣기"),
         QStringLiteral(
             "아래 미디어 빈에 영상과 이미지를 끌어다 놓습니다. 배경 탭의 영상은 가사 뒤에서 반복 재생됩니다.")},
        {"play.rectangle", QStringLiteral("송출하기"),
         QStringLiteral("• 아래 '송출' 메뉴에서 프로젝터(회중 화면)와 스테이지 모니터를 고릅니다.\n• 슬라이드를 누르면 "
                        "프리뷰에 올라가고, Space 또는 TAKE로 내보냅니다.\n• 실수로 꺼지지 않도록 Ctrl+Q는 막혀 "
                        "있습니다.")},
    };
}

QLabel* scaledLabel(const QString& text, double scale, QFont::Weight weight = QFont::Normal)
{
    // Made without a parent: the layout it is added to hands it to the page, which then owns it.
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

void setSeen(bool seen)
{
    // Not stored, the guide shows again at the next start; this run has seen it.
    Settings::setDeferred(WelcomeKeys::seen, seen, nullptr,
                          [] { qCWarning(lcVesperon) << "The welcome guide's flag could not be stored"; });
}

} // namespace

QStringList WelcomeView::stepTitles()
{
    QStringList titles;
    int number = 1;
    for (const Step& step : steps())
        titles << QStringLiteral("%1. %2").arg(number++).arg(step.name);
    return titles;
}

WelcomeView::WelcomeView(QWidget* parent) : QWidget(parent)
{
    // Here width is the class's constant 620, which hides QWidget::width() inside this class.
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(22);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(scaledLabel(QStringLiteral("Vesperon에 오신 것을 환영합니다"), 2.0, QFont::DemiBold));
    auto* subtitle = new QLabel(QStringLiteral("세 단계면 첫 곡을 송출할 수 있습니다."));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(subtitle);
    column->addLayout(header);

    const QList<Step> all = steps();
    // Both lists come from steps(), so index i means the same step in each.
    const QStringList titles = stepTitles();
    for (int i = 0; i < all.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        auto* icon = new QLabel;
        icon->setFixedWidth(32);
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        icon->setObjectName(QStringLiteral("welcomeStepIcon"));
        icon->setPixmap(ProgramIcons::icon(QString::fromLatin1(all[i].icon)).pixmap(24, 24));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(6);
        texts->addWidget(scaledLabel(titles[i], 1.1, QFont::DemiBold));
        auto* text = new QLabel(all[i].text);
        text->setWordWrap(true);
        texts->addWidget(text);
        if (i == 0) {
            auto* controls = new QHBoxLayout;
            auto* newSong = new QPushButton(QStringLiteral("가사로 새 곡 만들기"));
            newSong->setObjectName(QStringLiteral("newSong"));
            // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus
            // would take Return from the start button.
            newSong->setAutoDefault(false);
            connect(newSong, &QPushButton::clicked, this, [this] {
                // Tested at the click, not at construction, since the callback is assigned only
                // after the page exists.
                if (onNewSong)
                    onNewSong();
            });
            controls->addWidget(newSong);
            auto* settings = new QPushButton(QStringLiteral("설정 → 파일 열기"));
            settings->setObjectName(QStringLiteral("openSettings"));
            settings->setFlat(true);
            settings->setAutoDefault(false);
            connect(settings, &QPushButton::clicked, this, [this] {
                if (onOpenSettings)
                    onOpenSettings();
            });
            controls->addWidget(settings);
            controls->addStretch(1);
            texts->addLayout(controls);
        }
        // The stretch gives the texts all the width the icon leaves, which is what the wrapped
        // text is broken to.
        row->addLayout(texts, 1);
        column->addLayout(row);
    }

    auto* footer = new QHBoxLayout;
    auto* hint = scaledLabel(QStringLiteral("이 안내는 설정 → 정보에서 다시 볼 수 있습니다."), 0.85);
    hint->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(hint);
    footer->addStretch(1);
    auto* start = new QPushButton(QStringLiteral("시작하기"));
    start->setObjectName(QStringLiteral("start"));
    start->setDefault(true);
    connect(start, &QPushButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    footer->addWidget(start);
    column->addLayout(footer);
}

WelcomeGuide::WelcomeGuide(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {}

WelcomeGuide::~WelcomeGuide()
{
    // The dialog belongs to the window, not to this guide, yet its callbacks hold this. It
    // therefore has to go first; the pointer is null if the dialog is gone already, and deleting
    // null does nothing.
    delete m_sheet.data();
}

bool WelcomeGuide::hasBeenSeen()
{
    return Settings::get(WelcomeKeys::seen);
}

void WelcomeGuide::refresh()
{
    // A sheet that is up already is left alone, so refresh() can be called repeatedly without
    // stacking dialogs.
    if (m_sheet || hasBeenSeen())
        return;
    auto* sheet = new QDialog(m_window);
    sheet->setObjectName(QStringLiteral("welcomeSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new WelcomeView(sheet);
    layout->addWidget(view);
    view->onClose = [sheet] { sheet->accept(); };
    view->onNewSong = [this, sheet] {
        // accept() runs dismissed() before it returns, so the flag is on its way before the song
        // sheet opens 400 ms later. With this as the timer's context nothing fires once the guide
        // is destroyed, and the callback is tested again when the time comes.
        sheet->accept();
        QTimer::singleShot(newSongDelayMs, this, [this] {
            if (openNewSong)
                openNewSong();
        });
    };
    // Unlike the new-song button this leaves the guide open, so the flag stays unset until the
    // guide itself is closed.
    view->onOpenSettings = [this] {
        if (openSettings)
            openSettings();
    };
    // A way the program does not offer yet is not shown as a button that does nothing.
    if (auto* newSong = view->findChild<QPushButton*>(QStringLiteral("newSong")))
        newSong->setVisible(bool(openNewSong));
    // The lookup goes by the object names set in the page's constructor; a renamed button would be
    // skipped here without any error.
    if (auto* settings = view->findChild<QPushButton*>(QStringLiteral("openSettings")))
        settings->setVisible(bool(openSettings));
    // However it closes (the button, Return, Escape, the window's close), it has been seen.
    connect(sheet, &QDialog::finished, this, &WelcomeGuide::dismissed);
    m_sheet = sheet;
    sheet->open();
}

void WelcomeGuide::dismissed()
{
    // The dialog is deleted only on a later turn of the event loop, so the pointer is cleared by
    // hand to make isShown() false at once.
    m_sheet = nullptr;
    setSeen(true);
}

} // namespace vesperon

#include "moc_WelcomeView.cpp"

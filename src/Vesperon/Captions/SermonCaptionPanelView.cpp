/*
 * Puts the live sermon captions of a LiveController on a control panel: start and stop, transcript
 * preview, input device, translation and transcript files. The constructor builds the widgets and
 * wires both directions, so a user's choice calls a setter on the controller, and the controller's
 * change signals lead back to refresh(), which rewrites the widgets from its state. The panel
 * itself keeps little: the cached device list, a typed but unsaved key, the note on the last
 * export and m_refreshing. That flag is set while refresh() writes, so the check boxes do not send
 * the written values back as if the user had clicked.
 */
#include "SermonCaptionPanelView.h"

#include <Vesperon/Widgets/StatusSymbol.h>

#include <CaptionKit/TranslationSettings.h>
#include <CaptionKit/SermonCaptionController.h>
#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioDevices.h>
#include <Platform/Storage/FileReveal.h>
#include <RenderKit/Broadcast/BroadcastFeed.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

namespace {

constexpr int captionPx = 11;
// Caps the finished entries that refreshTranscript() lays out, so a long sermon does not make each
// update slower and slower.
constexpr int previewEntries = 200;

using Kind = SermonCaptionController::Phase::Kind;

// With no colour given, the default QColor is invalid and the text takes the palette's disabled
// shade, which is how the panel's notes come out muted. Warnings and the listening mark pass a
// colour of their own.
QLabel* label(const QString& text, QWidget* parent, const QColor& colour = {}, bool semibold = false)
{
    auto* made = new QLabel(text, parent);
    QFont font = made->font();
    font.setPixelSize(captionPx);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText,
                     colour.isValid() ? colour : palette.color(QPalette::Disabled, QPalette::WindowText));
    made->setPalette(palette);
    return made;
}

// The microphone level: a green capsule over a grey track, 40 by 5.
class LevelBar : public QWidget {
public:
    // Holds only a reference, so the controller has to outlive the bar. No level is stored here:
    // the constructor of the panel ties captionLevelChanged to update(), and paintEvent() reads
    // the level when it runs.
    LevelBar(const LiveController& live, QWidget* parent) : QWidget(parent), m_live(live) { setFixedSize(40, 5); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = rect();
        painter.setBrush(QColor(128, 128, 128, 60));
        painter.drawRoundedRect(track, 2.5, 2.5);
        // Clamped so that the capsule cannot leave the track: 0.5 fills 20 of the 40 pixels, 1.7
        // fills all 40. At 0 or below only the track is drawn.
        const double level = std::clamp(double(m_live.captionLevel()), 0.0, 1.0);
        if (level > 0) {
            painter.setBrush(StatusSymbol::green());
            painter.drawRoundedRect(QRectF(0, 0, track.width() * level, track.height()), 2.5, 2.5);
        }
    }

private:
    const LiveController& m_live;
};

// A row of checkable buttons, one per choice, as a segmented control.
QButtonGroup* segments(const QList<QPair<QString, int>>& choices, QWidget* parent, QHBoxLayout* row)
{
    // The ids are enum values cast to int: the click handlers cast them back, and refresh() finds
    // the button to check by the same number. An id of -1 must not be used, because QButtonGroup
    // takes it as a request to make up an id. The group only links the buttons; they belong to the
    // parent widget.
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    for (const auto& [text, id] : choices) {
        auto* button = new QToolButton(parent);
        button->setText(text);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button, id);
        row->addWidget(button);
    }
    return group;
}

} // namespace

// The device lookups, the clock and the file reveal are callables set here to the real ones.
// Replacing one later comes too late for the refreshDevices() call that ends this constructor,
// which has already run the defaults. The default revealFiles takes the first entry, so it needs a
// list that is not empty.
SermonCaptionPanelView::SermonCaptionPanelView(LiveController& live, QWidget* parent)
    : QWidget(parent)
    , inputDevices([] { return AudioDevices::inputDevices(); })
    , defaultInput([] { return AudioDevices::defaultInputDevice(); })
    , now([] { return QDateTime::currentDateTime(); })
    , revealFiles([](const QStringList& files) { FileReveal::show(files.first()); })
    , m_live(live)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    m_startStop = new QPushButton(this);
    m_startStop->setObjectName(QStringLiteral("startStop"));
    header->addWidget(m_startStop);
    header->addStretch();
    // This label shares the header's right end with the level bar and the red label. refresh()
    // shows either the pair or the status, and neither when captions are off or have failed.
    m_status = label(QString(), this);
    m_levelBar = new LevelBar(m_live, this);
    m_listening = label(QStringLiteral("듣는 중"), this, StatusSymbol::red(), true);
    header->addWidget(m_levelBar);
    header->addSpacing(6);
    header->addWidget(m_listening);
    header->addWidget(m_status);
    column->addLayout(header);
    m_failure = label(QString(), this, StatusSymbol::orange());
    m_failure->setObjectName(QStringLiteral("captionFailure"));
    m_failure->setWordWrap(true);
    column->addWidget(m_failure);

    m_preview = new QTextEdit(this);
    m_preview->setObjectName(QStringLiteral("transcriptPreview"));
    m_preview->setReadOnly(true);
    // A fixed height makes a growing transcript scroll inside the box instead of pushing the
    // controls below it down.
    m_preview->setFixedHeight(130);
    column->addWidget(m_preview);

    m_warning = label(QString(), this, StatusSymbol::orange());
    m_warning->setWordWrap(true);
    column->addWidget(m_warning);

    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(new QLabel(QStringLiteral("입력"), this));
    m_input = new QComboBox(this);
    m_input->setObjectName(QStringLiteral("input"));
    inputRow->addWidget(m_input, 1);
    column->addLayout(inputRow);

    auto* priorityRow = new QHBoxLayout;
    priorityRow->setSpacing(0);
    QList<QPair<QString, int>> priorities;
    for (const CaptionPriority priority : CaptionPriorities::allCases())
        priorities.append({CaptionPriorities::label(priority), int(priority)});
    m_priority = segments(priorities, this, priorityRow);
    column->addLayout(priorityRow);
    m_priorityNote = label(QString(), this);
    m_priorityNote->setWordWrap(true);
    column->addWidget(m_priorityNote);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    m_translates = new QCheckBox(QStringLiteral("실시간 번역"), this);
    column->addWidget(m_translates);
    // Everything that concerns translation, the display segments included, is a child of this one
    // widget, so refresh() hides it all with a single call.
    m_translationRows = new QWidget(this);
    auto* translation = new QVBoxLayout(m_translationRows);
    translation->setContentsMargins(0, 0, 0, 0);
    translation->setSpacing(10);
    // Writes the new combo box into the member passed by reference. The returned row has no parent
    // yet, so the caller must put it into a layout or a widget, which then owns it.
    const auto pickerRow = [](const QString& title, const QString& name, QWidget* parent, QComboBox*& picker) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(title, parent));
        picker = new QComboBox(parent);
        picker->setObjectName(name);
        row->addWidget(picker, 1);
        return row;
    };
    translation->addLayout(pickerRow(QStringLiteral("엔진"), QStringLiteral("engine"), m_translationRows, m_engine));
    for (const TranslationEngine engine : TranslationEngines::all())
        m_engine->addItem(TranslationEngines::label(engine), int(engine));
    // The row is wrapped in a widget because a bare layout cannot be hidden, and the provider is
    // shown only for the cloud engine.
    m_providerRow = new QWidget(m_translationRows);
    auto* providerRow = pickerRow(QStringLiteral("제공자"), QStringLiteral("provider"), m_providerRow, m_provider);
    providerRow->setContentsMargins(0, 0, 0, 0);
    m_providerRow->setLayout(providerRow);
    for (const CloudProvider provider : CloudProviders::all())
        m_provider->addItem(CloudProviders::label(provider), int(provider));
    translation->addWidget(m_providerRow);
    m_engineNote = label(QString(), m_translationRows);
    m_engineNote->setWordWrap(true);
    translation->addWidget(m_engineNote);

    m_keyRow = new QWidget(m_translationRows);
    auto* keyColumn = new QVBoxLayout(m_keyRow);
    keyColumn->setContentsMargins(0, 0, 0, 0);
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(6);
    m_keyDraft = new QLineEdit(m_keyRow);
    m_keyDraft->setObjectName(QStringLiteral("keyDraft"));
    m_keyDraft->setPlaceholderText(QStringLiteral("API 키"));
    m_keyDraft->setEchoMode(QLineEdit::Password);
    keyRow->addWidget(m_keyDraft, 1);
    m_saveKey = new QPushButton(QStringLiteral("저장"), m_keyRow);
    keyRow->addWidget(m_saveKey);
    keyColumn->addLayout(keyRow);
    m_keyNote = label(QString(), m_keyRow);
    m_keyNote->setWordWrap(true);
    keyColumn->addWidget(m_keyNote);
    translation->addWidget(m_keyRow);

    translation->addLayout(
        pickerRow(QStringLiteral("번역 언어"), QStringLiteral("language"), m_translationRows, m_language));
    for (const TranslationLanguage& language : TranslationLanguage::all())
        m_language->addItem(language.label, language.code);

    auto* displayRow = new QHBoxLayout;
    displayRow->setSpacing(0);
    QList<QPair<QString, int>> displays;
    for (const CaptionDisplay display : CaptionDisplays::all())
        displays.append({CaptionDisplays::label(display), int(display)});
    m_display = segments(displays, m_translationRows, displayRow);
    translation->addLayout(displayRow);
    m_translationStatus = label(QString(), m_translationRows, StatusSymbol::orange());
    m_translationStatus->setWordWrap(true);
    translation->addWidget(m_translationStatus);
    column->addWidget(m_translationRows);

    m_audience = new QCheckBox(QStringLiteral("회중 화면에도"), this);
    column->addWidget(m_audience);

    auto* transcriptRow = new QHBoxLayout;
    m_saves = new QCheckBox(QStringLiteral("받아쓴 내용 저장"), this);
    transcriptRow->addWidget(m_saves);
    transcriptRow->addStretch();
    m_revealFolder = new QPushButton(QStringLiteral("폴더 열기"), this);
    transcriptRow->addWidget(m_revealFolder);
    column->addLayout(transcriptRow);

    m_fileRow = new QWidget(this);
    auto* fileRow = new QHBoxLayout(m_fileRow);
    fileRow->setContentsMargins(0, 0, 0, 0);
    m_saveFiles = new QPushButton(QStringLiteral("유튜브 자막 파일 저장"), m_fileRow);
    fileRow->addWidget(m_saveFiles);
    m_note = label(QString(), m_fileRow);
    // An ignored width keeps a long file name from widening the panel: the label takes what the
    // row has left, and refresh() shortens the text to fit.
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileRow->addWidget(m_note, 1);
    column->addWidget(m_fileRow);
    column->addStretch();

    // The choice follows the phase at the moment of the click, not the button's text, so it holds
    // even if the two differ for an instant.
    connect(m_startStop, &QPushButton::clicked, this, [this] {
        if (m_live.captionPhase().isActive())
            m_live.stopCaptions();
        else
            m_live.startCaptions();
    });
    // QComboBox::activated comes only from the user, not from clear(), addItem() or
    // setCurrentIndex(). That lets refresh() rebuild this list without a guard;
    // currentIndexChanged here would overwrite the chosen device on each rebuild.
    connect(m_input, &QComboBox::activated, this, [this](int index) {
        // The default entry is added without data, so its QVariant is invalid and becomes nullopt,
        // meaning no particular device.
        const QVariant uid = m_input->itemData(index);
        m_live.setCaptionInputDeviceUID(uid.isValid() ? std::optional<QString>(uid.toString()) : std::nullopt);
    });
    // idClicked likewise stays silent when refresh() calls setChecked(), so the two segment rows
    // need no guard either.
    connect(m_priority, &QButtonGroup::idClicked, this,
            [this](int id) { m_live.setSermonCaptionPriority(CaptionPriority(id)); });
    connect(m_display, &QButtonGroup::idClicked, this,
            [this](int id) { m_live.setCaptionDisplay(CaptionDisplay(id)); });
    connect(m_engine, &QComboBox::activated, this, [this](int index) {
        m_live.setCaptionTranslationEngine(TranslationEngine(m_engine->itemData(index).toInt()));
    });
    connect(m_provider, &QComboBox::activated, this,
            [this](int index) { m_live.setCaptionCloudProvider(CloudProvider(m_provider->itemData(index).toInt())); });
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        m_live.setCaptionTranslationLanguage(TranslationLanguage::named(m_language->itemData(index).toString()));
    });
    // Also fires when saveKey() clears the field, which disables the button again right after a
    // save.
    connect(m_keyDraft, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_saveKey->setEnabled(!text.isEmpty()); });
    connect(m_saveKey, &QPushButton::clicked, this, &SermonCaptionPanelView::saveKey);
    // Unlike the signals above, toggled also fires for setChecked(). Without the m_refreshing
    // test, a refresh that finds translation newly on would check the box and call the setter
    // again from inside refresh(). The next two check boxes follow the same rule.
    connect(m_translates, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_live.setTranslatesCaptions(on);
    });
    connect(m_audience, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_live.setShowsSermonCaptionOnAudience(on);
    });
    connect(m_saves, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_live.setSavesCaptionTranscript(on);
    });
    connect(m_revealFolder, &QPushButton::clicked, this, [this] { m_live.revealCaptionTranscript(); });
    connect(m_saveFiles, &QPushButton::clicked, this, &SermonCaptionPanelView::saveCaptionFiles);

    connect(&m_live, &LiveController::captionsChanged, this, &SermonCaptionPanelView::refresh);
    // A level change repaints just the bar and does not go through refresh(), which would rebuild
    // the device list each time.
    connect(&m_live, &LiveController::captionLevelChanged, m_levelBar, qOverload<>(&QWidget::update));
    connect(&m_live, &LiveController::outputOptionsChanged, this, &SermonCaptionPanelView::refresh);
    connect(&m_live, &LiveController::stateChanged, this, &SermonCaptionPanelView::refresh);
    connect(&m_live, &LiveController::rolesChanged, this, &SermonCaptionPanelView::refresh);
    // Has to come last: it runs refresh(), which touches the widgets created above.
    refreshDevices();
}

void SermonCaptionPanelView::showEvent(QShowEvent* event)
{
    // Devices may have been plugged in or removed while the panel was hidden, so they are read
    // again on each show. refresh() by itself works from the cached list.
    refreshDevices();
    QWidget::showEvent(event);
}

void SermonCaptionPanelView::refreshDevices()
{
    // An unset callable counts as no devices or no default; the combo box then still offers its
    // plain default entry.
    m_devices = inputDevices ? inputDevices() : QList<AudioDevice>();
    m_defaultInput = defaultInput ? defaultInput() : std::nullopt;
    refresh();
}

QString SermonCaptionPanelView::statusText() const
{
    const SermonCaptionController::Phase& phase = m_live.captionPhase();
    switch (phase.kind) {
    case Kind::downloading:
        // The cast cuts the fraction off: 0.426 shows as 42%, and 100% appears only once the
        // fraction reaches 1. The second percent sign is not followed by a digit, so arg() leaves
        // it as text.
        return QStringLiteral("한국어 음성 모델 받는 중 %1%").arg(int(phase.fraction * 100));
    case Kind::starting:
        return QStringLiteral("준비 중…");
    case Kind::listening:
        return QStringLiteral("듣는 중");
    case Kind::failed:
        return phase.message;
    case Kind::off:
        break;
    }
    return QString();
}

QString SermonCaptionPanelView::warningText() const
{
    if (!m_live.captionPhase().isActive())
        return QString();
    // One of the three outputs is enough. With none, captions can still reach the audience screen,
    // so the warning appears only if that is off too, and the slide check below is skipped.
    const bool hasBroadcast = m_live.showsBroadcastWindow() || m_live.broadcastScreenID() || m_live.sendsNDI();
    if (!hasBroadcast)
        return m_live.showsSermonCaptionOnAudience()
                   ? QString()
                   : QStringLiteral("방송 출력이 꺼져 있어 자막이 어디에도 나가지 않습니다");
    // Reached only with a broadcast output on. Captions wait only when slides have priority and
    // the current slide really has text; an empty slide gives no warning.
    if (m_live.sermonCaptionPriority() == CaptionPriority::slide && !BroadcastFeed::slideText(m_live.state()).isEmpty())
        return QStringLiteral("지금은 슬라이드 글자가 방송에 나가는 중 — 자막은 대기");
    return QString();
}

// Rewrites the whole panel from the controller, whichever signal called it. m_refreshing is a
// plain flag, not a counter: an early return added before the last line would leave the check
// boxes dead, and a nested refresh() would clear it too soon.
void SermonCaptionPanelView::refresh()
{
    m_refreshing = true;
    const SermonCaptionController::Phase& phase = m_live.captionPhase();
    const bool running = phase.isActive();

    m_startStop->setText(running ? QStringLiteral("설교 자막 중지") : QStringLiteral("설교 자막 시작"));
    m_startStop->setIcon(
        QIcon::fromTheme(running ? QStringLiteral("media-playback-stop") : QStringLiteral("media-record")));
    QPalette buttonPalette = m_startStop->palette();
    buttonPalette.setColor(QPalette::ButtonText, running ? StatusSymbol::red() : palette().color(QPalette::Highlight));
    m_startStop->setPalette(buttonPalette);

    const bool listening = phase.kind == Kind::listening;
    m_levelBar->setVisible(listening);
    m_listening->setVisible(listening);
    // A failure is a sentence, too long for the header's right end beside
    // the button: it gets a line of its own that wraps to the card.
    const bool failed = phase.kind == Kind::failed;
    m_status->setVisible(!listening && !failed && phase.kind != Kind::off);
    m_status->setText(failed ? QString() : statusText());
    m_failure->setVisible(failed);
    m_failure->setText(failed ? statusText() : QString());

    // After a stop the preview stays up as long as there is a transcript to read.
    m_preview->setVisible(running || !m_live.captionTranscript().isEmpty());
    refreshTranscript();

    const QString warning = warningText();
    m_warning->setText(warning);
    m_warning->setVisible(!warning.isEmpty());

    m_input->clear();
    m_input->addItem(m_defaultInput ? QStringLiteral("기본 입력 (") + m_defaultInput->name + QLatin1Char(')')
                                    : QStringLiteral("기본 입력"));
    // Index 0 is the default entry, so 0 after the loop means either that no device was chosen or
    // that the chosen one is not connected. With devices A and B, a chosen B gives 2.
    int selected = 0;
    const std::optional<QString>& uid = m_live.captionInputDeviceUID();
    for (const AudioDevice& device : m_devices) {
        m_input->addItem(device.name, device.id);
        if (uid && device.id == *uid)
            selected = m_input->count() - 1;
    }
    // A chosen device that is missing gets an entry of its own carrying its id, so the choice
    // stays visible and is not lost. With A and B connected and C chosen, it lands at index 3.
    if (uid && selected == 0) {
        m_input->addItem(QStringLiteral("연결 안 됨 — 기본 입력 사용"), *uid);
        selected = m_input->count() - 1;
    }
    m_input->setCurrentIndex(selected);
    // The input can be changed only while captions are not running.
    m_input->setEnabled(!running);

    // button() returns null for an unknown id, so the segments must offer each value the
    // controller can report. The same holds for the display row below.
    m_priority->button(int(m_live.sermonCaptionPriority()))->setChecked(true);
    m_priorityNote->setText(m_live.sermonCaptionPriority() == CaptionPriority::caption
                                ? QStringLiteral("말하는 동안은 슬라이드 글자 대신 자막이 나갑니다")
                                : QStringLiteral("가사·성경 슬라이드가 떠 있으면 그 글자가 방송에 나갑니다"));

    m_translates->setChecked(m_live.translatesCaptions());
    m_translationRows->setVisible(m_live.translatesCaptions());
    // While translation is off these hidden widgets keep their old contents; the next refresh with
    // it on brings them up to date.
    if (m_live.translatesCaptions()) {
        const TranslationEngine engine = m_live.captionTranslationEngine();
        m_engine->setCurrentIndex(m_engine->findData(int(engine)));
        m_providerRow->setVisible(engine == TranslationEngine::cloud);
        m_provider->setCurrentIndex(m_provider->findData(int(m_live.captionCloudProvider())));
        m_engineNote->setText(
            engine == TranslationEngine::deepL
                ? QStringLiteral("한→영 품질이 가장 좋습니다. 교회에서 발급한 DeepL 키가 필요합니다.")
                : QStringLiteral("설교 문맥을 알려 줄 수 있습니다. 교회에서 발급한 API 키가 필요합니다."));
        // Only whether a key is stored is asked. The key itself is not put back into the field,
        // and a half-typed draft survives a refresh.
        m_keyNote->setText(m_live.hasCaptionTranslationKey()
                               ? QStringLiteral("키가 저장돼 있습니다. 바꾸려면 새 키를 넣고 저장하세요")
                               : QStringLiteral("키는 이 컴퓨터의 키링에만 저장됩니다"));
        m_saveKey->setEnabled(!m_keyDraft->text().isEmpty());
        const TranslationLanguage& language = m_live.captionTranslationLanguage();
        // Both code and label must match. If no entry does, -1 leaves the box without a selection
        // instead of naming a wrong language.
        int shown = -1;
        for (int i = 0; i < m_language->count(); ++i)
            if (m_language->itemData(i).toString() == language.code && m_language->itemText(i) == language.label)
                shown = i;
        m_language->setCurrentIndex(shown);
    }
    m_display->button(int(m_live.captionDisplay()))->setChecked(true);
    m_translationStatus->setText(m_live.captionTranslationStatus().value_or(QString()));
    m_translationStatus->setVisible(m_live.captionTranslationStatus().has_value());

    m_audience->setChecked(m_live.showsSermonCaptionOnAudience());
    m_saves->setChecked(m_live.savesCaptionTranscript());

    // Depends on captionLines(), not on the transcript that decides whether the preview shows.
    m_fileRow->setVisible(!m_live.captionLines().isEmpty());
    m_note->setVisible(m_subtitleNote.has_value());
    const QString note = m_subtitleNote.value_or(QString());
    // Cutting in the middle keeps the start of the file name and its ending with the count. The
    // floor of 40 pixels covers a label that has not been laid out yet; the tooltip holds the full
    // note.
    m_note->setText(m_note->fontMetrics().elidedText(note, Qt::ElideMiddle, std::max(40, m_note->width())));
    m_note->setToolTip(note);
    m_refreshing = false;
}

void SermonCaptionPanelView::refreshTranscript()
{
    const QStringList& transcript = m_live.captionTranscript();
    const QColor secondary = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor tint = palette().color(QPalette::Highlight);
    QString html;
    // Starts at the last 200 entries: 250 entries begin at index 50. With 30 the signed difference
    // is -170, and max() lifts it to 0. The text is escaped so that a "<" in speech is not read as
    // markup.
    for (qsizetype i = std::max<qsizetype>(0, transcript.size() - previewEntries); i < transcript.size(); ++i)
        html += QStringLiteral("<p>") + transcript.at(i).toHtmlEscaped() + QStringLiteral("</p>");
    // The unfinished caption follows in the muted colour. Both values go into one arg() call,
    // which fills them in a single pass, so a "%1" spoken in the text is left alone.
    if (!m_live.pendingCaption().isEmpty())
        html += QStringLiteral("<p style=\"color:%1\">%2</p>")
                    .arg(secondary.name(), m_live.pendingCaption().toHtmlEscaped());
    if (m_live.translatesCaptions() && !m_live.captionTranslation().isEmpty())
        html += QStringLiteral("<p style=\"color:%1\"><i>%2</i></p>")
                    .arg(tint.name(), m_live.captionTranslation().toHtmlEscaped());
    // Compares with the string last set, kept as a property, because toHtml() returns Qt's own
    // rewriting of it. Many refreshes do not concern the transcript, and setting it again would
    // throw an operator who has scrolled up back to the end.
    if (html == m_preview->property("shownHtml").toString())
        return;
    m_preview->setProperty("shownHtml", html);
    m_preview->setHtml(html);
    m_preview->verticalScrollBar()->setValue(m_preview->verticalScrollBar()->maximum());
}

void SermonCaptionPanelView::saveKey()
{
    const QString draft = m_keyDraft->text();
    // The field lets go of the key before the keyring is asked, which may
    // take a moment: the typed key is not left on screen meanwhile.
    m_keyDraft->clear();
    m_live.setCaptionTranslationKey(draft);
}

// An empty list from the export is the sign of failure. Otherwise the note names the first file
// and counts the rest, so three files read as the first name followed by "외 2개". The note stays
// until the next export.
void SermonCaptionPanelView::saveCaptionFiles()
{
    const QStringList files = m_live.exportCaptionFiles(std::nullopt, now(), 0);
    if (files.isEmpty()) {
        m_subtitleNote = QStringLiteral("저장하지 못했습니다");
    } else {
        QString note = QFileInfo(files.first()).fileName();
        if (files.size() > 1)
            note += QStringLiteral(" 외 %1개").arg(files.size() - 1);
        m_subtitleNote = note;
        if (revealFiles)
            revealFiles(files);
    }
    // The note belongs to the panel and changing it sends no signal, so the refresh is called by
    // hand.
    refresh();
}

} // namespace vesperon

#include "moc_SermonCaptionPanelView.cpp"

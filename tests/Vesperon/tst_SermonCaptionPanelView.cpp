// The sermon caption panel offscreen: the header per phase, the broadcast
// warning, the input list with a stored device that is gone, the transcript
// preview's window, and the note of a caption-file save.
#include <CaptionKit/CaptionFakes.h>
#include <CaptionKit/CaptionFiles.h>
#include <CaptionKit/SermonCaptionController.h>
#include <LiveKit/LiveFixtures.h>
#include <Vesperon/Captions/SermonCaptionPanelView.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// A live controller whose caption controller runs hand-driven transcribers
// and writes into a folder of its own.
struct PanelRig {
    // The factory and the revealFiles hook capture this, so a rig has to stay at the address where
    // it was built and cannot be copied or moved. The device and clock hooks are all replaced
    // before show(), which keeps the machine's real microphones and time out of what the tests
    // compare.
    PanelRig() : rig(-1)
    {
        // Each run appends one more transcriber, so back() is the one for the latest start. The
        // controller and the vector share ownership, and a test can still send to it after the run
        // has ended.
        rig.live->setCaptionTranscriberFactory([this] {
            transcribers.push_back(std::make_shared<ManualTranscriber>());
            return transcribers.back();
        });
        rig.live->setCaptionTranscriptFolder(folder.filePath(QStringLiteral("설교 자막")));
        // The raw pointer is taken before the move, since port is null afterwards. The controller
        // owns the fake from then on, and translation is good only as long as rig lives.
        auto port = std::make_unique<ManualTranslation>();
        translation = port.get();
        rig.live->setCaptionTranslationPort(std::move(port));
        panel = std::make_unique<SermonCaptionPanelView>(*rig.live);
        panel->inputDevices = [] {
            return QList<AudioDevice>{{QStringLiteral("usb-1"), QStringLiteral("USB 마이크"), 0, 1},
                                      {QStringLiteral("wireless"), QStringLiteral("무선 마이크"), 0, 2}};
        };
        panel->defaultInput = [] {
            return AudioDevice{QStringLiteral("built-in"), QStringLiteral("내장 마이크"), 0, 1};
        };
        // A fixed time makes the subtitle file name predictable: 12:10:30 on 2 March 2025 becomes
        // "2025-03-02 12.10", with the seconds dropped.
        panel->now = [] { return QDateTime(QDate(2025, 3, 2), QTime(12, 10, 30)); };
        panel->revealFiles = [this](const QStringList& files) { revealed = files; };
        panel->resize(360, 640);
        panel->show();
    }

    // Matches the whole text, so "저장" does not find "유튜브 자막 파일 저장". Hidden buttons are found too,
    // which lets a test check that one is not visible. The result is null when nothing matches,
    // and callers use it unchecked.
    QPushButton* button(const QString& text)
    {
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    QCheckBox* checkBox(const QString& text)
    {
        for (QCheckBox* b : panel->findChildren<QCheckBox*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    QComboBox* input() { return panel->findChild<QComboBox*>(QStringLiteral("input")); }
    // Finds a picker by object name whether or not its row is showing, so tests can ask a hidden
    // one for isVisible().
    QComboBox* picker(const QString& name) { return panel->findChild<QComboBox*>(name); }
    // As the operator picks an item: the panel hears only user choices.
    void pick(const QString& name, const QString& text)
    {
        // QComboBox emits activated() only when a user chooses, not from setCurrentIndex(), so the
        // signal is sent by hand after the index is set. A text that is not in the list gives -1
        // and fails the test, but QVERIFY2 returns only from this helper and the calling test runs
        // on.
        QComboBox* box = picker(name);
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    QLineEdit* keyDraft() { return panel->findChild<QLineEdit*>(QStringLiteral("keyDraft")); }
    // Both the exact text and visibility count: a label with the right words in a hidden row is
    // not a match.
    bool showsLabel(const QString& text)
    {
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->text() == text && l->isVisible())
                return true;
        return false;
    }
    // Found by object name because its text changes between start and stop.
    QPushButton* startStop() { return panel->findChild<QPushButton*>(QStringLiteral("startStop")); }
    void listen()
    {
        // The click has to come first: it makes the controller run the factory, and back() then
        // names the transcriber that was just added. finishStart() completes the start by hand,
        // and the wait ends once the phase is listening.
        startStop()->click();
        transcribers.back()->finishStart();
        QTRY_COMPARE(rig.live->captionPhase(), SermonCaptionController::Phase::listening());
    }
    // Needs a transcriber, so listen() or a click on start must come before it. Events are
    // processed once after sending, so callers can check the panel straight away.
    void say(const QString& text, bool isFinal)
    {
        transcribers.back()->send(CaptionEvent::text(text, isFinal));
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order. The folder comes first so that it outlasts the
    // controller writing into it, and rig comes before panel because the panel holds a reference
    // to the controller.
    QTemporaryDir folder;
    LiveRig rig;
    ManualTranslation* translation = nullptr;
    std::unique_ptr<SermonCaptionPanelView> panel;
    std::vector<std::shared_ptr<ManualTranscriber>> transcribers;
    // Replaced, not appended to, at each reveal, so its size is the number of files from the
    // latest save.
    QStringList revealed;
};

} // namespace

class tst_SermonCaptionPanelView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before every test function. The tests compare against starting values such as DeepL and
    // the default input, which a choice stored by an earlier test could change.
    void init() { clearSettings(); }

    void headerFollowsThePhase()
    {
        PanelRig r;
        QCOMPARE(r.startStop()->text(), QStringLiteral("설교 자막 시작"));
        QCOMPARE(r.panel->statusText(), QString());
        QVERIFY(r.input()->isEnabled());

        // The click alone must move the header to preparing: the checks that follow do not wait.
        // The transcriber stays unfinished until finishStart(), which holds this phase open.
        r.startStop()->click();
        QCOMPARE(r.panel->statusText(), QStringLiteral("준비 중…"));
        QCOMPARE(r.startStop()->text(), QStringLiteral("설교 자막 중지"));
        QVERIFY(!r.input()->isEnabled());
        // Progress is cut down to a whole percent, not rounded: 0.999 shows as 99%, and 100%
        // appears only at 1.0.
        r.transcribers.back()->downloading(0.999);
        QTRY_COMPARE(r.panel->statusText(), QStringLiteral("한국어 음성 모델 받는 중 99%"));
        r.transcribers.back()->downloading(1.0);
        QTRY_COMPARE(r.panel->statusText(), QStringLiteral("한국어 음성 모델 받는 중 100%"));
        r.transcribers.back()->finishStart();
        QTRY_COMPARE(r.panel->statusText(), QStringLiteral("듣는 중"));

        // A finished line is spoken before the failure so that there is a transcript to remain in
        // view afterwards.
        r.say(QStringLiteral("말씀을 전합니다"), true);
        // The text carried by the failure event becomes the status word for word, and the panel
        // goes back to offering a start with the input list enabled.
        r.transcribers.back()->send(CaptionEvent::failed(QStringLiteral("받아쓰기가 멈췄습니다. 다시 시작해 주세요.")));
        QTRY_COMPARE(r.panel->statusText(), QStringLiteral("받아쓰기가 멈췄습니다. 다시 시작해 주세요."));
        QCOMPARE(r.startStop()->text(), QStringLiteral("설교 자막 시작"));
        QVERIFY(r.input()->isEnabled());
        // The failed run's transcript stays in view.
        QVERIFY(r.panel->findChild<QTextEdit*>(QStringLiteral("transcriptPreview"))->isVisible());
    }

    // The warning depends on the phase, the outputs, the slide on air and the priority. The steps
    // change these a little at a time, and the order matters because each check builds on the
    // state left by the one before.
    void warnsWhereTheCaptionGoes()
    {
        PanelRig r;
        QCOMPARE(r.panel->warningText(), QString());
        r.listen();
        QCOMPARE(r.panel->warningText(), QStringLiteral("방송 출력이 꺼져 있어 자막이 어디에도 나가지 않습니다"));
        r.checkBox(QStringLiteral("회중 화면에도"))->click();
        QVERIFY(r.rig.live->showsSermonCaptionOnAudience());
        QVERIFY(r.rig.live->captionsOnAudience());
        QCOMPARE(r.panel->warningText(), QString());

        // Slide text has to be on its way to the broadcast for this warning, so the window is
        // turned on, the song is opened and its first slide goes live. The audience box is still
        // ticked, which shows that it does not silence this second warning.
        r.rig.live->setShowsBroadcastWindow(true);
        r.rig.song = songOfSlides(2);
        r.rig.live->openNow(itemFor(r.rig.song));
        r.rig.live->goLive(0);
        QCOMPARE(r.panel->warningText(), QStringLiteral("지금은 슬라이드 글자가 방송에 나가는 중 — 자막은 대기"));
        r.rig.live->setSermonCaptionPriority(CaptionPriority::caption);
        QCOMPARE(r.panel->warningText(), QString());
        // The priority goes back to slide before black is set. Otherwise the empty warning would
        // still come from the caption priority and would say nothing about black.
        r.rig.live->setSermonCaptionPriority(CaptionPriority::slide);
        r.rig.live->setBlack(true);
        QCOMPARE(r.panel->warningText(), QString());
    }

    void storedInputThatIsGoneStaysVisible()
    {
        PanelRig r;
        r.rig.live->setCaptionInputDeviceUID(QStringLiteral("unplugged"));
        QComboBox* input = r.input();
        QStringList items;
        for (int i = 0; i < input->count(); ++i)
            items.append(input->itemText(i));
        // The default row comes first and names the current default device, then the two connected
        // devices follow. The stored UID "unplugged" matches neither, so a fourth row is added at
        // the end and selected, at index 3.
        QCOMPARE(items, (QStringList{QStringLiteral("기본 입력 (내장 마이크)"), QStringLiteral("USB 마이크"),
                                     QStringLiteral("무선 마이크"), QStringLiteral("연결 안 됨 — 기본 입력 사용")}));
        QCOMPARE(input->currentIndex(), 3);

        // Choosing a connected device replaces the stored UID, so the extra row has no more use
        // and the count falls from 4 to 3.
        input->setCurrentIndex(2);
        emit input->activated(2);
        QCOMPARE(r.rig.live->captionInputDeviceUID(), std::optional<QString>(QStringLiteral("wireless")));
        QCOMPARE(input->count(), 3);
        input->setCurrentIndex(0);
        emit input->activated(0);
        // The default row stores no UID at all, not "built-in", the UID of the device it names.
        QCOMPARE(r.rig.live->captionInputDeviceUID(), std::nullopt);
    }

    void previewShowsTheLast200Entries()
    {
        PanelRig r;
        r.listen();
        for (int i = 0; i < 250; ++i)
            r.rig.live->commitCaptionLine(QStringLiteral("문장%1번").arg(i), QDateTime::currentDateTimeUtc());
        r.say(QStringLiteral("지금 말하는"), false);
        const QString shown = r.panel->findChild<QTextEdit*>(QStringLiteral("transcriptPreview"))->toPlainText();
        QVERIFY(!shown.contains(QStringLiteral("문장49번")));
        QVERIFY(shown.contains(QStringLiteral("문장50번")));
        QVERIFY(shown.endsWith(QStringLiteral("문장249번\n지금 말하는")));
    }

    void translationRowsFollowTheEngine()
    {
        PanelRig r;
        // The picker exists from the start and is only hidden until translation is switched on.
        QVERIFY(!r.picker(QStringLiteral("engine"))->isVisible());
        r.checkBox(QStringLiteral("실시간 번역"))->click();
        QVERIFY(r.rig.live->translatesCaptions());
        QComboBox* engine = r.picker(QStringLiteral("engine"));
        QVERIFY(engine->isVisible());
        QStringList engines;
        for (int i = 0; i < engine->count(); ++i)
            engines.append(engine->itemText(i));
        QCOMPARE(engines, (QStringList{QStringLiteral("DeepL"), QStringLiteral("클라우드 API")}));
        QCOMPARE(engine->currentText(), QStringLiteral("DeepL"));
        QVERIFY(!r.picker(QStringLiteral("provider"))->isVisible());
        QVERIFY(r.showsLabel(QStringLiteral("한→영 품질이 가장 좋습니다. 교회에서 발급한 DeepL 키가 필요합니다.")));
        QVERIFY(r.keyDraft()->isVisible());

        r.pick(QStringLiteral("engine"), QStringLiteral("클라우드 API"));
        QCOMPARE(r.rig.live->captionTranslationEngine(), TranslationEngine::cloud);
        QComboBox* provider = r.picker(QStringLiteral("provider"));
        QVERIFY(provider->isVisible());
        QCOMPARE(provider->currentText(), QStringLiteral("OpenAI"));
        QVERIFY(r.showsLabel(QStringLiteral("설교 문맥을 알려 줄 수 있습니다. 교회에서 발급한 API 키가 필요합니다.")));
        // The note is searched for by its opening words. The showsLabel check just before has
        // proved that such a label is there, so note is not null when its position is read.
        QLabel* note = nullptr;
        for (QLabel* l : r.panel->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("설교 문맥")))
                note = l;
        // Each position is mapped to the panel first, because y() alone is relative to a widget's
        // own parent. The smaller y means the provider picker sits above the note.
        QVERIFY(provider->mapTo(r.panel.get(), QPoint()).y() < note->mapTo(r.panel.get(), QPoint()).y());
        r.pick(QStringLiteral("provider"), QStringLiteral("Anthropic"));
        QCOMPARE(r.rig.live->captionCloudProvider(), CloudProvider::anthropic);

        QComboBox* language = r.picker(QStringLiteral("language"));
        QStringList languages;
        for (int i = 0; i < language->count(); ++i)
            languages.append(language->itemText(i));
        QCOMPARE(languages, (QStringList{"영어", "일본어", "중국어(간체)", "베트남어", "러시아어", "스페인어"}));
        r.pick(QStringLiteral("language"), QStringLiteral("러시아어"));
        QCOMPARE(r.rig.live->captionTranslationLanguage(), TranslationLanguage::named(QStringLiteral("ru")));
        // The fake keeps every choice it is handed. The last one must carry all three picks
        // together, so choosing a language may not reset the engine or provider chosen earlier.
        const TranslationChoice& choice = r.translation->choices.last();
        QCOMPARE(choice.engine, TranslationEngine::cloud);
        QCOMPARE(choice.provider, CloudProvider::anthropic);
        QCOMPARE(choice.language.code, QStringLiteral("ru"));

        // Changed elsewhere, the pickers follow.
        r.rig.live->setCaptionTranslationEngine(TranslationEngine::deepL);
        // The engine was set on the controller, not through pick(), and the same combo box pointer
        // is read again: the panel has to update its widgets in place.
        QCOMPARE(engine->currentText(), QStringLiteral("DeepL"));
        QVERIFY(!provider->isVisible());
    }

    // The key goes to the key store and leaves the field; it is never shown
    // again, and Return does not save it.
    void keyIsSavedWithoutBeingShown()
    {
        PanelRig r;
        r.rig.live->setTranslatesCaptions(true);
        QLineEdit* draft = r.keyDraft();
        QPushButton* save = r.button(QStringLiteral("저장"));
        QCOMPARE(draft->echoMode(), QLineEdit::Password);
        QCOMPARE(draft->placeholderText(), QStringLiteral("API 키"));
        QVERIFY(!save->isEnabled());
        QVERIFY(r.showsLabel(QStringLiteral("키는 이 컴퓨터의 키링에만 저장됩니다")));

        // The spaces at both ends are trimmed on saving, so the store receives "sk-secret".
        QTest::keyClicks(draft, QStringLiteral(" sk-secret "));
        QVERIFY(save->isEnabled());
        QTest::keyClick(draft, Qt::Key_Return);
        // Checked before the click on save, since afterwards a key saved by Return could not be
        // told from one saved by the button.
        QCOMPARE(r.translation->keyStore.key(TranslationEngine::deepL, CloudProvider::openAI), std::nullopt);
        save->click();
        QCOMPARE(r.translation->keyStore.key(TranslationEngine::deepL, CloudProvider::openAI),
                 std::optional<QString>(QStringLiteral("sk-secret")));
        QCOMPARE(draft->text(), QString());
        QVERIFY(!save->isEnabled());
        QVERIFY(r.showsLabel(QStringLiteral("키가 저장돼 있습니다. 바꾸려면 새 키를 넣고 저장하세요")));
        // Looks through hidden labels as well, so the key may not sit in any label of the panel,
        // even one that is not showing.
        for (QLabel* l : r.panel->findChildren<QLabel*>())
            QVERIFY2(!l->text().contains(QStringLiteral("sk-")), qPrintable(l->text()));

        // Spaces enable the button and remove the key.
        QTest::keyClicks(draft, QStringLiteral("   "));
        QVERIFY(save->isEnabled());
        // Three spaces trim to an empty text, which clears the stored key rather than saving an
        // empty one. The button goes by the untrimmed text, or this way of removing a key could
        // not be reached.
        save->click();
        QCOMPARE(r.translation->keyStore.key(TranslationEngine::deepL, CloudProvider::openAI), std::nullopt);
        QCOMPARE(draft->text(), QString());
        QVERIFY(r.showsLabel(QStringLiteral("키는 이 컴퓨터의 키링에만 저장됩니다")));
    }

    void saveNoteNamesTheFiles()
    {
        PanelRig r;
        QVERIFY(!r.button(QStringLiteral("유튜브 자막 파일 저장"))->isVisible());
        r.rig.live->setTranslatesCaptions(true);
        r.listen();
        r.say(QStringLiteral("은혜와 평강이 있기를"), true);
        QPushButton* save = r.button(QStringLiteral("유튜브 자막 파일 저장"));
        QVERIFY(save->isVisible());
        save->click();
        QCOMPARE(r.panel->subtitleNote(), std::optional<QString>(QStringLiteral("설교 자막 2025-03-02 12.10.srt")));
        // Translation is on, but no translated line has arrived yet, so only the Korean file is
        // written.
        QCOMPARE(r.revealed.size(), 1);

        // Gives the first transcript entry, index 0, its translation. The next save then writes
        // two files, and the note names the first and counts the other: "외 1개".
        r.rig.live->receiveCaptionTranslation(0, QStringLiteral("Grace and peace to you"));
        save->click();
        QCOMPARE(r.panel->subtitleNote(),
                 std::optional<QString>(QStringLiteral("설교 자막 2025-03-02 12.10.srt 외 1개")));
        QCOMPARE(r.revealed.size(), 2);

        // A file where the folder should be: nothing is written.
        r.rig.live->setCaptionTranscriptFolder(r.revealed.first());
        // Cleared only after first() has supplied the path above, and before the click, so that an
        // empty list proves the failed save revealed nothing.
        r.revealed.clear();
        save->click();
        QCOMPARE(r.panel->subtitleNote(), std::optional<QString>(QStringLiteral("저장하지 못했습니다")));
        QVERIFY(r.revealed.isEmpty());
    }
};

QTEST_MAIN(tst_SermonCaptionPanelView)
#include "tst_SermonCaptionPanelView.moc"

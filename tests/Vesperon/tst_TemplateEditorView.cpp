// The template editor sheet driven like a user: renaming in the list (Return,
// clicking elsewhere, Escape), adding, deleting through its confirmation,
// the save buttons, numbers typed into the form and the preview of the open
// song.
#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <ServiceKit/Templates/TemplateEditorModel.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Templates/TemplateEditorView.h>
#include <Vesperon/Templates/TemplatePreview.h>
#include <Vesperon/Widgets/CommitNumberField.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesperon;
using namespace vesperon::test;

// Every test starts with a fresh store holding the three built-in templates, a live rig with a
// song open and a visible sheet around the view. Input goes in through key presses, clicks, focus
// changes or the view's model, and results are read from the store, the model's draft, the labels
// and the live controller. Return and Escape would normally act on the dialog itself, so several
// tests also check that the sheet stays open. Where the view updates itself later, the check
// waits.
class tst_TemplateEditorView : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

    // One directory serves the whole run, so init() has to remove the templates file that the
    // previous test may have left.
    QTemporaryDir m_dir;
    std::unique_ptr<TemplateStore> m_store;
    std::unique_ptr<LiveRig> m_rig;
    std::unique_ptr<QDialog> m_sheet;
    // Owned by the sheet and deleted with it; init() sets it again for the next test.
    TemplateEditorView* m_view = nullptr;

    // Finds a part of the view by its object name, or gives null if there is none. The name is
    // read as Latin-1, so a field with Hangul in its name has to be looked up with a QString
    // instead.
    template <typename T> T* child(const char* name) const { return m_view->findChild<T*>(QString::fromLatin1(name)); }
    QString footer() const { return child<QLabel>("templateFooter")->text(); }

    // Opens the rename field of a row through the model and waits until it exists and has the
    // focus. The focus matters: without it, a later move to another widget would be no focus loss
    // and would not commit the name.
    void openRename(int row)
    {
        m_view->model().startRename(m_store->templates()[row].id);
        QTRY_VERIFY(m_view->renameField());
        m_view->renameField()->setFocus();
        QTRY_VERIFY(m_view->renameField()->hasFocus());
    }

    // Replaces the whole content in one insertion, since Hangul cannot be sent as simple key
    // clicks.
    static void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        field->insert(text);
    }

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void init()
    {
        m_settings.reset();
        // Removed before the store is created and loaded, so that it comes up with its built-in
        // templates.
        QFile::remove(m_dir.filePath(QStringLiteral("templates.json")));
        m_store = std::make_unique<TemplateStore>(m_dir.filePath(QStringLiteral("templates.json")));
        m_store->load();
        m_rig = std::make_unique<LiveRig>(3);
        m_sheet = std::make_unique<QDialog>();
        m_view = new TemplateEditorView(m_sheet.get(), *m_store, *m_rig->live, nullptr);
        m_sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_sheet.get()));
    }

    void cleanup()
    {
        // The view inside the sheet refers to the store and the live controller, so the sheet has
        // to go first.
        m_sheet.reset();
        m_rig.reset();
        m_store.reset();
    }

    void renameCommitsOnReturn()
    {
        openRename(0);
        // A name of blanks alone is refused: the problem is shown and the field stays open with
        // the text as typed.
        type(m_view->renameField(), QStringLiteral("   "));
        QTest::keyClick(m_view->renameField(), Qt::Key_Return);
        // Return is the rename's, not the sheet's default button.
        QVERIFY(m_sheet->isVisible());
        QCOMPARE(child<QLabel>("templateRenameProblem")->text(), QStringLiteral("이름을 입력하세요."));
        QVERIFY(m_view->renameField());
        QCOMPARE(m_view->renameField()->text(), QStringLiteral("   "));

        type(m_view->renameField(), QStringLiteral("주일 1부"));
        // Key_Enter is the key on the number pad and has to commit just like Return.
        QTest::keyClick(m_view->renameField(), Qt::Key_Enter);
        QVERIFY(m_sheet->isVisible());
        QCOMPARE(m_store->templates()[0].name, QStringLiteral("주일 1부"));
        QTRY_VERIFY(!m_view->renameField());
        QVERIFY(child<QLabel>("templateRenameProblem")->isHidden());
        QCOMPARE(m_view->list()->item(0)->text(), QStringLiteral("주일 1부"));
    }

    void renameCommitsOnFocusLossAndEscapeCancels()
    {
        openRename(1);
        type(m_view->renameField(), QStringLiteral("밝은 배경"));
        // Moving the focus to a button stands in for clicking elsewhere; the button itself is not
        // pressed.
        child<QPushButton>("templateSave")->setFocus();
        QTRY_COMPARE(m_store->templates()[1].name, QStringLiteral("밝은 배경"));
        QTRY_VERIFY(!m_view->renameField());

        openRename(2);
        type(m_view->renameField(), QStringLiteral("버림"));
        // Escape would close a QDialog, so the rename has to take the key. The typed name is
        // dropped and the stored one stays.
        QTest::keyClick(m_view->renameField(), Qt::Key_Escape);
        QVERIFY(m_sheet->isVisible());
        QTRY_VERIFY(!m_view->renameField());
        QCOMPARE(m_store->templates()[2].name, QStringLiteral("방송 자막"));
    }

    void addNamesByCountAndMarksActive()
    {
        QCOMPARE(footer(), QStringLiteral("적용 중: 원본 스타일"));
        QTest::mouseClick(child<QToolButton>("templateAdd"), Qt::LeftButton);
        // The number is the count including the new template: three built-in ones and this one
        // make 4.
        QCOMPARE(m_store->templates().last().name, QStringLiteral("새 템플릿 4"));
        QCOMPARE(footer(), QStringLiteral("적용 중: 새 템플릿 4"));
        QCOMPARE(m_view->list()->count(), 4);
        QVERIFY(m_view->list()->item(3)->text().contains(QStringLiteral("✓")));
        QCOMPARE(m_view->list()->currentRow(), 3);
        // The outputs keep what they had until a template is handed to them.
        QCOMPARE(m_rig->live->textTemplate(), std::nullopt);
        QTest::mouseClick(child<QPushButton>("templateSaveAndApply"), Qt::LeftButton);
        QCOMPARE(m_rig->live->textTemplate()->name, QStringLiteral("새 템플릿 4"));
    }

    void deleteAsksFirst()
    {
        m_view->model().select(m_store->templates()[1].id);
        QTest::mouseClick(child<QToolButton>("templateRemove"), Qt::LeftButton);
        // Found right after the click, so the confirmation is open without blocking the test.
        auto* box = m_view->findChild<QMessageBox*>(QStringLiteral("templateConfirmation"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("되돌릴 수 없습니다. 곡 파일에 이미 적용한 서식은 그대로 남습니다."));
        QCOMPARE(box->windowTitle(), QStringLiteral("‘외곽선 (밝은 배경용)’ 템플릿을 삭제할까요?"));
        QPushButton* remove = nullptr;
        // The button is picked by its label, because that is what the user reads before agreeing.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("삭제"))
                remove = qobject_cast<QPushButton*>(button);
        QVERIFY(remove);
        remove->click();
        QCOMPARE(m_store->templates().size(), 2);
        QCOMPARE(m_view->model().pendingDelete(), std::nullopt);
        // The deleted template was the one being edited, so the draft moves on to the first one
        // left.
        QCOMPARE(m_view->model().draft(), m_store->templates().first());

        // Deleted in the store, past the view, which still has to notice that one template is left
        // and switch the button off.
        m_store->deleteID(m_store->templates()[0].id);
        QVERIFY(!child<QToolButton>("templateRemove")->isEnabled());
    }

    void typedNumbersAreHeldAndShownAsStored_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        // Each field starts at the top of its range.
        QTest::newRow("size below the range") << "templateSizeField"
                                              << "3" << 8.0 << "8";
        // Sizes are whole numbers: 90.6 becomes 91. Spacing, further down, keeps one decimal, so
        // 2.34 becomes 2.3.
        QTest::newRow("size rounded") << "templateSizeField"
                                      << "90.6" << 91.0 << "91";
        // 1000 is held to 400, which is already the stored value. The draft does not change, yet
        // the field still has to replace the typed 1000 with 400.
        QTest::newRow("size above the range, unchanged") << "templateSizeField"
                                                         << "1000" << 400.0 << "400";
        // Without a number to read, the stored value stays and the field shows it again.
        QTest::newRow("size not a number") << "templateSizeField"
                                           << "abc" << 400.0 << "400";
        // The number at the start counts and what follows is ignored, here as in the "1400 next"
        // row.
        QTest::newRow("size with its unit typed") << "templateSizeField"
                                                  << "72pt" << 72.0 << "72";
        QTest::newRow("spacing to one decimal") << "templateSpacingField"
                                                << "2.34" << 2.3 << "2.3";
        QTest::newRow("spacing below the range") << "templateSpacingField"
                                                 << "-5" << 0.0 << "0.0";
        QTest::newRow("spacing above the range, unchanged") << "templateSpacingField"
                                                            << "500" << 400.0 << "400.0";
        QTest::newRow("X with words after it") << "templateBoxFieldX"
                                               << "1400 next" << 1400.0 << "1400";
        QTest::newRow("X rounded") << "templateBoxFieldX"
                                   << "4.6" << 5.0 << "5";
        QTest::newRow("X above the range, unchanged") << "templateBoxFieldX"
                                                      << "2500" << 1920.0 << "1920";
        QTest::newRow("height below the range") << "templateBoxField높이"
                                                << "2" << 10.0 << "10";
    }
    void typedNumbersAreHeldAndShownAsStored()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        TemplateEditorModel& model = m_view->model();
        // A section has to be on for its value to exist and its field to be visible, so all three
        // are switched on before their values are set.
        model.setSection(TemplateForm::Section::size, true);
        model.setFontSizeTyped(400);
        model.setSection(TemplateForm::Section::lineSpacing, true);
        model.setLineSpacingCommitted(400);
        model.setSection(TemplateForm::Section::box, true);
        model.setBoxValue(TemplateForm::BoxField::x, 1920, false);
        model.setBoxValue(TemplateForm::BoxField::height, 1080, false);
        // Reads the draft anew at each call. The optional values are dereferenced unchecked, which
        // relies on the sections switched on above. Of the two box fields, the one whose name ends
        // in X gives x and the other gives the height.
        const auto value = [&model, &field] {
            const TextTemplate& draft = model.draft();
            if (field == QLatin1String("templateSizeField"))
                return *draft.fontSize;
            if (field == QLatin1String("templateSpacingField"))
                return *draft.lineSpacing;
            return field.endsWith(QLatin1Char('X')) ? draft.box->x : draft.box->height;
        };

        auto* input = m_view->findChild<CommitNumberField*>(field);
        QVERIFY(input);
        QVERIFY(input->isVisible());
        input->setFocus();
        input->selectAll();
        // Sent as real key presses, so the text passes through the field's own input handling as
        // it would for a user.
        QTest::keyClicks(input, typed);
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(value(), stored);
        QCOMPARE(input->text(), shown);
        // Return commits the number; it does not close the sheet with the draft.
        QVERIFY(m_sheet->isVisible());
    }

    void previewShowsTheOpenSong()
    {
        auto* preview = m_view->findChild<TemplatePreview*>();
        QVERIFY(preview->image());
        QCOMPARE(preview->image()->size(), QSize(640, 360));
        m_rig->live->closeSong();
        // The preview drops its picture as soon as the song closes, with no wait in between.
        QVERIFY(!preview->image());
        // With no song open there is no file to write to, so the button counts 0 and is disabled.
        QCOMPARE(child<QPushButton>("templateBake")->text(), QStringLiteral("0개 파일에 적용"));
        QVERIFY(!child<QPushButton>("templateBake")->isEnabled());
    }
};

QTEST_MAIN(tst_TemplateEditorView)
#include "tst_TemplateEditorView.moc"

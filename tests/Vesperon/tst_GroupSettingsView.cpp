// The group kinds tab driven like a user: names submitted with Return, the
// footer's refusals, the add button's name and colour, delete and the way
// back to the built-in kinds.
#include <ServiceKit/Templates/GroupPresetStore.h>
#include <SongKit/Model/GroupPalette.h>
#include <Vesperon/Settings/SettingsForm.h>
#include <Vesperon/SlideGrid/GroupColorPicker.h>
#include <Vesperon/Templates/GroupSettingsView.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesperon;

// The directory lasts for the whole run and the tests share one file name in it. store() writes
// its starting list there, so what an earlier test saved does not carry over.
class tst_GroupSettingsView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Saving at once makes the file agree with the list in memory before the view is built. The
    // caller owns the store and must keep it alive longer than the view that refers to it.
    std::unique_ptr<GroupPresetStore> store(const QList<GroupPreset>& presets = GroupPreset::standard())
    {
        auto made = std::make_unique<GroupPresetStore>(presets, m_dir.filePath(QStringLiteral("group-presets.json")));
        made->save();
        return made;
    }

    // Looked up anew on each call, because a change to the list may replace the fields. The tests
    // rely on field i belonging to preset i.
    static QList<QLineEdit*> fields(GroupSettingsView& view)
    {
        return view.findChildren<QLineEdit*>(QStringLiteral("groupName"));
    }
    static QLabel* footer(GroupSettingsView& view) { return view.findChild<QLabel*>(QStringLiteral("groupFooter")); }
    static QPushButton* button(GroupSettingsView& view, const char* name)
    {
        return view.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Replaces the field's text as typing does (Hangul arrives composed, as
    // from the input method) and presses Return.
    static void type(QLineEdit* field, const QString& text)
    {
        // With everything selected, insert() replaces the old text instead of adding to it.
        field->selectAll();
        field->insert(text);
    }
    // Return is what commits the name; type() alone leaves the text as a draft.
    static void submit(QLineEdit* field, const QString& text)
    {
        type(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

private Q_SLOTS:
    void renameShowsRefusalsAndKeepsTheTypedText()
    {
        const auto groups = store();
        GroupSettingsView view(*groups);
        view.show();
        // Spaces alone count as an empty name. The refusal leaves the typed text in the field for
        // correction while the store keeps "Verse 2".
        submit(fields(view)[1], QStringLiteral("   "));
        QCOMPARE(footer(view)->text(), QStringLiteral("이름을 입력하세요"));
        QCOMPARE(SettingsForm::tone(footer(view)), SettingsForm::Tone::warning);
        QCOMPARE(fields(view)[1]->text(), QStringLiteral("   "));
        QCOMPARE(groups->presets()[1].name, QStringLiteral("Verse 2"));

        // Names that differ only in case count as the same.
        submit(fields(view)[1], QStringLiteral("verse 1"));
        QCOMPARE(footer(view)->text(), QStringLiteral("같은 이름의 그룹 종류가 이미 있습니다"));

        // An accepted name is stored without the outer spaces, the field then shows the stored
        // form, and the hint replaces the warning.
        submit(fields(view)[1], QStringLiteral(" 후렴 "));
        QCOMPARE(groups->presets()[1].name, QStringLiteral("후렴"));
        QCOMPARE(fields(view)[1]->text(), QStringLiteral("후렴"));
        QCOMPARE(footer(view)->text(), GroupSettingsView::hint());
        QCOMPARE(SettingsForm::tone(footer(view)), SettingsForm::Tone::secondary);
    }

    void addChoosesNameAndColour()
    {
        const auto groups = store();
        GroupSettingsView view(*groups);
        QTest::mouseClick(button(view, "groupAdd"), Qt::LeftButton);
        QTest::mouseClick(button(view, "groupAdd"), Qt::LeftButton);
        QCOMPARE(groups->presets().size(), 13);
        // The standard list has 11 kinds at indexes 0 to 10, so the two clicks fill 11 and 12.
        QCOMPARE(groups->presets()[11], (GroupPreset{QStringLiteral("새 그룹"), GroupPalette::sky}));
        QCOMPARE(groups->presets()[12].name, QStringLiteral("새 그룹 2"));
        QCOMPARE(fields(view).size(), 13);
        // Renaming the second new kind frees "새 그룹 2", and the next add takes it again: the number
        // comes from the names in use, not from a running count.
        submit(fields(view)[12], QStringLiteral("마무리"));
        QTest::mouseClick(button(view, "groupAdd"), Qt::LeftButton);
        QCOMPARE(groups->presets().last().name, QStringLiteral("새 그룹 2"));
    }

    void resetDiscardsDraftsAndDisablesItself()
    {
        const auto groups = store();
        GroupSettingsView view(*groups);
        QVERIFY(!button(view, "groupReset")->isEnabled());
        // Changed through the store and not the view, so the button has to follow the store's own
        // changes.
        groups->recolor(0, GroupPalette::pink);
        QVERIFY(button(view, "groupReset")->isEnabled());
        // No Return is pressed, so this text is a draft the store knows nothing of, and the reset
        // has to drop it as well.
        type(fields(view)[2], QStringLiteral("미완"));
        QCOMPARE(view.drafts().size(), 1);
        QTest::mouseClick(button(view, "groupReset"), Qt::LeftButton);
        QCOMPARE(groups->presets(), GroupPreset::standard());
        QVERIFY(view.drafts().isEmpty());
        QCOMPARE(fields(view)[2]->text(), QStringLiteral("Verse 3"));
        QVERIFY(!button(view, "groupReset")->isEnabled());
        // A second store loads the same file, so this comparison is with the list as saved and not
        // with the one in memory.
        GroupPresetStore reread(GroupPreset::standard(), groups->filePath());
        reread.load();
        QCOMPARE(reread.presets(), GroupPreset::standard());
    }

    // One of two kinds can be deleted, but the last one cannot, so the list never becomes empty
    // through this button.
    void deleteAndTheLastKind()
    {
        const auto groups = store({GroupPreset{QStringLiteral("A"), GroupPalette::red},
                                   GroupPreset{QStringLiteral("B"), GroupPalette::blue}});
        GroupSettingsView view(*groups);
        QList<QToolButton*> deletes = view.findChildren<QToolButton*>(QStringLiteral("groupDelete"));
        QCOMPARE(deletes.size(), 2);
        QVERIFY(deletes[0]->isEnabled());
        QTest::mouseClick(deletes[0], Qt::LeftButton);
        QCOMPARE(groups->presets().size(), 1);
        // Fetched again because the row of the deleted kind is gone and the old pointers must not
        // be used.
        deletes = view.findChildren<QToolButton*>(QStringLiteral("groupDelete"));
        QCOMPARE(deletes.size(), 1);
        QVERIFY(!deletes[0]->isEnabled());
    }

    void aPickedColourRecolours()
    {
        const auto groups = store();
        GroupSettingsView view(*groups);
        view.show();
        // The fourth standard kind is yellow, which the picker must show as selected when it
        // opens.
        QToolButton* swatch = view.findChildren<QToolButton*>(QStringLiteral("groupSwatch"))[3];
        QTest::mouseClick(swatch, Qt::LeftButton);
        GroupColorPicker* picker = view.colorPicker();
        QVERIFY(picker);
        QCOMPARE(picker->selected(), GroupPalette::yellow);
        // The rectangles are in the picker's own coordinates, which is what mouseClick() expects;
        // the one at index 7 is pink.
        const QRect pink = picker->swatchRects()[7];
        QTest::mouseClick(picker, Qt::LeftButton, {}, pink.center());
        QCOMPARE(groups->presets()[3].color, GroupPalette::pink);
        // The picker may go away only once the event loop runs, so this waits for it.
        QTRY_VERIFY(!view.colorPicker());
    }
};

QTEST_MAIN(tst_GroupSettingsView)
#include "tst_GroupSettingsView.moc"

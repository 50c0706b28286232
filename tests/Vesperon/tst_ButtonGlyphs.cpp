// Every button the operator sees says what it does: a button without words
// has a picture, and no word or symbol on a button draws as an empty box
// because no installed face has the character. Walked over the started
// program's control window and the volunteer screen.
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Settings/Settings.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Application.h>
#include <Vesperon/Control/ControlWindow.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGlyphRun>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

using namespace vesperon;

namespace {

// The characters of `text` that the font, with the fallbacks Qt takes for it,
// has no glyph for: laid out as the button draws it, a missing character gets
// glyph 0.
QString missingCharacters(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    QString missing;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (glyphs.contains(0u))
            missing += run.rawFont().familyName() + u' ';
    }
    return missing;
}

QString describe(const QAbstractButton* button)
{
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(button->metaObject()->className()), button->text(), button->objectName());
}

// The faults of every visible button under `root`.
QStringList faults(const QWidget& root, int& walked)
{
    QStringList found;
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        ++walked;
        QString words = button->text();
        words.remove(u'&');
        const auto* tool = qobject_cast<const QToolButton*>(button);
        const bool drawsArrow = tool && tool->arrowType() != Qt::NoArrow;
        const bool showsIcon = !tool || tool->toolButtonStyle() != Qt::ToolButtonTextOnly;
        const bool hasPicture = !button->icon().isNull() && !button->icon().pixmap(16, 16).isNull();
        if (words.trimmed().isEmpty() && !drawsArrow && !(showsIcon && hasPicture))
            found << QStringLiteral("no words and no picture: ") + describe(button);
        if (!words.isEmpty()) {
            const QString missing = missingCharacters(words, button->font());
            if (!missing.isEmpty())
                found << QStringLiteral("characters no face has: ") + describe(button) + QStringLiteral(" in ") +
                             missing;
        }
    }
    return found;
}

} // namespace

class tst_ButtonGlyphs : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("ButtonGlyphs"));
    }
    void init()
    {
        QDir(VesperonStore::support().toLocalFile()).removeRecursively();
        QDir(VesperonStore::root().toLocalFile()).removeRecursively();
        m_settings.reset();
    }

    void everyButtonSaysWhatItDoes_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("control window") << "control";
        QTest::newRow("volunteer screen") << "volunteer";
        QTest::newRow("volunteer screen, locked") << "locked";
    }
    void everyButtonSaysWhatItDoes()
    {
        QFETCH(QString, screen);
        Application app;
        QSignalSpy configured(&app, &Application::mainWindowConfigured);
        app.controlWindow().resize(1500, 940);
        app.controlWindow().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.controlWindow()));
        // The window's views are placed in turns after start-up.
        QTRY_COMPARE_WITH_TIMEOUT(configured.count(), 1, 20000);
        if (screen != u"control") {
            if (screen == u"locked")
                QVERIFY(app.volunteer().setPIN(QStringLiteral("1234")));
            app.volunteer().setOn(true);
        }
        QTest::qWait(50);
        QStringList found;
        int walked = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                found += faults(*window, walked);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        // The walk saw the screen's buttons, not an empty window.
        QVERIFY2(walked >= 8, qPrintable(QString::number(walked)));
        if (screen == u"control") {
            // The song list's button for existing song files has no words: its picture must show.
            auto* addFiles = app.controlWindow().findChild<QToolButton*>(QStringLiteral("addSongFilesButton"));
            QVERIFY(addFiles && addFiles->isVisible());
            QVERIFY(!addFiles->icon().pixmap(16, 16).isNull());
        }
    }
};

QTEST_MAIN(tst_ButtonGlyphs)
#include "tst_ButtonGlyphs.moc"

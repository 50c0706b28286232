/*
 * Writes small WAV files with known tags and checks what AudioTagReader reports, then how
 * AudioDetails turns that into a title and artist to show. The reader's answer has two levels: no
 * result for a file it cannot read, and a result with empty fields for a readable file without
 * tags. AudioDetails hides that difference by falling back to the given display name. The tests
 * share one temporary folder, so each file in it needs its own name.
 */
#include "AudioFixtures.h"
#include "MediaTestSupport.h"

#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/Audio/AudioTagReader.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

using OptionalText = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(vesperon::test::WavTags)

class tst_AudioTagReader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void readsTheFilesOwnTags_data()
    {
        QTest::addColumn<WavTags>("written");
        QTest::addColumn<OptionalText>("title");
        QTest::addColumn<OptionalText>("artist");

        using Form = WavTags::Form;
        QTest::newRow("info title and artist")
            << WavTags{"Amazing Grace", "Choir", Form::info} << OptionalText("Amazing Grace") << OptionalText("Choir");
        QTest::newRow("info title only") << WavTags{"Amazing Grace", std::nullopt, Form::info}
                                         << OptionalText("Amazing Grace") << OptionalText();
        QTest::newRow("id3 Korean") << WavTags{"주 하나님 지으신 모든 세계", "찬양대", Form::id3}
                                    << OptionalText("주 하나님 지으신 모든 세계") << OptionalText("찬양대");
        // Two spaces and an empty text both come back as no value, so callers need not test for
        // blank titles.
        QTest::newRow("id3 blank texts count as absent")
            << WavTags{"  ", "", Form::id3} << OptionalText() << OptionalText();
        QTest::newRow("id3 texts are trimmed") << WavTags{" Be Thou My Vision\n", " Choir ", Form::id3}
                                               << OptionalText("Be Thou My Vision") << OptionalText("Choir");
        QTest::newRow("no tags") << WavTags{} << OptionalText() << OptionalText();
    }
    void readsTheFilesOwnTags()
    {
        QFETCH(WavTags, written);
        QFETCH(OptionalText, title);
        QFETCH(OptionalText, artist);

        // The row's name becomes the file name, so no row reads a file left by another.
        const QString path = m_dir.filePath(QStringLiteral("%1.wav").arg(QTest::currentDataTag()));
        QVERIFY(writeWav(path, 0.1, written));
        const auto tags = AudioTagReader::read(path);
        // Must hold for the "no tags" row too: a readable file gives a result whose title and
        // artist are both unset.
        QVERIFY(tags);
        QCOMPARE(tags->title, title);
        QCOMPARE(tags->artist, artist);
    }

    void unreadableFilesGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::addColumn<QString>("name");

        QTest::newRow("missing") << QByteArray() << "missing.mp3";
        QTest::newRow("not audio") << QByteArray("plain text, not a sound") << "notes.xyz";
    }
    void unreadableFilesGiveNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        const QString path = m_dir.filePath(name);
        // The "missing" row writes nothing, so its path names no file when the reader is asked.
        if (!bytes.isEmpty())
            QVERIFY(writeFile(path, bytes));
        QVERIFY(!AudioTagReader::read(path));
    }

    void titleFallsBackToTheDisplayName()
    {
        const QString tagged = m_dir.filePath(QStringLiteral("tagged.wav"));
        const QString bare = m_dir.filePath(QStringLiteral("bare.wav"));
        // Only the title is left out, which shows that the fallback replaces the title alone and
        // keeps the artist "Choir" from the file.
        QVERIFY(writeWav(tagged, 0.1, WavTags{std::nullopt, "Choir", WavTags::Form::id3}));
        QVERIFY(writeWav(bare, 0.1));

        QCOMPARE(AudioDetails::readTitleAndArtist(QUrl::fromLocalFile(tagged), "tagged"),
                 (AudioDetails::TitleAndArtist{"tagged", QStringLiteral("Choir")}));
        QCOMPARE(AudioDetails::readTitleAndArtist(QUrl::fromLocalFile(bare), "bare"),
                 (AudioDetails::TitleAndArtist{"bare", std::nullopt}));
        // This file is never created; the caller still gets a usable title and no artist instead
        // of an error.
        QCOMPARE(AudioDetails::readTitleAndArtist(QUrl::fromLocalFile(m_dir.filePath("gone.mp3")), "gone"),
                 (AudioDetails::TitleAndArtist{"gone", std::nullopt}));
    }
};

QTEST_GUILESS_MAIN(tst_AudioTagReader)
#include "tst_AudioTagReader.moc"

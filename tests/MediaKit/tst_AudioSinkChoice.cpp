// The sound output a player gets when it asks for the default device: the
// automatic sink goes down the ranks of the sound outputs until one opens,
// and with no sound server running that reached JACK, whose library killed
// the process when /dev/shm was full. Attaching a sound output to a player
// already makes that choice; as the program makes its players, neither JACK's
// nor OpenAL's sink is ever tried. Stand-ins by their
// names, ranked above every real output, make that visible on any machine,
// with or without those plugins: they count every instance made of them.

#include "AudioFixtures.h"
#include "MediaTestSupport.h"

#include <MediaKit/Audio/QtAudioBackend.h>
#include <MediaKit/Playback/PlayerCommands.h>

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int mediaTimeoutMs = 15000;

std::atomic<int> g_standInsMade = 0;

void standInClassInit(gpointer klass, gpointer)
{
    static GstStaticPadTemplate sinkTemplate =
        GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));
    auto* elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
    gst_element_class_set_static_metadata(elementClass, "Stand-in sound output", "Sink/Audio",
                                          "Takes any sound and counts its instances", "Vesperon tests");
}

void standInInit(GTypeInstance*, gpointer)
{
    ++g_standInsMade;
}

// Registers a sound output under `name` that opens on any machine and ranks
// above every real one, in place of the plugin's element of that name if present.
bool registerStandIn(const char* name, const char* typeName)
{
    const GType type = g_type_register_static_simple(GST_TYPE_BASE_SINK, typeName, sizeof(GstBaseSinkClass),
                                                     standInClassInit, sizeof(GstBaseSink), standInInit, GTypeFlags(0));
    return gst_element_register(nullptr, name, GST_RANK_PRIMARY + 100, type);
}

int rankOf(const char* name)
{
    GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), name);
    if (!feature)
        return -1;
    const int rank = int(gst_plugin_feature_get_rank(feature));
    gst_object_unref(feature);
    return rank;
}

// The factory an automatic sound output chose once it was opened.
QByteArray chosenBy(GstElement* automatic)
{
    QByteArray chosen;
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(automatic));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        auto* child = GST_ELEMENT(g_value_get_object(&item));
        if (GstElementFactory* factory = gst_element_get_factory(child))
            chosen = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    return chosen;
}

// Opens an automatic sound output as a player's pipeline does and answers what it chose.
QByteArray automaticChoice()
{
    GstElement* automatic = gst_element_factory_make("autoaudiosink", nullptr);
    if (!automatic)
        return QByteArrayLiteral("no autoaudiosink");
    gst_object_ref_sink(automatic);
    gst_element_set_state(automatic, GST_STATE_READY);
    const QByteArray chosen = chosenBy(automatic);
    gst_element_set_state(automatic, GST_STATE_NULL);
    gst_object_unref(automatic);
    return chosen;
}

} // namespace

class tst_AudioSinkChoice : public QObject {
    Q_OBJECT

    MediaSandbox m_sandbox;
    QString m_sound;

private slots:
    void initTestCase()
    {
        QVERIFY(m_sandbox.isValid());
        m_sound = m_sandbox.path() + QStringLiteral("/찬송 반주.wav");
        QVERIFY(writeWav(m_sound, 0.5));
        gst_init(nullptr, nullptr);
        QVERIFY(registerStandIn("jackaudiosink", "VesperonTestJackStandIn"));
        QVERIFY(registerStandIn("openalsink", "VesperonTestOpenAlStandIn"));
        // Before the program touches GStreamer the stand-ins are first in line:
        // what follows would show it if the program let them be tried.
        QCOMPARE(automaticChoice(), QByteArray("jackaudiosink"));
        QVERIFY(g_standInsMade > 0);
        g_standInsMade = 0;
    }

    // The music player: its sound output is attached as it is made.
    void theMusicPlayerNeverTriesJackOrOpenAl()
    {
        QtAudioBackend backend;
        std::unique_ptr<AudioPlayer> player = backend.makePlayer(QUrl::fromLocalFile(m_sound));
        QSignalSpy ended(player.get(), &AudioPlayer::ended);
        QSignalSpy failed(player.get(), &AudioPlayer::failed);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty() || !failed.isEmpty(), mediaTimeoutMs);
        QCOMPARE(g_standInsMade.load(), 0);
        // Played to its end, with whatever sound output there was or none.
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
    }

    // An output's player: sound attached before the source, its commands made first.
    void anOutputPlayerNeverTriesJackOrOpenAl()
    {
        QMediaPlayer player;
        QAudioOutput audio;
        PlayerCommands commands(player, &audio);
        player.setAudioOutput(&audio);
        bool failed = false;
        connect(&player, &QMediaPlayer::errorOccurred, &player, [&failed] { failed = true; });
        commands.setSource(QUrl::fromLocalFile(m_sound));
        commands.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.mediaStatus() == QMediaPlayer::EndOfMedia || failed, mediaTimeoutMs);
        QCOMPARE(g_standInsMade.load(), 0);
        QVERIFY(!failed);
    }

    void theirRanksAreNone_data()
    {
        QTest::addColumn<QByteArray>("factory");
        QTest::newRow("JACK") << QByteArray("jackaudiosink");
        QTest::newRow("OpenAL") << QByteArray("openalsink");
    }

    void theirRanksAreNone()
    {
        QFETCH(QByteArray, factory);
        QCOMPARE(rankOf(factory.constData()), int(GST_RANK_NONE));
    }

    void anAutomaticSinkChoosesNeither()
    {
        const QByteArray chosen = automaticChoice();
        QVERIFY2(chosen != "jackaudiosink" && chosen != "openalsink", chosen.constData());
        QCOMPARE(g_standInsMade.load(), 0);
    }
};

QTEST_MAIN(tst_AudioSinkChoice)

#include "tst_AudioSinkChoice.moc"

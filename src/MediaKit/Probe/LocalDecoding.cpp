#include "LocalDecoding.h"

#include <MediaKit/MediaKitLog.h>

#include <gst/gst.h>

#include <QByteArray>
#include <QList>

#include <array>
#include <mutex>
#include <string_view>

namespace vesperon::LocalDecoding {

namespace {

// Words of an element's class ("Codec/Demuxer/Adaptive", "Source/Network",
// "Codec/Depayloader/Network/RTP") that mark it as one that reaches beyond
// the file it reads.
constexpr std::array networkClassWords{std::string_view("Network"), std::string_view("Adaptive")};

// FFmpeg's demuxers of playlists and stream descriptions open further inputs
// by address themselves; GStreamer's FFmpeg wrapper leaves most of them out,
// but not every build does, and their class says only "Codec/Demuxer".
constexpr std::array networkDemuxers{
    std::string_view("avdemux_hls"),    std::string_view("avdemux_applehttp"), std::string_view("avdemux_dash"),
    std::string_view("avdemux_sdp"),    std::string_view("avdemux_rtsp"),      std::string_view("avdemux_rtp"),
    std::string_view("avdemux_concat"),
};

// Sound outputs that an automatic sink (autoaudiosink, and so every
// QAudioOutput on its default device) must never try. With no sound server
// running, autoaudiosink goes down the ranks: JACK's client library then maps
// its shared memory under /dev/shm, and with that full the first write kills
// the process with SIGBUS; OpenAL probes devices through libraries of its
// own. A player without sound plays on; one without its process does not.
constexpr std::array untriedAudioSinks{std::string_view("jackaudiosink"), std::string_view("openalsink")};

bool reachesNetwork(GstElementFactory* factory)
{
    const std::string_view name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    for (const std::string_view demuxer : networkDemuxers) {
        if (name == demuxer)
            return true;
    }
    const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    if (!klass)
        return false;
    const QList<QByteArray> words = QByteArray(klass).split('/');
    for (const std::string_view word : networkClassWords) {
        for (const QByteArray& present : words) {
            if (std::string_view(present.constData(), size_t(present.size())) == word)
                return true;
        }
    }
    return false;
}

} // namespace

void enforce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        GList* factories = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
        int restricted = 0;
        for (GList* item = factories; item; item = item->next) {
            auto* factory = GST_ELEMENT_FACTORY(item->data);
            if (!reachesNetwork(factory))
                continue;
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), GST_RANK_NONE);
            ++restricted;
        }
        gst_plugin_feature_list_free(factories);
        qCDebug(lcMediaKit) << "decoder bins may not plug" << restricted << "elements that reach the network";
        for (const std::string_view name : untriedAudioSinks) {
            GstPluginFeature* sink = gst_registry_lookup_feature(gst_registry_get(), name.data());
            if (!sink)
                continue;
            gst_plugin_feature_set_rank(sink, GST_RANK_NONE);
            gst_object_unref(sink);
            qCDebug(lcMediaKit) << "automatic sound output may not choose" << name.data();
        }
    });
}

bool mayDecodeWith(const char* factoryName)
{
    enforce();
    GstElementFactory* factory = gst_element_factory_find(factoryName);
    if (!factory)
        return false;
    const bool allowed =
        !reachesNetwork(factory) && gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)) >= GST_RANK_MARGINAL;
    gst_object_unref(factory);
    return allowed;
}

} // namespace vesperon::LocalDecoding

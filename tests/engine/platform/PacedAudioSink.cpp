/*
 * Registers a GStreamer audio sink that discards its samples but blocks each write for as long as
 * they would take to play. The base class calls prepare to fix the byte rate, then write for each
 * block; both work on one deadline kept in the element, which reset pulls back to the present. The
 * scope object at the end registers the element under a fixed factory name and steers its
 * selection through its rank, which the whole process shares.
 */
#include "tests/engine/platform/PacedAudioSink.h"

#include <gst/audio/gstaudiosink.h>
#include <gst/gst.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct PacedAudioSink {
    // Must stay first: the casts between GstAudioSink, GObject and this struct rely on both
    // starting at the same address.
    GstAudioSink parent;
    // When the device has played everything written so far.
    Clock::time_point* due;
    double bytesPerSecond;
};

struct PacedAudioSinkClass {
    GstAudioSinkClass parent_class;
};

G_DEFINE_TYPE(PacedAudioSink, paced_audio_sink, GST_TYPE_AUDIO_SINK)

PacedAudioSink* paced(GstAudioSink* sink)
{
    return reinterpret_cast<PacedAudioSink*>(sink);
}

gboolean pacedOpen(GstAudioSink*)
{
    return TRUE;
}

gboolean pacedClose(GstAudioSink*)
{
    return TRUE;
}

gboolean pacedPrepare(GstAudioSink* sink, GstAudioRingBufferSpec* spec)
{
    PacedAudioSink* self = paced(sink);
    // Frames per second times bytes per frame: 44100 Hz stereo in 16 bits gives 44100 * 4 =
    // 176400, so a write of 17640 bytes lasts 100 ms.
    self->bytesPerSecond = static_cast<double>(GST_AUDIO_INFO_RATE(&spec->info)) * GST_AUDIO_INFO_BPF(&spec->info);
    *self->due = Clock::now();
    return self->bytesPerSecond > 0.0;
}

gboolean pacedUnprepare(GstAudioSink*)
{
    return TRUE;
}

// Returns once the samples would have left the speaker: the device's pace is the sample rate.
gint pacedWrite(GstAudioSink* sink, gpointer, guint length)
{
    PacedAudioSink* self = paced(sink);
    const Clock::time_point now = Clock::now();
    // After a gap the deadline lies in the past; counting on from it would let the next writes
    // return at once until they had caught up. While it is still ahead, durations add up from it,
    // so late wake-ups do not accumulate.
    if (*self->due < now) *self->due = now;
    *self->due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(length / self->bytesPerSecond));
    std::this_thread::sleep_until(*self->due);
    return static_cast<gint>(length);
}

guint pacedDelay(GstAudioSink*)
{
    // Nothing is left queued, since a write returns only once its samples count as played.
    return 0;
}

void pacedReset(GstAudioSink* sink)
{
    *paced(sink)->due = Clock::now();
}

void pacedFinalize(GObject* object)
{
    delete reinterpret_cast<PacedAudioSink*>(object)->due;
    G_OBJECT_CLASS(paced_audio_sink_parent_class)->finalize(object);
}

void paced_audio_sink_init(PacedAudioSink* self)
{
    // GObject allocates the instance without running C++ constructors, so the time point is made
    // here and deleted in finalize.
    self->due = new Clock::time_point(Clock::now());
    self->bytesPerSecond = 0.0;
}

void paced_audio_sink_class_init(PacedAudioSinkClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = pacedFinalize;
    static GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
        "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
        GST_STATIC_CAPS("audio/x-raw, format=(string)S16LE, layout=(string)interleaved, rate=(int)[1, 192000], "
                        "channels=(int)[1, 8]"));
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_set_static_metadata(element, "Paced test audio output", "Sink/Audio",
                                          "Takes sound at the pace of its sample rate", "tests");
    GstAudioSinkClass* audio = GST_AUDIO_SINK_CLASS(klass);
    audio->open = pacedOpen;
    audio->prepare = pacedPrepare;
    audio->unprepare = pacedUnprepare;
    audio->close = pacedClose;
    audio->write = pacedWrite;
    audio->delay = pacedDelay;
    audio->reset = pacedReset;
}

const char kFactory[] = "bqtestpacedaudiosink";

void setRank(guint rank)
{
    // The lookup returns a reference of its own, released below.
    GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), kFactory);
    if (feature == nullptr) return;
    gst_plugin_feature_set_rank(feature, rank);
    gst_object_unref(feature);
}

} // namespace

namespace bqtest {

ScopedPacedAudioOutput::ScopedPacedAudioOutput()
{
    // On failure _registered stays false, and the destructor then leaves the rank alone.
    if (!gst_init_check(nullptr, nullptr, nullptr)) return;
    _registered = gst_element_register(nullptr, kFactory, GST_RANK_PRIMARY + 100, paced_audio_sink_get_type());
    // Registered once per process: a later scope lifts it again.
    if (_registered) setRank(GST_RANK_PRIMARY + 100);
}

ScopedPacedAudioOutput::~ScopedPacedAudioOutput()
{
    // Below the rank autoaudiosink looks at.
    if (_registered) setRank(GST_RANK_NONE);
}

std::string ScopedPacedAudioOutput::factoryName()
{
    return kFactory;
}

} // namespace bqtest

#include "jobwiring.h"

#include "burninjob.h"
#include "generationjob.h"
#include "muxjob.h"
#include "speechrecord.h"
#include "transcoder.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// What the detector heard, for the waveform of the 字幕预览 window. Without
// it the strip still shows the sound, so a record that cannot be written
// costs the job nothing.
void keepspeech(const QString &video, const GenerationResult &result)
{
    if (result.wav.isEmpty())
        return;
    try {
        writespeechrecord({video, result.wav, result.heard});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the speech found was not kept for the waveform: %s\n", error.what());
    }
}

} // namespace

JobBodies wireJobs(std::shared_ptr<const SharedSettings> store)
{
    // One transcoder for every job, so that a job can stop what another started.
    auto transcoder = std::make_shared<Transcoder>();

    JobBodies bodies;
    // The waits of a job end early when it is cancelled.
    bodies.generation = [transcoder, store](const ControlSnapshot &snapshot, const JobOutlet &outlet) {
        // The window recognises the default-flagged audio track.
        const GenerationSetup setup = generationsetup(store->current());
        const GenerationResult result =
            GenerationJob(*transcoder, setup.recognition, stoppableSleeper(outlet.cancel), setup.sound, setup.timing,
                          setup.corrections, setup.lines)
                .producttextmain(snapshot, outlet);
        if (result.replacements)
            outlet.notice(replacementsnotice(setup.corrections.replace_list, *result.replacements));
        keepspeech(snapshot.filename, result);
    };
    // The encoder's quality and speed, and the mux's font folder and
    // language, as the settings give them when the job starts.
    bodies.burnin = [transcoder, store](const ControlSnapshot &snapshot, const JobOutlet &outlet) {
        BurnInJob(*transcoder, stoppableSleeper(outlet.cancel), BurnInPace::Sampled, burnquality(store->current()))
            .mergeva(snapshot, outlet);
    };
    bodies.mux = [transcoder, store](const ControlSnapshot &snapshot, const JobOutlet &outlet) {
        MuxJob(*transcoder, muxsetup(store->current())).mux(snapshot, outlet);
    };
    return bodies;
}

JobBodies wireJobs(const AppSettings &settings)
{
    return wireJobs(std::make_shared<const SharedSettings>(settings));
}

JobBody muxbody(const AppSettings &settings, std::shared_ptr<Transcoder> transcoder)
{
    return [transcoder = std::move(transcoder), setup = muxsetup(settings)](const ControlSnapshot &snapshot,
                                                                            const JobOutlet &outlet) {
        MuxJob(*transcoder, setup).mux(snapshot, outlet);
    };
}

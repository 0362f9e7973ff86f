#include "jobwiring.h"

#include "burninjob.h"
#include "generationjob.h"
#include "transcoder.h"

#include <memory>

JobBodies wireJobs(const AppSettings &settings)
{
    // One transcoder for every job, so that a job can stop what another started.
    auto transcoder = std::make_shared<Transcoder>();
    const RecognitionSetup recognition{settings.asr_host, settings.asr_credentials, settings.asr_ca_file};
    // The window recognises the default-flagged audio track.
    SoundChoice sound;
    sound.normalize_loudness = settings.normalize_loudness;
    const SubtitleTiming timing = settings.precise_timing ? SubtitleTiming::Precise : SubtitleTiming::Seconds;

    JobBodies bodies;
    // The waits of a job end early when it is cancelled.
    bodies.generation = [transcoder, recognition, sound, timing](const ControlSnapshot &snapshot,
                                                                 const JobOutlet &outlet) {
        GenerationJob(*transcoder, recognition, stoppableSleeper(outlet.cancel), sound, timing)
            .producttextmain(snapshot, outlet);
    };
    bodies.burnin = [transcoder](const ControlSnapshot &snapshot, const JobOutlet &outlet) {
        BurnInJob(*transcoder, stoppableSleeper(outlet.cancel)).mergeva(snapshot, outlet);
    };
    return bodies;
}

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

    JobBodies bodies;
    // The waits of a job end early when it is cancelled.
    bodies.generation = [transcoder, recognition, sound](const ControlSnapshot &snapshot, const JobOutlet &outlet) {
        GenerationJob(*transcoder, recognition, stoppableSleeper(outlet.cancel), sound).producttextmain(snapshot, outlet);
    };
    bodies.burnin = [transcoder](const ControlSnapshot &snapshot, const JobOutlet &outlet) {
        BurnInJob(*transcoder, stoppableSleeper(outlet.cancel)).mergeva(snapshot, outlet);
    };
    return bodies;
}

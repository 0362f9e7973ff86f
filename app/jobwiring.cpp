#include "jobwiring.h"

#include <stdexcept>

// A job whose parts are not built into this program yet.
class JobUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

JobBodies wireJobs(const AppSettings &)
{
    JobBodies bodies;
    bodies.generation = [](const ControlSnapshot &, const JobOutlet &) {
        throw JobUnavailableError("subtitle generation is not available yet");
    };
    bodies.burnin = [](const ControlSnapshot &, const JobOutlet &) {
        throw JobUnavailableError("burning subtitles into a video is not available yet");
    };
    return bodies;
}

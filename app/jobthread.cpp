/*
 * Turns whatever a job body throws into a JobEnd value, so the calling thread gets a result
 * instead of an exception. The handlers first record a kind and a message; the stop flag is looked
 * at afterwards and, if set, replaces both with a plain cancelled result.
 */
#include "jobthread.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#define SUBTITLER_HAS_CXXABI 1
#endif

QString demangledTypeName(const std::type_info &type)
{
#ifdef SUBTITLER_HAS_CXXABI
    int status = 0;
    // __cxa_demangle hands back a malloc'ed buffer, hence std::free as the deleter; on failure the
    // raw name below is used.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    if (status == 0 && name)
        return QString::fromUtf8(name.get());
#endif
    return QString::fromUtf8(type.name());
}

namespace {

QString currentExceptionKind()
{
#ifdef SUBTITLER_HAS_CXXABI
    if (const std::type_info *type = abi::__cxa_current_exception_type())
        return demangledTypeName(*type);
#endif
    return QStringLiteral("unknown exception");
}

} // namespace

JobEnd runJobBody(const QString &jobName, const JobBody &body, const ControlSnapshot &snapshot,
                  const JobOutlet &outlet)
{
    JobEnd end;
    try {
        body(snapshot, outlet);
        // A body that returns normally counts as finished even if a stop was requested meanwhile.
        return end;
    } catch (const std::exception &error) {
        // typeid on the reference yields the dynamic type, so a std::runtime_error is not reported
        // as std::exception.
        end.kind = demangledTypeName(typeid(error));
        end.message = QString::fromUtf8(error.what());
    } catch (...) {
        end.kind = currentExceptionKind();
        end.message = QStringLiteral("(no message)");
    }
    // Whatever a cancelled step threw (ffmpeg killed, a transfer abandoned),
    // the job ended because the user asked.
    if (outlet.cancel.stop_requested()) {
        std::fprintf(stderr, "%s job cancelled\n", qUtf8Printable(jobName));
        std::fflush(stderr);
        return JobEnd{QString(), QString(), true};
    }
    std::fprintf(stderr, "%s job failed: %s: %s\n", qUtf8Printable(jobName), qUtf8Printable(end.kind),
                 qUtf8Printable(end.message));
    std::fflush(stderr);
    return end;
}

/*
 * Turns whatever a job throws into a JobEnd value. runtoend catches everything and hands it to
 * jobend, which looks at the stop token before the exception.
 */
#include "jobend.h"

#include <cstdlib>
#include <memory>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#define SUBTITLER_HAS_CXXABI 1
#endif

QString demangledTypeName(const std::type_info &type)
{
#ifdef SUBTITLER_HAS_CXXABI
    int status = 0;
    // __cxa_demangle allocates the name with malloc, so it has to be released with free, not
    // delete.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    if (status == 0 && name)
        return QString::fromUtf8(name.get());
#endif
    return QString::fromUtf8(type.name());
}

JobEnd jobend(const std::stop_token &stop, std::exception_ptr error)
{
    JobEnd end;
    if (!error)
        return end;
    if (stop.stop_requested()) {
        end.how = JobEnd::How::Cancelled;
        return end;
    }
    end.how = JobEnd::How::Failed;
    try {
        // Rethrowing is how an exception_ptr gives access to its object; typeid on the caught
        // reference then yields the thrown class, not std::exception.
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        end.kind = demangledTypeName(typeid(failure));
        end.message = QString::fromUtf8(failure.what());
    } catch (...) {
#ifdef SUBTITLER_HAS_CXXABI
        // Reached for a thrown value outside std::exception, such as an int, whose type only the
        // C++ ABI can tell.
        if (const std::type_info *type = abi::__cxa_current_exception_type())
            end.kind = demangledTypeName(*type);
#endif
        if (end.kind.isEmpty())
            end.kind = QStringLiteral("unknown exception");
        end.message = QStringLiteral("(no message)");
    }
    return end;
}

JobEnd runtoend(const std::stop_token &stop, const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        return jobend(stop, std::current_exception());
    }
    return {};
}

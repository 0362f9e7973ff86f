#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <stop_token>
#include <typeinfo>

// How a job ended, told the same way by the window and the command line.
struct JobEnd {
    enum class How { Done, Cancelled, Failed };
    How how = How::Done;
    QString kind;    // a failure's type name, demangled
    QString message; // a failure's what(), or "(no message)" when it has none

    bool done() const { return how == How::Done; }
    bool cancelled() const { return how == How::Cancelled; }
    bool failed() const { return how == How::Failed; }
};

// The end of work that stopped with `error` (null: it returned). Whatever a
// step threw after the stop was requested (ffmpeg killed, a transfer
// abandoned), the work ended because it was asked to: Cancelled. Otherwise
// the failure's type and message.
JobEnd jobend(const std::stop_token &stop, std::exception_ptr error);

// Runs `work` on the calling thread and tells how it ended; nothing escapes.
JobEnd runtoend(const std::stop_token &stop, const std::function<void()> &work);

// The readable name of a type, e.g. "std::runtime_error".
QString demangledTypeName(const std::type_info &type);

#pragma once

// The program without its window: generate, burn and convert over the
// jobs' own code, for batches, SSH sessions and CI. Never creates a widget.
namespace CommandLine {

// Whether the arguments ask for the command line (see
// CommandArguments::wanted); without arguments the window opens.
bool wanted(int argc, char *argv[]);

// Runs the command line to its end and returns the exit status. Call before
// any thread exists (the interrupt signals are blocked first), with no
// QCoreApplication made yet: it makes its own.
int run(int argc, char *argv[]);

} // namespace CommandLine

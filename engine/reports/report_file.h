// Where reports go and how they are written: whole or not at all.
#pragma once

#include "api/command_line.h"
#include "kernel/messages.h"
#include "results/run_figures.h"
#include "results/trace.h"

#include <memory>
#include <string>
#include <vector>

namespace corvex {

// Why reports cannot be written into folder (empty: the current folder); empty when they can.
std::string outputFolderProblem(const std::string& folder);

// Writes content to path through a temporary file renamed over it; the reason when it failed
// (empty when written).
std::string writeReportFile(const std::string& path, const std::string& content);

// name inside folder (empty: the current folder).
std::string joinPath(const std::string& folder, const std::string& name);

// Writes a report named file_name into folder and tells the front end where it went or why it
// could not be written; true when written.
bool writeReportAndTell(const std::string& folder, const std::string& file_name,
                        const std::string& content, const Messenger& messenger);

// Writes the final output NAME.out (`report`) and the run's six tables beside it, telling the
// front end of each; true when all were written.
bool writeRunResults(const std::string& folder, const results::RunFigures& figures,
                     const std::string& report, const Messenger& messenger);

// The SHA-256 of the lines `sha256sum` prints for the files `names` of folder (in byte order of
// their names), so that `cd FOLDER && LC_ALL=C sha256sum FILES | sha256sum` gives it; over
// every plain file of the folder when names is empty. "unreadable" when a file cannot be read.
std::string inputChecksum(const std::string& folder, std::vector<std::string> names = {});

// The trace the options ask for, its files in folder beside the reports; none when none is asked.
// Throws ModelFileError naming what is wrong: a toolset name, a file that cannot be written.
std::unique_ptr<results::Trace> openTrace(const Options& options, const std::string& folder,
                                          const std::vector<std::string>& toolsets);

// Writes out a trace at a final output, closing it at the run's end; false after a status text
// naming the file when the trace is not whole.
bool finishTrace(results::Trace* trace, bool at_end, const Messenger& messenger);

} // namespace corvex

// The batch run: every engine line of a batch file becomes one job of Initialize, one Simulate
// over the job's whole simulation time, Final output and Reset, driven through the main
// window's run operations exactly as its buttons run them.
#pragma once

#include "dialogs.h"
#include "run_operations.h"

#include <QString>

#include <functional>
#include <vector>

namespace batch {
struct Job;
}

class BatchRun {
public:
    // What the run needs of the main window beyond its run operations.
    struct Window {
        // Lets the user pick a batch file as the n button does, leaving it in the batch field.
        std::function<void()> chooseFile;
        // Adds a text to the status list.
        std::function<void(const QString&)> showStatus;
        // Whether the program was asked to end; no further job starts then.
        std::function<bool()> endRequested;
    };
    BatchRun(RunOperations& run, platform::Dialogs& dialogs, Window window);

    // Runs the whole file; batch mode is set for as long as it runs and cleared on every way
    // out. A job whose Simulate fails has been reset by it; the run goes on with the next job.
    void run();

    // The file the last run read, and the numbers of its jobs that failed in Simulate.
    const QString& file() const { return file_; }
    const std::vector<int>& failedJobs() const { return failedJobs_; }

private:
    QString chooseBatchFile();
    // Prepares the fields and folders of the job and runs it; false when the engine could not
    // be initialised, which ends the run.
    bool runJob(const batch::Job& job, const QString& batchFolder);
    QString folderOf(const std::string& value, const QString& batchFolder) const;
    void reportFlag(const std::string& message);

    RunOperations& run_;
    platform::Dialogs& dialogs_;
    Window window_;
    QString file_;
    std::vector<int> failedJobs_;
};

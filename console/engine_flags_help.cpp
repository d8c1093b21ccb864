/*
 * Holds the help text for the engine's flags as one literal and returns a new string of it on each
 * call. Nothing in it is computed, so its units, ranges and defaults are plain words that have to
 * be changed by hand when the engine reads a flag differently. The advice on mistyped flags in
 * job_plan.cpp keeps shorter lists of its own, which do not follow from this text.
 */
#include "engine_flags_help.h"

namespace console {

// The text ends in a newline of its own, so a caller that prints it needs to add none.
std::string engineFlagsHelp() {
    // The raw literal keeps quotes, line breaks and columns as typed. It ends at the first closing
    // parenthesis directly followed by a double quote, so a quoted phrase ending in a parenthesis
    // would cut the text short.
    return R"(Engine flags (every argument that does not start with "--"; the engine reads them):
  -in_strt FILE   lot-start file in the model folder (default: lot_sequence.strt, added
                  when the line names none; without it the demo fab releases no lots)
  -in_mset FILE   machine-set file in the model folder (default mach_dat.mset)
  -out NAME       name of the report files NAME.out, NAME_*.csv, NAME.fab (default corvex)
  -t MINUTES      total simulated time, whole minutes above 0 (default 200000)
  -use MINUTES    warm-up: figures count from this minute on, 0 or more (default 0)
  -seed N         seed of every random stream, 0 to 18446744073709551615 (default 20201)
  -d              dispatch with the plug-in libTesmarin.so beside the engine, for the
                  toolsets (or, with -smt, tool groups) of dispatch type 1 or 2 (default:
                  first come, first served; with -smt each group's own rule)
  -pN             priority-list number N, a label in the plug-in's report (default 0)
  -smt DATA_SET   run the SMT2020 data set folder DATA_SET of the model folder instead of
                  the demo fab (-in_strt is not read)
  -rank fifo|cr   with -smt: first in first out or critical ratio after hot lots and
                  setups in every tool group (default: as the data set's tool file says)
  -reading NAME=on|off[,NAME=on|off...]
                  with -smt: how the data set's files are read; NAME one of
                  breakdowns_interrupt (default off), uniform_whole_width (on),
                  time_limit_from_step_end (off), transport (on)
  -wip_interval MINUTES
                  the interval of the WIP series NAME_wip.csv (default a day, or a
                  hundredth of a run shorter than 100 days)
  -trace steps|tools|steps,tools
                  write NAME_steps.csv (a row per lot step done) and NAME_tool_states.csv
                  (a row per state interval of each tool) while the run goes; "steps.gz"
                  or "tools.gz" writes that one gzip-compressed, NAME_steps.csv.gz
  -trace_groups NAME,...  trace only these toolsets (tool groups)
  -trace_from MINUTES  trace from this minute on (default 0)
  -trace_to MINUTES    trace up to this minute (default: the end of the run)
  -version        a status text with the engine's version and source revision
  FILE and NAME are plain names without a folder. A value that does not read keeps the
  default, and an unknown flag is ignored, each with a status text.

The manual: man Corvex5, or the Help of Brindale (CORVEXSTART.html beside the program).
)";
}

} // namespace console

// velox-survey-check: compares an EM61-LX2 data file with what velox-sim
// sent (its --sent-copy files) and prints the figures on one line. See
// USAGE; the reliability campaigns run it on every file they leave.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/reliability/survey_check.h"

namespace {

using namespace velox::reliability;

// A std::string rather than a constant, because the value of END_SLACK_MS is spliced into the
// text.
const std::string USAGE = std::string() +
    "Usage: velox-survey-check [--excuse FROM-TO]... [--stalled FROM-TO]... FILE SENT-PREFIX\n"
    "       velox-survey-check --tick\n"
    "Checks the EM61-LX2 data file FILE against what velox-sim sent (its\n"
    "--sent-copy files SENT-PREFIX.em61-lx2 and SENT-PREFIX.gps): whole records,\n"
    "every reading a frame and every GPS group a line that was sent, in order,\n"
    "and nothing missing within a stretch of logging. With SENT-PREFIX.em61-lx2.times\n"
    "(when each write went on the line) also nothing missing at the end of a\n"
    "stretch: a frame sent at least " + std::to_string(END_SLACK_MS) + " ms before a \"PAUSED\" record's tick was read\n"
    "before the pause.\n"
    "  --excuse FROM-TO  frames and lines missing between these ticks are counted\n"
    "                    as excused (a full disk, an unplugged port), not as lost\n"
    "  --stalled FROM-TO the whole program stood still between these ticks (stopped\n"
    "                    by a signal): a frame sent then was readable only at TO\n"
    "  --tick            print the millisecond tick the program stamps records with\n"
    "Prints records=, readings=, sentences=, fragments=, segments=, breaks=,\n"
    "gps_breaks=, lost=, excused= and corrupt= on one line and the problems found\n"
    "on the error output. Exit status: 0 sound; 1 records lost or corrupt; 2 the\n"
    "files could not be read.\n";

// Binary mode keeps the bytes exactly as they were written. The only failure reported is an open
// failure, and in that case `bytes` is left as it was.
bool readWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The trailing %c catches anything after the second number, so "100-200x" scans 4 items and is
// rejected. "200-100" is rejected by the from > to test, because windows that wrap are not
// supported. A `to` above 0xFFFFFFFF would not fit the 32-bit tick.
bool parseWindow(const std::string& text, TickWindow& window) {
    unsigned long from = 0, to = 0;
    char dash = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%lu%c%lu%c", &from, &dash, &to, &extra) != 3 || dash != '-' || from > to ||
        to > 0xFFFFFFFFUL)
        return false;
    window = {static_cast<uint32_t>(from), static_cast<uint32_t>(to)};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<TickWindow> excused;
    FrameTimes frameTimes;
    std::vector<std::string> paths;
    // --tick and --help end the program as soon as they are seen, even if other arguments came
    // before them.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        TickWindow window;
        if (arg == "--tick") {
            std::printf("%u\n", tickNow());
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE.c_str(), stdout);
            return 0;
        } else if (arg == "--excuse" && i + 1 < argc && parseWindow(argv[i + 1], window)) {
            excused.push_back(window);
            ++i;
        } else if (arg == "--stalled" && i + 1 < argc && parseWindow(argv[i + 1], window)) {
            frameTimes.stalled.push_back(window);
            ++i;
        } else if (!arg.empty() && arg[0] != '-') {
            paths.push_back(arg);
        } else {
            std::fprintf(stderr, "velox-survey-check: bad option %s\n%s", arg.c_str(), USAGE.c_str());
            return 2;
        }
    }
    // Exactly FILE and SENT-PREFIX are required.
    if (paths.size() != 2) {
        std::fputs(USAGE.c_str(), stderr);
        return 2;
    }
    std::string file, sentEm, sentGps, sentEmTimes;
    // The data file is the only input that must be readable.
    if (!readWhole(paths[0], file)) {
        std::fprintf(stderr, "velox-survey-check: cannot read %s\n", paths[0].c_str());
        return 2;
    }
    // A device that was never switched on sent nothing: its copy may be missing.
    readWhole(paths[1] + ".em61-lx2", sentEm);
    // A missing copy leaves an empty string, which checkSurvey treats as a device that sent
    // nothing.
    readWhole(paths[1] + ".gps", sentGps);
    // A stand-in that kept no times: the ends of stretches go unchecked.
    readWhole(paths[1] + ".em61-lx2.times", sentEmTimes);
    // `writes` is a view into sentEmTimes, which stays alive in main until after checkSurvey
    // returns.
    frameTimes.writes = sentEmTimes;

    const SurveyFigures figures = checkSurvey(file, sentEm, sentGps, excused, frameTimes);
    std::cout << figures.summary() << std::endl;
    for (const std::string& problem : figures.problems) std::cerr << "velox-survey-check: " << problem << "\n";
    // Exit status 0 means nothing was lost or corrupt, 1 means something was. The problems printed
    // above may list only the first few.
    return figures.sound() ? 0 : 1;
}

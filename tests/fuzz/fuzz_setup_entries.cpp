// What an operator may type and choose in the setup dialogs: the first byte
// picks the instrument, every line after it goes into the next edit of each
// dialog and its bytes choose the list entries. Whatever it is, OK either
// refuses or stores values within their ranges, and the derived timer
// period never becomes 0.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/gps_monitor.h"
#include "acquisition/gps_setup.h"
#include "app/geometry_setup.h"
#include "app/survey_setup.h"
#include "app/system_setup.h"
#include "platform/operator_messages.h"

using namespace velox;

namespace {

// Answers every message with 1 without showing anything.
class SilentMessages final : public OperatorMessages {
public:
    int show(const std::string&, const std::string&, MessageButtons) override { return 1; }
};

// take cycles through the lines, wrapping by modulo. choice is the length of the next line, so
// lines "ab" and "" give choices 2, 0, 2 and so on.
struct Entries {
    std::vector<std::u16string> lines;
    size_t next = 0;
    std::u16string take() { return lines.empty() ? std::u16string() : lines[next++ % lines.size()]; }
    int choice() { return static_cast<int>(take().size()); }
};

// Starts at byte 1 because byte 0 picks the instrument. Each byte is widened to char16_t, and 0xFF
// becomes 0x20AC. The final line is always pushed, so lines is never empty; bytes 'a','\n' give
// "a" and "".
Entries splitLines(const uint8_t* data, size_t size) {
    Entries e;
    std::u16string line;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            e.lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char16_t>(data[i] == 0xFF ? 0x20AC : data[i]);
        }
    }
    e.lines.push_back(line);
    return e;
}

// Fills every control of the form from the entries, including a changed list
// now and then, and presses OK.
bool fillAndAccept(FormLogic& logic, Entries& entries) {
    // Controls are visited in order. Disabled or read-only edits are left alone, and only list,
    // check and radio changes are reported through changed.
    DialogForm& form = logic.form();
    for (size_t i = 0; i < form.controls.size(); ++i) {
        FormControl& c = form.controls[i];
        if (c.kind == ControlKind::Edit && c.enabled && !c.readOnly) {
            c.text = entries.take();
        } else if (c.kind == ControlKind::List && !c.items.empty()) {
            c.selected = entries.choice() % static_cast<int>(c.items.size());
            logic.changed(c.id);
        } else if (c.kind == ControlKind::Check || c.kind == ControlKind::Radio) {
            c.selected = entries.choice() % 2;
            logic.changed(c.id);
        }
    }
    SilentMessages messages;
    return logic.accept(messages).accepted;
}

// Every OK saves the settings: into a folder of this run's own, in memory where there is one.
struct DataRoot {
    // mkdtemp replaces XXXXXX to make a new folder, and the run aborts if it cannot. PROGRAMDATA
    // is pointed at that folder.
    DataRoot() {
        const std::filesystem::path folder =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (folder / "velox-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        setenv("PROGRAMDATA", path.c_str(), 1);
    }
    ~DataRoot() {
        std::error_code ec;
        // Removal errors are ignored, so tear-down never throws.
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// Non-finite values fail the check before the inclusive range test.
bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

void check(bool ok) {
    // abort makes the fuzzer report the input that broke a check.
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Being static, the folder is made on the first call and removed when the process exits.
    static const DataRoot dataRoot;
    (void)dataRoot;
    if (size == 0) return 0;
    // data[0] modulo the number of instruments picks the type.
    const InstrumentType type = kAllInstruments[data[0] % std::size(kAllInstruments)];
    const Variant variant{type, ProductLine::Velox, {}};
    SurveyConfig config;
    SurveyContext context;
    // Defaults are applied first, so controls left unfilled hold startup values.
    applyStartupDefaults(variant, config, context);
    Entries entries = splitLines(data, size);

    // The forms share config and entries, so each form sees what the earlier ones stored and
    // continues the entry cycle.
    SurveySetupForm survey(variant, config, context);
    if (fillAndAccept(survey, entries)) {
        // This is readings per second: a period of 0.1 gives 10. The bounds allow 0.1% either way,
        // and Grad601 types are not checked.
        const double rate = 1.0 / config.readingPeriod;
        check(isGrad601(type) || within(rate, MIN_READINGS_PER_SECOND * 0.999, maxReadingsPerSecond(type) * 1.001));
        check(context.derived.readingPeriodMs > 0);
        check(within(config.startStation, -999999, 999999) && within(config.lineIncrement, -999999, 999999));
        check(within(config.gpsOffsetX, -100, 100) && within(config.gpsOffsetY, -100, 100));
        check(config.samplesPerReading >= 1 && config.samplesPerReading <= 999);
        check(config.surveyLine.size() <= kSurveyLineLimit);
    }
    SystemSetupForm system(variant, config, context, 1024);
    if (fillAndAccept(system, entries)) {
        check(within(config.filterFactorLeft, MIN_FILTER_FACTOR, MAX_FILTER_FACTOR));
        check(within(config.filterFactorRight, MIN_FILTER_FACTOR, MAX_FILTER_FACTOR));
    }
    if (type != InstrumentType::Em61Lx2) {
        GeometrySetupForm geometry(variant, config, context, 1024);
        if (fillAndAccept(geometry, entries)) {
            // This allows slightly more than the ±100 checked after the survey form.
            check(within(config.gpsOffsetX, -100.001, 100.001) && within(config.gpsOffsetY, -100.001, 100.001));
            check(config.sensorSeparation > 0.0 && config.sensorSeparation <= 10.0);
            check(config.geometryUnits >= 0 && config.geometryUnits <= 3);
        }
    }
    GpsPortSetupForm port(variant, config, 1024);
    if (fillAndAccept(port, entries)) check(config.gpsMaskDilution > 0.0 && config.gpsMaskDilution <= 99.9);
    GpsMaskForm mask(variant, config);
    if (fillAndAccept(mask, entries)) check(config.gpsMaskDilution > 0.0 && config.gpsMaskDilution <= 99.9);
    // Checked whether or not either GPS form accepted, so the count must also be in range as left
    // by the defaults or earlier forms.
    check(config.gpsMaskSatellites >= 3 && config.gpsMaskSatellites <= 12);
    // The message form starts from the next entry, and an accepted message must convert to monitor
    // command bytes.
    GpsMessageForm message(entries.take());
    if (fillAndAccept(message, entries)) check(monitorCommandBytes(message.accepted()).has_value());
    return 0;
}

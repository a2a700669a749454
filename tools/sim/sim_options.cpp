/*
 * Turns the argument list into a SimOptions record and supplies the usage text. parseOptions looks
 * each argument up in two tables: bare flags, and options that take the next argument as their
 * value, each a lambda that writes into the shared record and returns false when the value cannot
 * be read or is out of range. The small readers at the top accept a value only when the whole text
 * is consumed. After the loop come the checks and defaults that depend on several options at once:
 * distinct ports, the EM61-MK2 current, the start time and the targets.
 */
#include "tools/sim/sim_options.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace velox::sim {

namespace {

// from_chars must consume the entire text, so "1.5x" fails because end stops before the x, and "
// 1" or "+1" fail because from_chars takes no leading blank or plus; isfinite also rejects "inf"
// and "nan".
bool readDouble(const std::string& text, double& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Same whole-text rule for integers; a value too big for long long yields result_out_of_range and
// fails.
bool readInt(const std::string& text, long long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Splits at the first comma only, so "45,9" gives 45 and 9, while "1,2,3" fails because "2,3" is
// not one number.
bool readPair(const std::string& text, double& first, double& second) {
    const size_t comma = text.find(',');
    return comma != std::string::npos && readDouble(text.substr(0, comma), first) &&
           readDouble(text.substr(comma + 1), second);
}

// One to four comma-separated numbers.
bool readList(const std::string& text, std::vector<double>& values, size_t most) {
    // values is cleared so that nothing from an earlier call is counted against `most`.
    values.clear();
    std::istringstream in(text);
    // An empty item, as in "1,,2", reaches readDouble as empty text and fails.
    for (std::string item; std::getline(in, item, ',');) {
        double value = 0.0;
        // The check comes before the push, so with most = 2 the text "1,2,3" fails when its third
        // item arrives.
        if (!readDouble(item, value) || values.size() == most) return false;
        values.push_back(value);
    }
    // getline gives no empty item for a trailing comma, so "1,2," is rejected here; the
    // empty-values test runs first and keeps text.back() off an empty string.
    return !values.empty() && text.back() != ',';
}

// Reads "HH:MM:SS" with fractional seconds allowed: "12:05:30.5" gives 12*3600 + 5*60 + 30.5 =
// 43530.5 seconds after midnight.
bool readClock(const std::string& text, double& seconds) {
    int h = 0, m = 0;
    double s = 0.0;
    char c1 = 0, c2 = 0;
    std::istringstream in(text);
    if (!(in >> h >> c1 >> m >> c2 >> s) || c1 != ':' || c2 != ':' || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 ||
        s >= 60)
        return false;
    seconds = h * 3600.0 + m * 60.0 + s;
    return true;
}

// "START+DURATION" in simulated seconds: "10+5" gives the window from 10 s to 15 s; a missing plus
// or a negative part fails.
bool readWindow(const std::string& text, TimeWindow& window) {
    double start = 0.0, duration = 0.0;
    const size_t plus = text.find('+');
    if (plus == std::string::npos || !readDouble(text.substr(0, plus), start) ||
        !readDouble(text.substr(plus + 1), duration) || start < 0 || duration < 0)
        return false;
    window = {fromSeconds(start), fromSeconds(start + duration)};
    return true;
}

// Used when --utc is absent: the GPS start time and date come from the current UTC time.
void useWallClock(GpsSettings& gps) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r is the POSIX form that fills the caller's struct instead of a shared one.
    gmtime_r(&now, &utc);
    gps.utcStart = utc.tm_hour * 3600.0 + utc.tm_min * 60.0 + utc.tm_sec;
    gps.day = utc.tm_mday;
    // tm_mon counts from 0 and tm_year from 1900, hence the corrections.
    gps.month = utc.tm_mon + 1;
    gps.year = utc.tm_year + 1900;
}

}  // namespace

// A raw string literal, so the quotes and line breaks go out exactly as written.
std::string helpText() {
    return R"(velox-sim: stands in for an EM61 instrument and a GPS receiver on
pseudo-terminals registered in the serial port map <root>/Halvik/Ports/COM<n>
(<root> = $PROGRAMDATA, else $XDG_DATA_HOME, else ~/.local/share). Runs until
SIGINT or SIGTERM and then removes its port map entries. Times are seconds of
simulated time. Keys on its terminal (or written into a pipe on its standard
input): "m" holds the instrument's marker, "l" lifts the coils into the air
and puts them down again.

General:
  --help                    this text
  --programdata DIR         use DIR as <root>
  --seed N                  seed of the noise and the walk's unsteadiness (1)
  --speed F                 run F times faster than real time (1)
  --duration S              stop after S simulated seconds (run until stopped)
  --quiet                   print nothing but errors
  --sent-copy PREFIX        append every byte each device puts on its line to
                            PREFIX.em61-lx2 (or PREFIX.em61-mk2) and PREFIX.gps,
                            and to PREFIX.<device>.times a line "TICK OFFSET" per
                            write: the millisecond tick of the monotonic clock
                            once the bytes were on the line, and where the copy
                            then ended

Instrument:
  --instrument KIND         em61-lx2 or em61-mk2 (em61-lx2)
  --no-instrument           no instrument port
  --em-port N               serial port COM<N> (4)
  --sensors 1|2             EM61-LX2: one sensor or two side by side (2)
  --answer OK|OV|none       answer to "H","X" (OK); "none" streams without answering.
                            The EM61-MK2 answers a poll "A" with a frame after OK
                            and streams after OV
  --mode T|D|E|F            mode letter of the frames (T); the marker gives M, N, P, Q
  --marker START+DURATION   hold the marker during this time (repeatable)
  --current COUNTS          transmitter current (EM61-LX2 1536, above 2212 is high
                            power; EM61-MK2 its model's nominal current)
  --model N                 EM61-MK2 model: 0 Standard, 1 High Power, 2 Standard
                            N.C.C., 3 High Power N.C.C. (0)
  --sensor-size N           EM61-MK2 coil: 0 1 x 0.5 m, 1 0.5 x 1.0 m, 2 1 x 1 m,
                            3 0.5 x 0.5 m, 4 hand held (0)
  --wheel-step M            EM61-MK2: metres between two wheel frames after "H","W"
                            (0.2); they carry J (j in mode D), K (k) with the marker
  --battery VOLTS           battery at the start (12.5)
  --battery-drain V         volts lost per hour (0.2)
  --offset E,L[,E,L]        the instrument's own offset of each channel, mV at
                            the nominal current; left coil first (EM61-MK2:
                            channels 1 to 4) (0)
  --lift START+DURATION     hold the coils in the air during this time: soil and
                            targets vanish, the offsets stay (repeatable)
  --frame-log PATH          write every frame sent as a line: seconds, letter,
                            the four gates in mV as sent, current in counts

Signal:
  --soil-factor F[,F]       filter factor the soil calibrates to under each
                            coil, left first; one value for both (310)
  --soil-level MV           early-gate soil response (30)
  --noise MV                noise per gate, standard deviation (0.5)
  --targets LIST            buried objects "east,north,depth,strength[,lateRatio]"
                            separated by ";" in site metres and early-gate mV
  --targets-file PATH       the same, one object per line, "#" comments
                            (without either: four objects on the default site)
  --targets-ascii PATH      write the targets as a background file for the map:
                            "longitude,latitude,T1" lines in decimal degrees

GPS receiver:
  --no-gps                  no GPS port
  --gps-port N              serial port COM<N> (6)
  --nmea N                  sentence kind as nmeaData: 0 GGA/GSA, 1 GGA, 2 POS,
                            3 LLK, 4 LLQ, 5 GLL, 6 GGK, 7 pseudo-GGA, 8 pseudo-GLL (1)
  --slam                    pseudo-GGA with SLAM fields and checksum (with --nmea 7)
  --grid-feet               pseudo-GGA coordinates in feet (unit letter F)
  --rate HZ                 epochs per second: 1, 5, 10 or 20 (1)
  --quality Q               fix quality on the GGA scale (2, DGPS)
  --satellites N            satellites in use (9)
  --dilution D              dilution of precision (1.2)
  --extra rmc,vtg           also send RMC and/or VTG every epoch
  --utc HH:MM:SS            UTC at the start (the current time)
  --gps-record FILE         append every command line the receiver hears to FILE
  --gps-reply TEXT          answer every command line with TEXT (and CR LF)
  Local grid kinds report site metres plus easting 1000, northing 5000.

Walk:
  --origin LAT,LON          south-west corner of the site in degrees (45,9)
  --site WIDTH,LENGTH       site size in metres east and north (30,40)
  --line-spacing M          distance between lines (2)
  --walk-speed M/S          walking speed (1)
  --antenna-offset X,Y      GPS antenna from the sensors' centre: X to the right,
                            Y ahead, metres (0,0)

Faults (repeatable): --fault KIND@START[+DURATION]  (duration 5 s by default)
  em-off            instrument switched off; back on it waits for "H","X" again
  em-noise          random bytes on the instrument port
  em-unplug         instrument port closed, later a new one registered
  gps-off           no sentences
  gps-bad-checksum  wrong checksums
  gps-no-dollar     lines without "$"
  gps-long-line     an over-long line before every epoch
  gps-noise         random bytes on the GPS port
  gps-unplug        GPS port closed, later a new one registered
)";
}

// Returns nothing and fills `error` on the first bad argument; parsing stops there.
std::optional<SimOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
    SimOptions o;
    // These record whether the user set a value, because the defaults applied after the loop
    // depend on it.
    bool utcGiven = false;
    bool targetsGiven = false;
    bool currentGiven = false;
    using Handler = std::function<bool(const std::string&)>;
    // Each handler returns whether its value is acceptable. The pattern "(field = n, true)"
    // assigns only after the range checks before it have passed. Handlers that read straight into
    // a field may leave it written even when they return false, but a false aborts the whole
    // parse, so that record is never returned.
    const std::map<std::string, Handler> withValue{
        {"--programdata", [&](const std::string& v) { o.programData = v; return !v.empty(); }},
        {"--seed", [&](const std::string& v) { long long n; return readInt(v, n) && (o.seed = uint64_t(n), true); }},
        {"--speed", [&](const std::string& v) { return readDouble(v, o.speed) && o.speed > 0 && o.speed <= 1000; }},
        {"--duration", [&](const std::string& v) { return readDouble(v, o.duration) && o.duration >= 0; }},
        {"--instrument", [&](const std::string& v) {
             // Only these two spellings are accepted; any other name returns false.
             if (v == "em61-lx2") o.instrumentKind = SimInstrument::Em61Lx2;
             else if (v == "em61-mk2") o.instrumentKind = SimInstrument::Em61Mk2;
             else return false;
             // The kind is set, but defaults that depend on it are applied after the loop.
             return true;
         }},
        {"--model", [&](const std::string& v) { long long n; return readInt(v, n) && n >= 0 && n <= 3 && (o.em.model = int(n), true); }},
        {"--sensor-size", [&](const std::string& v) { long long n; return readInt(v, n) && n >= 0 && n <= 4 && (o.em.sensorSize = int(n), true); }},
        {"--wheel-step", [&](const std::string& v) { return readDouble(v, o.em.wheelStep) && o.em.wheelStep >= 0.01 && o.em.wheelStep <= 10; }},
        {"--sent-copy", [&](const std::string& v) { o.sentCopy = v; return !v.empty(); }},
        {"--em-port", [&](const std::string& v) { long long n; return readInt(v, n) && n >= 1 && n <= 60 && (o.instrumentCom = int(n), true); }},
        {"--sensors", [&](const std::string& v) { return (v == "1" || v == "2") && (o.em.sensorCount = v[0] - '0', true); }},
        {"--answer", [&](const std::string& v) {
             // Exact, case-sensitive match: "ok" is rejected.
             if (v == "OK") o.em.answer = HandshakeAnswer::OK;
             else if (v == "OV") o.em.answer = HandshakeAnswer::OV;
             else if (v == "none") o.em.answer = HandshakeAnswer::NONE;
             else return false;
             // NONE makes the instrument stream without waiting for an answer.
             return true;
         }},
        {"--mode", [&](const std::string& v) { return v.size() == 1 && std::string("TDEF").find(v[0]) != std::string::npos && (o.em.mode = v[0], true); }},
        {"--marker", [&](const std::string& v) { TimeWindow w; return readWindow(v, w) && (o.em.markerPressed.push_back(w), true); }},
        {"--current", [&](const std::string& v) { long long n; return readInt(v, n) && n > 0 && n <= 32767 && (o.em.currentCounts = int(n), currentGiven = true); }},
        {"--battery", [&](const std::string& v) { return readDouble(v, o.em.batteryVolts) && o.em.batteryVolts >= 0 && o.em.batteryVolts < 38; }},
        {"--battery-drain", [&](const std::string& v) { return readDouble(v, o.em.batteryDrainPerHour) && o.em.batteryDrainPerHour >= 0; }},
        {"--soil-factor", [&](const std::string& v) {
             // readList is capped at two values here.
             std::vector<double> f;
             // With one value f.back() is f[0], so "310" gives both coils 310 and "300,320" gives
             // left 300, right 320; each value must exceed 18.
             if (!readList(v, f, 2) || f[0] <= 18 || f.back() <= 18) return false;
             // The left coil takes the first value and the right coil the last.
             o.signal.soilFactor = {f[0], f.back()};
             return true;
         }},
        {"--offset", [&](const std::string& v) {
             // Up to four numbers are read, but only two or four are accepted.
             std::vector<double> mv;
             // Three values are refused, so channels are always set in left/right early/late
             // pairs.
             if (!readList(v, mv, 4) || (mv.size() != 2 && mv.size() != 4)) return false;
             // Values fill the offsets from the first channel on; with two values the later
             // channels keep what they had.
             std::copy(mv.begin(), mv.end(), o.em.offsets.begin());
             // Reaching this line means two or four offsets were copied.
             return true;
         }},
        {"--lift", [&](const std::string& v) { TimeWindow w; return readWindow(v, w) && (o.em.lifted.push_back(w), true); }},
        {"--frame-log", [&](const std::string& v) { o.frameLog = v; return !v.empty(); }},
        {"--soil-level", [&](const std::string& v) { return readDouble(v, o.signal.soilEarly); }},
        {"--noise", [&](const std::string& v) { return readDouble(v, o.signal.noise) && o.signal.noise >= 0; }},
        {"--targets", [&](const std::string& v) {
             // parseTargets writes its own message into `error`; the main loop keeps it because it
             // only writes a generic message when `error` is still empty.
             auto t = parseTargets(v, error);
             // Targets append, so repeated --targets and --targets-file options add up, and the
             // default set is no longer used.
             return t && (o.signal.targets.insert(o.signal.targets.end(), t->begin(), t->end()), targetsGiven = true);
         }},
        {"--targets-file", [&](const std::string& v) {
             // A missing or unreadable file gets its own message rather than the generic one.
             std::ifstream in(v);
             if (!in) { error = "cannot read " + v; return false; }
             // The whole file is read into one string so that it can take the same parser as
             // --targets.
             std::stringstream text;
             // rdbuf streams every remaining byte of the file into the string stream.
             text << in.rdbuf();
             // New lines and "#" comments in the file are handled by parseTargets.
             auto t = parseTargets(text.str(), error);
             // Same accumulation as --targets.
             return t && (o.signal.targets.insert(o.signal.targets.end(), t->begin(), t->end()), targetsGiven = true);
         }},
        {"--targets-ascii", [&](const std::string& v) { o.targetsAscii = v; return !v.empty(); }},
        {"--gps-port", [&](const std::string& v) { long long n; return readInt(v, n) && n >= 1 && n <= 60 && (o.gpsCom = int(n), true); }},
        {"--nmea", [&](const std::string& v) { long long n; return readInt(v, n) && n >= 0 && n <= 8 && (o.gpsSettings.output.kind = NmeaKind(n), true); }},
        {"--rate", [&](const std::string& v) { long long n; return readInt(v, n) && validGpsRate(int(n)) && (o.gpsSettings.rateHz = int(n), true); }},
        {"--quality", [&](const std::string& v) { long long n; return readInt(v, n) && n >= 0 && n <= 9 && (o.gpsSettings.quality = int(n), true); }},
        {"--satellites", [&](const std::string& v) { long long n; return readInt(v, n) && n >= 0 && n <= 99 && (o.gpsSettings.satellites = int(n), true); }},
        {"--dilution", [&](const std::string& v) { return readDouble(v, o.gpsSettings.dilution) && o.gpsSettings.dilution >= 0 && o.gpsSettings.dilution < 100; }},
        {"--extra", [&](const std::string& v) {
             // Items are comma separated, so "rmc,vtg" turns on both; an unknown item fails.
             std::istringstream in(v);
             // An empty value yields no items and is accepted with nothing turned on.
             for (std::string item; std::getline(in, item, ',');) {
                 // Items only switch sentences on; none can switch one off.
                 if (item == "rmc") o.gpsSettings.output.withRmc = true;
                 else if (item == "vtg") o.gpsSettings.output.withVtg = true;
                 else return false;
             }
             // Reaching here means every item was recognised.
             return true;
         }},
        {"--gps-record", [&](const std::string& v) { o.gpsRecord = v; return !v.empty(); }},
        {"--gps-reply", [&](const std::string& v) { o.gpsSettings.reply = v; return !v.empty() && v.size() <= 200 && v.find_first_of("\r\n") == std::string::npos; }},
        {"--utc", [&](const std::string& v) { return readClock(v, o.gpsSettings.utcStart) && (utcGiven = true); }},
        {"--origin", [&](const std::string& v) {
             // Latitude first, as in "45,9"; the latitude must stay below 84 degrees and the
             // longitude within 180.
             return readPair(v, o.walk.origin.latitude, o.walk.origin.longitude) && std::abs(o.walk.origin.latitude) < 84 &&
                    std::abs(o.walk.origin.longitude) <= 180;
         }},
        {"--site", [&](const std::string& v) { return readPair(v, o.walk.siteWidth, o.walk.siteLength) && o.walk.siteWidth >= 0 && o.walk.siteLength >= 1; }},
        {"--line-spacing", [&](const std::string& v) { return readDouble(v, o.walk.lineSpacing) && o.walk.lineSpacing >= 0.1; }},
        {"--walk-speed", [&](const std::string& v) { return readDouble(v, o.walk.speed) && o.walk.speed > 0 && o.walk.speed < 50; }},
        {"--antenna-offset", [&](const std::string& v) { return readPair(v, o.walk.antennaOffsetX, o.walk.antennaOffsetY); }},
        {"--fault", [&](const std::string& v) { auto f = parseFault(v, error); return f && (o.faults.add(*f), true); }},
    };
    // Flags take no value, so the loop does not consume the next argument for them.
    const std::map<std::string, std::function<void()>> flags{
        {"--help", [&] { o.help = true; }},
        {"-h", [&] { o.help = true; }},
        {"--quiet", [&] { o.quiet = true; }},
        {"--no-instrument", [&] { o.instrument = false; }},
        {"--no-gps", [&] { o.gps = false; }},
        {"--slam", [&] { o.gpsSettings.output.slamFields = true; }},
        {"--grid-feet", [&] { o.gpsSettings.output.gridInFeet = true; }},
    };

    // Flags are looked up before options with values.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const auto flag = flags.find(arg); flag != flags.end()) {
            flag->second();
            continue;
        }
        const auto option = withValue.find(arg);
        if (option == withValue.end()) {
            error = "unknown option " + arg + " (see --help)";
            return std::nullopt;
        }
        // An option at the end of the list has no value to read.
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        // Cleared so that a message written by a handler can be told apart from none at all.
        error.clear();
        // ++i consumes the value, so it is never taken for an option name itself.
        if (!option->second(args[++i])) {
            if (error.empty()) error = "bad value for " + arg + ": \"" + args[i] + "\"";
            return std::nullopt;
        }
    }
    // Ports are only compared when both devices are enabled; --no-gps allows any instrument port.
    if (o.instrument && o.gps && o.instrumentCom == o.gpsCom) {
        error = "the instrument and the GPS receiver need different ports";
        return std::nullopt;
    }
    // The EM61-MK2 runs at its model's nominal current unless told otherwise.
    if (o.instrumentKind == SimInstrument::Em61Mk2 && !currentGiven) o.em.currentCounts = 0;
    // Done after the loop, so the wall clock is used only when no --utc appeared anywhere on the
    // line.
    if (!utcGiven) useWallClock(o.gpsSettings);
    // Only when neither --targets nor --targets-file was given.
    if (!targetsGiven) o.signal.targets = defaultTargets();
    return o;
}

}  // namespace velox::sim

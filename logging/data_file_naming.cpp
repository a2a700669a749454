/*
 * Gets a new or continued survey data file ready for logging. The operator picks a path from a
 * dialog that proposes the day's first free dated name. The chosen file is opened through
 * DataFile. An existing file is kept open only when its first bytes carry one of this variant's
 * product tags. A new file gets its header, line-start and time-mark groups, then is reopened so
 * those groups reach the disk. All file-system checks here take error codes instead of throwing,
 * so an unreadable folder reads as "no such file".
 */
#include "logging/data_file_naming.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>
#include <unistd.h>

#include "logging/data_file_format.h"
#include "platform/operator_messages.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace velox {

namespace {

// The lambdas take unsigned char because std::toupper and std::tolower are undefined for negative
// char values, such as bytes above 0x7F in a name.
std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The error_code overload returns false when the check itself fails (for example, a folder that
// cannot be searched), so such a name counts as free rather than throwing.
bool fileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The default extension may differ in case from the extension the files
// are named with (".gxy" / "GXY"); on a case-sensitive file system either
// spelling makes the name taken.
bool nameTaken(const std::filesystem::path& folder, const std::string& stem, const std::string& extension) {
    // ".gxy" is checked as ".gxy", ".GXY" and ".gxy". The repeated spelling costs one extra lookup
    // and changes nothing.
    for (const std::string& ext : {extension, upperCase(extension), lowerCase(extension)}) {
        if (fileExists(folder / (stem + ext))) return true;
    }
    return false;
}

// A chosen "250301_000" becomes "250301_000.RX2". A name that already has any dot-suffix, even one
// of another kind, is left as typed.
std::filesystem::path withDefaultExtension(std::filesystem::path path, const DataFileKind& kind) {
    if (!path.has_extension()) path += "." + kind.defaultExtension;
    return path;
}

// pread at explicit offsets reads from the start even though the descriptor appends, and it leaves
// the file position alone. The result is shorter than `count` when the file is shorter or a read
// fails. It is empty when the file has no descriptor.
std::string headOfFile(const DataFile& file, std::size_t count) {
    std::string head(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(file.descriptor(), head.data() + got, count - got, static_cast<off_t>(got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    return head;
}

}  // namespace

// A positions-only survey gets the fixed GXY dialog kind on every variant. The EM38 gets empty
// filter text and pattern, so its dialog lists all files. Others build the filter from the line
// prefix and a label: Velox EM61-LX2 gives ".RX2", "VLX61LX2 Files (*.RX2)", "*.RX2" and "RX2".
DataFileKind dataFileKind(const Variant& variant, int instrumentEnabled) {
    if (instrumentEnabled == 0) return {std::string(POSITIONS_ONLY_EXTENSION), "VLXGXY Files (*.GXY)", "*.GXY", "GXY"};

    const bool velox = variant.productLine == ProductLine::Velox;
    const std::string extension(dataFileExtension(variant.instrumentType, variant.productLine));
    const std::string bare = extension.substr(1);
    if (variant.instrumentType == InstrumentType::Em38) return {extension, "", "", bare};

    std::string label;
    switch (variant.instrumentType) {
    case InstrumentType::Grad601: label = "601"; break;
    case InstrumentType::Em61Lx2: label = "61LX2"; break;
    case InstrumentType::Em61Mk2: label = "61MK2"; break;
    case InstrumentType::Em31Mk2: label = "31"; break;
    case InstrumentType::Em38: label = "38"; break;
    case InstrumentType::Em34_3: label = "34-3"; break;
    case InstrumentType::Em38Mk2: label = "38MK2"; break;
    }
    const std::string pattern = "*" + extension;
    return {extension, (velox ? "VLX" : "Orv") + label + " Files (" + pattern + ")", pattern, bare};
}

// The stored folder is held as wide text and converted to UTF-8 for the file system.
std::filesystem::path dataFolderPath(const SurveyConfig& config) {
    if (config.dataFolder.empty()) return homeFolder();
    return std::filesystem::path(toUtf8(config.dataFolder));
}

// A date of 2025-03-01 gives the prefix "250301_", so names are tried from "250301_000" to
// "250301_999". Each is checked in the three spellings of the kind's extension.
std::string proposeDataFileName(const std::filesystem::path& folder, const DataFileKind& kind, const LocalTime& today) {
    ensureFolder(folder);
    char date[16];
    std::snprintf(date, sizeof date, "%02d%02d%02d_", today.year % 100, today.month, today.day);
    for (int n = 0; n <= 999; ++n) {
        char sequence[8];
        std::snprintf(sequence, sizeof sequence, "%03d", n);
        const std::string name = std::string(date) + sequence;
        if (!nameTaken(folder, name, kind.extension)) return name;
    }
    return date;
}

// Only '/' is taken as a separator, and the name is cut at its first dot, so "/data/a.b.RX2" gives
// "a". A name with no dot is kept whole.
std::string baseName(const std::filesystem::path& path) {
    const std::string text = path.string();
    const std::size_t slash = text.find_last_of('/');
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    return toStoredBytes(fromUtf8(name.substr(0, name.find('.'))));
}

bool isOwnDataFile(const Variant& variant, std::string_view head) { return isProductTagOf(variant, head); }

std::string notFromThisProgramMessage(const Variant& variant) {
    return "File not from " + variantTitle(variant) + " program";
}

// The dialog repeats until the operator cancels or picks a usable path. On every pass the name is
// proposed afresh from the stored folder. An existing file is continued on the Velox line. On the
// Orv line the operator is warned and asked again.
int createDataFile(DataFileCreation& c) {
    const DataFileKind kind = dataFileKind(c.variant, c.config.instrumentEnabled);
    std::filesystem::path path;
    int result = DATA_FILE_CREATED;
    for (;;) {
        const std::filesystem::path folder = dataFolderPath(c.config);
        const SaveFileRequest request{std::string(CREATE_DATA_FILE_TITLE), kind, folder,
                                      proposeDataFileName(folder, kind, c.localTime())};
        const std::optional<std::filesystem::path> chosen = c.picker.chooseSaveFile(request);
        if (!chosen) return DATA_FILE_NOT_CREATED;
        path = withDefaultExtension(*chosen, kind);
        if (!fileExists(path)) {
            result = DATA_FILE_CREATED;
            break;
        }
        if (c.variant.productLine == ProductLine::Velox) {
            result = DATA_FILE_CONTINUE;
            break;
        }
        c.messages.show("WARNING", "The file already exisits. Please enter another name", MessageButtons::Ok);
    }

    // The base name is set before the open, so it is in place when writeHeader derives the name
    // records from it.
    c.file.setBaseName(baseName(path));
    if (!c.file.open(path)) {
        // Only the first 120 bytes of the file name go into the message.
        c.messages.show(std::string(WRITE_FAILURE_TITLE),
                        "Cannot open the data file\r\n" + path.filename().string().substr(0, 120), MessageButtons::Ok);
        return DATA_FILE_NOT_CREATED;
    }
    if (result == DATA_FILE_CONTINUE) {
        const std::string head = headOfFile(c.file, PRODUCT_TAG_LENGTH);
        // A file shorter than the tag is left to the continuation check.
        if (head.size() == PRODUCT_TAG_LENGTH && !isOwnDataFile(c.variant, head)) {
            // Closing at once, before any writer runs, keeps the other program's file unchanged.
            c.file.close();
            c.messages.show(std::string(NOT_FROM_THIS_PROGRAM_TITLE), notFromThisProgramMessage(c.variant),
                            MessageButtons::Ok);
            result = DATA_FILE_NOT_CREATED;
        }
    }
    // The chosen folder goes into the settings even when the file turned out to be foreign. Only a
    // new file has the settings saved here.
    c.config.dataFolder = fromUtf8(path.parent_path().string());

    if (result == DATA_FILE_CREATED) {
        // Three groups are written, each appended with its own single write. reopen() then flushes
        // them to the disk and leaves the file open at its end. A continued file gets nothing
        // written here.
        c.file.writeHeader(false, c.config, c.header);
        c.file.writeLineStart(c.config, c.lineStart);
        c.file.writeTimeMark();
        saveSettings(c.variant, c.config);
        c.file.reopen();
    }
    return result;
}

}  // namespace velox

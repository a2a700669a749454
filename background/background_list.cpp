/*
 * Keeps the loaded background entries, up to BACKGROUND_FILE_MAX, together with their temporary
 * files in one folder. It chooses the temporary names and deletes the files when entries are
 * removed or logging ends.
 */
#include "background/background_list.h"

#include <cstdio>
#include <system_error>

namespace velox {

namespace {

// Room for "." "$" and two digits within the name limit.
constexpr std::size_t TEMP_STEM_MAX = BACKGROUND_NAME_MAX - 4;
// The suffix numbers run from $00 to $99.
constexpr int TEMP_NUMBERS = 100;

bool safeNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// The name is cut to BACKGROUND_NAME_MAX UTF-16 units.
std::u16string backgroundDisplayName(const std::filesystem::path& picked) {
    std::u16string name = picked.filename().u16string();
    if (name.size() > BACKGROUND_NAME_MAX) name.resize(BACKGROUND_NAME_MAX);
    return name;
}

std::string BackgroundFileList::freeTempName(const std::filesystem::path& picked) const {
    std::string stem;
    // The stem keeps only ASCII letters, digits, - and _, up to TEMP_STEM_MAX characters: "my
    // survey.txt" gives "mysurveytxt", and with two files loaded the first name tried is
    // "mysurveytxt.$02".
    for (const char c : picked.filename().string())
        if (safeNameCharacter(c) && stem.size() < TEMP_STEM_MAX) stem += c;
    if (stem.empty()) stem = "BACKGROUND";
    const auto held = [&](const std::string& name) {
        for (const BackgroundFileEntry& entry : entries_)
            if (entry.tempName == name) return true;
        return false;
    };
    const auto named = [&](int number) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".$%02d", number);
        return stem + suffix;
    };
    std::string fallback;
    for (int i = 0; i < TEMP_NUMBERS; ++i) {
        // Numbers start at the entry count and wrap at 100; names held by entries are skipped, and
        // the first name absent from disk wins.
        const std::string name = named((count() + i) % TEMP_NUMBERS);
        if (held(name)) continue;
        std::error_code error;
        if (!std::filesystem::exists(folder_ / name, error)) return name;
        // A file left by an earlier run: it is emptied when opened, if no free name is found.
        if (fallback.empty()) fallback = name;
    }
    // Empty only when entries hold all hundred names.
    return fallback;
}

void BackgroundFileList::add(BackgroundFileEntry entry) {
    // A full list ignores the entry.
    if (!full()) entries_.push_back(std::move(entry));
}

int BackgroundFileList::remove(const std::array<bool, BACKGROUND_FILE_MAX>& marked) {
    std::vector<BackgroundFileEntry> kept;
    int removed = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // Flags are read by entry position; a temporary file that fails to be removed is ignored.
        if (marked[i]) {
            std::error_code error;
            std::filesystem::remove(tempPath(entries_[i]), error);
            ++removed;
        } else {
            kept.push_back(std::move(entries_[i]));
        }
    }
    entries_ = std::move(kept);
    return removed;
}

void BackgroundFileList::deleteAll() {
    for (const BackgroundFileEntry& entry : entries_) {
        std::error_code error;
        std::filesystem::remove(tempPath(entry), error);
    }
    entries_.clear();
}

}  // namespace velox

#pragma once
// The background files of one logging run: up to ten, in load order, each
// with the temporary file its records were written to. The start of logging
// empties the list; its end deletes the temporary files.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "geo/utm.h"

namespace velox {

inline constexpr int BACKGROUND_FILE_MAX = 10;
// Names are shown and stored with at most this many characters.
inline constexpr std::size_t BACKGROUND_NAME_MAX = 63;

// `backgroundFileType`.
enum BackgroundFileType : int {
    BACKGROUND_DATA_FILE = 0,
    BACKGROUND_ASCII = 1,
    BACKGROUND_ASCII_LABELS = 2,
};

struct BackgroundFileEntry {
    std::u16string displayName;  // the picked file's name without its folder
    std::string tempName;        // its temporary file, in the temporary folder
    int fileType = BACKGROUND_DATA_FILE;
    int positionsDisplay = 1;
    // The UTM zone its latitudes and longitudes were projected in, to be
    // carried into the survey's zone when that moves; UTM_ZONE_NOT_FIXED
    // for positions given in a grid, which stay as they are.
    int geodeticZone = UTM_ZONE_NOT_FIXED;
};

// The picked name without its folder, at most BACKGROUND_NAME_MAX characters.
std::u16string backgroundDisplayName(const std::filesystem::path& picked);

class BackgroundFileList {
public:
    explicit BackgroundFileList(std::filesystem::path folder) : folder_(std::move(folder)) {}

    int count() const { return static_cast<int>(entries_.size()); }
    bool full() const { return count() >= BACKGROUND_FILE_MAX; }
    const std::vector<BackgroundFileEntry>& entries() const { return entries_; }
    BackgroundFileEntry& entry(int index) { return entries_.at(static_cast<std::size_t>(index)); }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path tempPath(const BackgroundFileEntry& entry) const { return folder_ / entry.tempName; }

    // A name for the temporary file of the next entry: the picked name
    // without its folder and without the dot before its extension, then "."
    // "$" and a two-digit number, the entry's index unless that name is held
    // by a loaded entry or an existing file. Only letters, digits, "-" and
    // "_" of the picked name are kept.
    std::string freeTempName(const std::filesystem::path& picked) const;

    void add(BackgroundFileEntry entry);
    // Removes the entries whose positions are marked, deleting their
    // temporary files; the others move down in their order. Returns how
    // many were removed.
    int remove(const std::array<bool, BACKGROUND_FILE_MAX>& marked);
    // Start of logging: the list is emptied, the folder left as it is.
    void forget() { entries_.clear(); }
    // End of logging: every temporary file deleted, the list emptied.
    void deleteAll();

private:
    std::filesystem::path folder_;
    std::vector<BackgroundFileEntry> entries_;
};

}  // namespace velox

#pragma once
// The EM61 reading records of a data file decoded as the live handler
// decoded them: the recorded mean current, the null offsets and (EM61-LX2)
// filter factors in force at that point of the file, the file's sensor count.
// Shared by the forward map replay and the backward profile refill, which
// move the values in force as they meet "O" and "I" records.

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "acquisition/em61_decode.h"
#include "acquisition/em61_mk2_decode.h"
#include "config/survey_config.h"
#include "logging/data_file_reader.h"

namespace velox {

class ColourSwathInput;

using RecordedEm61Reading = std::variant<Lx2Reading, Mk2Reading>;

class RecordedEm61Decoder {
public:
    // The values of the settings until the file states its own.
    RecordedEm61Decoder(const RecordLayout& layout, const SurveyConfig& config);

    int sensorCount() const { return sensorCount_; }
    // A tag record (new or continuation) says the EM61-LX2's sensor count.
    void takeTag(std::string_view record);
    void setOffsets(const std::array<double, 4>& offsets) { offsets_ = offsets; }
    void setFilterFactors(double left, double right);

    // A reading record of the file's variant; nothing when it is too short.
    std::optional<RecordedEm61Reading> decode(std::string_view record) const;
    // The colour entry of the displayed channel, as the live handler computes it.
    std::optional<int> colourEntry(const RecordedEm61Reading& reading, int colourMapView,
                                   const ColourSwathInput& swath) const;

private:
    InstrumentType instrument_;
    Mk2Settings mk2_;
    int sensorCount_ = 2;
    std::array<double, 4> offsets_{};
    std::array<double, 2> coefficients_{};
};

}  // namespace velox

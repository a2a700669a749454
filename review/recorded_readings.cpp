/*
 * Decodes recorded EM61 reading records with settings that the caller moves along the file. The
 * constructor seeds null offsets, filter coefficients, sensor count and EM61-MK2 settings from the
 * configuration, and takeTag, setOffsets and setFilterFactors replace them. decode picks the
 * EM61-MK2 decoder or the one- or two-sensor EM61-LX2 decoder from the layout's instrument.
 * colourEntry maps a decoded reading to a colour with the same sensor count.
 */
#include "review/recorded_readings.h"

#include <span>

#include "acquisition/em61_handler.h"
#include "logging/data_file_format.h"

namespace velox {

RecordedEm61Decoder::RecordedEm61Decoder(const RecordLayout& layout, const SurveyConfig& config)
    : instrument_(layout.instrument) {
    offsets_ = config.lastNullValues;
    setFilterFactors(config.filterFactorLeft, config.filterFactorRight);
    // A sensor-count index of 1 or more means two sensors; anything lower means one.
    sensorCount_ = config.sensorCountIndex >= 1 ? 2 : 1;
    mk2_.instrumentModel = config.instrumentModel;
    mk2_.sensorSize = config.sensorSize;
    // Only the two NCC models set the flag.
    mk2_.nccModel = config.instrumentModel == MK2_STANDARD_NCC || config.instrumentModel == MK2_HIGH_POWER_NCC;
}

void RecordedEm61Decoder::takeTag(std::string_view record) {
    // Only an EM61-LX2 file's tag changes the sensor count; EM61-MK2 settings come from the
    // configuration alone.
    if (instrument_ != InstrumentType::Em61Lx2) return;
    if (const auto tag = recogniseProductTag(record))
        sensorCount_ = tag->tag->tag.find("LX1") != std::string_view::npos ? 1 : 2;
}

void RecordedEm61Decoder::setFilterFactors(double left, double right) {
    // Stored as coefficients, so decode does not convert the factors for every reading.
    coefficients_ = {filterCoefficientFromFactor(left), filterCoefficientFromFactor(right)};
}

std::optional<RecordedEm61Reading> RecordedEm61Decoder::decode(std::string_view record) const {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    if (instrument_ == InstrumentType::Em61Mk2) {
        const auto recorded = decodeRecordedMk2(bytes, mk2_, offsets_);
        if (!recorded) return std::nullopt;
        Mk2Reading reading;
        reading.letter = recorded->letter;
        reading.channels = recorded->channels;
        return reading;
    }
    // A one-sensor record is decoded with the first two offsets only.
    const auto recorded = sensorCount_ == 1 ? decodeRecordedLx2One(bytes, offsets_[0], offsets_[1])
                                            : decodeRecordedLx2Two(bytes, offsets_);
    if (!recorded) return std::nullopt;
    Lx2Reading reading;
    reading.letter = recorded->letter;
    reading.channels = recorded->channels;
    // Filtered values are computed only for the sensors in use; with one sensor the second slot is
    // left untouched.
    for (int sensor = 0; sensor < sensorCount_; ++sensor)
        reading.filtered[static_cast<size_t>(sensor)] =
            filteredChannel(reading.early(sensor), reading.late(sensor), coefficients_[static_cast<size_t>(sensor)]);
    return reading;
}

std::optional<int> RecordedEm61Decoder::colourEntry(const RecordedEm61Reading& reading, int colourMapView,
                                                    const ColourSwathInput& swath) const {
    // An EM61-LX2 reading needs the sensor count to choose its channel. Any other reading is the
    // EM61-MK2 alternative.
    if (const auto* lx2 = std::get_if<Lx2Reading>(&reading))
        return colourEntryOf(*lx2, sensorCount_, colourMapView, swath);
    return colourEntryOf(std::get<Mk2Reading>(reading), colourMapView, swath);
}

}  // namespace velox

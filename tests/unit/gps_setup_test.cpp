// The logic of "GPS Port Setup" and "GPS Warning Mask": the labels that
// follow the format, what the format enables, what OK stores and the
// dilution limits refused.

#include <gtest/gtest.h>

#include "acquisition/gps_setup.h"
#include "config/survey_context.h"
#include "serial_pty.h"
#include "test_support.h"

namespace velox {
namespace {

// The single instrument variant that every form in these tests is built for and that settings are
// reloaded under.
constexpr Variant kLx2{InstrumentType::Em61Lx2, ProductLine::Velox};

// Reloads what was saved, into a fresh config and context, so the checks below see the persisted
// values rather than the in-memory config handed to a form.
SurveyConfig storedSettings() {
    SurveyConfig c;
    SurveyContext x;
    loadSettings(kLx2, c, x);
    return c;
}

TEST(GpsSetup, DilutionLabelFollowsTheFormat) {
    // Indexed by the format number; format 4 is also spelled differently by place: no space after
    // "Quality" once the format has changed, and parentheses in the mask dialog.
    const char* const opened[] = {"PDOP", "HDOP", "PDOP", "GDOP", "Quality [m]", "N/A", "DOP", "N/A", "N/A"};
    for (int nmea = 0; nmea < 9; ++nmea)
        EXPECT_EQ(dilutionLabel(nmea, DilutionLabelPlace::PortSetupOpened), opened[nmea]) << nmea;
    EXPECT_EQ(dilutionLabel(4, DilutionLabelPlace::PortSetupChanged), "Quality[m]");
    EXPECT_EQ(dilutionLabel(4, DilutionLabelPlace::WarningMask), "Quality (m)");
    EXPECT_EQ(dilutionLabel(1, DilutionLabelPlace::WarningMask), "HDOP");
}

TEST(GpsSetup, TheFormatDecidesWhatCanBeSet) {
    test::TempDataRoot root;
    SurveyConfig config;
    // Format 7 opens with the label "N/A", so the four mask fields start disabled and show "N/A",
    // while the two RTS-related fields stay enabled.
    config.nmeaData = 7;
    config.rtsUnits = 1;
    GpsPortSetupForm form(kLx2, config, 1024);
    DialogForm& f = form.form();
    EXPECT_EQ(f.templateName, "GPSINPUT");
    EXPECT_TRUE(f.find(GPS_SLAM)->enabled);
    EXPECT_TRUE(f.find(GPS_RTS_UNITS)->enabled);
    for (int id : {GPS_MASK_WARNING, GPS_MASK_QUALITY, GPS_MASK_DILUTION, GPS_MASK_SATELLITES}) {
        EXPECT_FALSE(f.find(id)->enabled) << id;
        EXPECT_EQ(f.find(id)->label, "N/A") << id;
    }
    EXPECT_TRUE(f.find(GPS_MASK_AUDIO)->enabled);

    // Units are set to 0 just before the format leaves 7, so the later check shows that returning
    // to 7 restores the stored 1 rather than the last choice.
    f.select(GPS_RTS_UNITS, 0);
    f.select(GPS_NMEA_DATA, 1);
    form.changed(GPS_NMEA_DATA);
    EXPECT_FALSE(f.find(GPS_SLAM)->enabled);
    EXPECT_FALSE(f.find(GPS_RTS_UNITS)->enabled);
    EXPECT_EQ(f.find(GPS_MASK_DILUTION)->label, "HDOP");
    EXPECT_EQ(f.find(GPS_MASK_QUALITY)->label, "Quality");
    EXPECT_TRUE(f.find(GPS_MASK_DILUTION)->enabled);
    f.select(GPS_NMEA_DATA, 7);
    form.changed(GPS_NMEA_DATA);
    EXPECT_EQ(f.selection(GPS_RTS_UNITS), 1) << "back to the stored units";

    // The width picks the template: 590 gives the narrow one, 1024 the wide one.
    GpsPortSetupForm narrow(kLx2, config, 590);
    EXPECT_EQ(narrow.form().templateName, "GPSINPUTNARROW");
    EXPECT_EQ(narrow.form().find(GPS_NMEA_DATA)->label, "NMEA Data");
}

TEST(GpsSetup, OkStoresEveryChoice) {
    test::TempDataRoot root;
    SurveyConfig config;
    GpsPortSetupForm form(kLx2, config, 1024);
    DialogForm& f = form.form();
    f.select(GPS_INPUT, 0);
    f.select(GPS_NMEA_DATA, 6);
    f.select(GPS_SERIAL_PORT, 59);
    f.select(GPS_BAUD_RATE, 5);
    f.select(GPS_PARITY, 2);
    f.select(GPS_DATA_BITS, 0);
    f.select(GPS_STOP_BITS, 1);
    f.select(GPS_MASK_WARNING, 0);
    f.select(GPS_MASK_QUALITY, 4);
    // The trailing "x" does not cause a refusal; the value is stored as 2.5.
    f.find(GPS_MASK_DILUTION)->text = u"2.5x";
    // Selection 9 is stored as 12 satellites, and selection 3 as 6 in the mask test, so the list
    // position is not the stored count.
    f.select(GPS_MASK_SATELLITES, 9);
    f.find(GPS_MASK_AUDIO)->selected = 0;
    test::RecordingMessages messages;
    // accept writes to the settings store, which storedSettings reads back below.
    ASSERT_TRUE(form.accept(messages).accepted);
    const SurveyConfig stored = storedSettings();
    EXPECT_EQ(stored.gpsInput, 0);
    EXPECT_EQ(stored.nmeaData, 6);
    EXPECT_EQ(stored.gpsPort, 59);
    EXPECT_EQ(stored.gpsBaudIndex, 5);
    EXPECT_EQ(stored.gpsParityIndex, 2);
    EXPECT_EQ(stored.gpsDataBitsIndex, 0);
    EXPECT_EQ(stored.gpsStopBitsIndex, 1);
    EXPECT_EQ(stored.gpsMaskWarning, 0);
    EXPECT_EQ(stored.gpsMaskQuality, 4);
    EXPECT_EQ(stored.gpsMaskDilution, 2.5);
    EXPECT_EQ(stored.gpsMaskSatellites, 12);
    EXPECT_EQ(stored.audioGpsMaskWarning, 0);
    EXPECT_TRUE(messages.shown().empty());
}

// A limit of 0 (or none) would fail every later fix: refused, in both dialogs.
TEST(GpsSetup, DilutionLimitsThatFailEveryFixAreRefused) {
    test::TempDataRoot root;
    // Zero, negative, empty, non-numeric, above 99.9 and a comma decimal are each refused by both
    // dialogs.
    for (const std::u16string bad : {u"0", u"-1", u"", u"abc", u"100", u"0,5"}) {
        SurveyConfig config;
        GpsPortSetupForm port(kLx2, config, 1024);
        port.form().find(GPS_MASK_DILUTION)->text = bad;
        test::RecordingMessages messages;
        // A refusal returns the id of the field to focus rather than accepting.
        EXPECT_EQ(port.accept(messages).focusId, GPS_MASK_DILUTION);
        GpsMaskForm mask(kLx2, config);
        mask.form().find(MASK_DILUTION)->text = bad;
        EXPECT_EQ(mask.accept(messages).focusId, MASK_DILUTION);
        // The same recorder serves both dialogs, so each loop pass expects exactly one message
        // from each, in order.
        ASSERT_EQ(messages.shown().size(), 2u);
        EXPECT_EQ(messages.shown()[0].title, "GPS Port Setup");
        EXPECT_EQ(messages.shown()[1].title, "GPS Warning Mask");
        // Refused input leaves the config at 4.0, the value a fresh config holds.
        EXPECT_EQ(config.gpsMaskDilution, 4.0);
    }
    SurveyConfig config;
    GpsMaskForm mask(kLx2, config);
    mask.form().find(MASK_DILUTION)->text = u"0";
    test::RecordingMessages messages;
    mask.accept(messages);
    // The message leads with the field's current label and states the accepted range.
    EXPECT_EQ(messages.shown().at(0).text, "HDOP: 0 is out of range.\r\nPlease enter a number above 0 and up to 99.9.");
}

TEST(GpsSetup, AMaskThatDoesNotApplyKeepsItsStoredLimit) {
    test::TempDataRoot root;
    SurveyConfig config;
    // Format 5 shows "N/A" for the dilution field, so the out-of-range 0.0 passes without a
    // message.
    config.nmeaData = 5;  // GLL
    config.gpsMaskDilution = 0.0;  // from an older program
    GpsPortSetupForm form(kLx2, config, 1024);
    test::RecordingMessages messages;
    EXPECT_TRUE(form.accept(messages).accepted);
    EXPECT_TRUE(messages.shown().empty());
}

TEST(GpsSetup, WarningMaskDialogStoresTheMaskAlone) {
    test::TempDataRoot root;
    SurveyConfig config;
    // Format 4 gives the mask dialog its parenthesised Quality label; a fresh config shows the
    // limit as "4.0" and satellite selection 2.
    config.nmeaData = 4;
    GpsMaskForm form(kLx2, config);
    DialogForm& f = form.form();
    EXPECT_EQ(f.templateName, "GPSMASK");
    EXPECT_EQ(f.find(MASK_DILUTION)->label, "Quality (m)");
    EXPECT_EQ(f.text(MASK_DILUTION), u"4.0");
    EXPECT_EQ(f.selection(MASK_SATELLITES), 2);
    f.select(MASK_QUALITY, 2);
    f.find(MASK_DILUTION)->text = u"0.8";
    f.select(MASK_SATELLITES, 3);
    test::RecordingMessages messages;
    // The mask dialog writes straight into the config it was given and also persists, so both are
    // checked.
    ASSERT_TRUE(form.accept(messages).accepted);
    EXPECT_EQ(config.gpsMaskQuality, 2);
    EXPECT_EQ(config.gpsMaskDilution, 0.8);
    EXPECT_EQ(config.gpsMaskSatellites, 6);
    EXPECT_EQ(storedSettings().gpsMaskDilution, 0.8);
}

}  // namespace
}  // namespace velox

// One sound at a time: what a play or stop request does given what plays,
// how the current sound ends, and the names the readers and handlers play.

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "acquisition/em61_decode.h"
#include "acquisition/em61_reader.h"
#include "acquisition/gps_fix_handler.h"
#include "display/sound_arbiter.h"

namespace velox {
namespace {

// Each command is checked against both an idle and a busy player. A plain Play starts only when
// idle and is otherwise dropped. PlayInterrupting replaces whatever plays. Stop acts only when
// something is playing.
TEST(SoundDecision, EachRequestAgainstIdleAndPlaying) {
    struct Case {
        SoundCommand command;
        bool playing;
        SoundAction expected;
    };
    const Case cases[] = {
        {SoundCommand::Play, false, SoundAction::Start},
        {SoundCommand::Play, true, SoundAction::Drop},
        {SoundCommand::PlayInterrupting, false, SoundAction::Start},
        {SoundCommand::PlayInterrupting, true, SoundAction::Replace},
        {SoundCommand::Stop, false, SoundAction::Nothing},
        {SoundCommand::Stop, true, SoundAction::Stop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << int(c.command) << " playing " << c.playing);
        EXPECT_EQ(decideSound(c.command, c.playing), c.expected);
    }
}

// soundIndex returns an optional, and value() throws std::bad_optional_access on an unknown name,
// so a misspelt name fails the test instead of yielding some index.
int sound(std::string_view name) { return soundIndex(name).value(); }

// The ring starts at tick 100. The result requested at 150 is dropped and the ring stays current.
// Only the ring's end report clears it, so the result then starts at 1000.
TEST(SoundArbiter, TickDuringRingIsDroppedAndRingPlaysOn) {
    SoundArbiter arbiter;
    EXPECT_EQ(arbiter.request(SoundCommand::Play, sound("SOUND_RING"), 100), SoundAction::Start);
    EXPECT_EQ(arbiter.request(SoundCommand::Play, sound("SOUND_RESULT"), 150), SoundAction::Drop);
    EXPECT_EQ(arbiter.playing(150), sound("SOUND_RING"));

    arbiter.ended(sound("SOUND_RING"));
    EXPECT_EQ(arbiter.playing(1000), std::nullopt);
    EXPECT_EQ(arbiter.request(SoundCommand::Play, sound("SOUND_RESULT"), 1000), SoundAction::Start);
}

TEST(SoundArbiter, VoiceCueCutsRingOffAndLateEndOfRingIsIgnored) {
    SoundArbiter arbiter;
    arbiter.request(SoundCommand::Play, sound("SOUND_RING"), 0);
    EXPECT_EQ(arbiter.request(SoundCommand::PlayInterrupting, sound("LEFTSOUND"), 200), SoundAction::Replace);
    // The ring's own end is reported after the voice started.
    arbiter.ended(sound("SOUND_RING"));
    // The ring had been replaced at 200, so its late end report must not clear the voice. The
    // voice still plays at 300, and a plain Play is dropped behind it.
    EXPECT_EQ(arbiter.playing(300), sound("LEFTSOUND"));
    EXPECT_EQ(arbiter.request(SoundCommand::Play, sound("SOUND_RESULT"), 300), SoundAction::Drop);
}

TEST(SoundArbiter, StopEndsTheSoundSoTheNextOneStarts) {
    SoundArbiter arbiter;
    arbiter.request(SoundCommand::PlayInterrupting, sound("RINGINSOUND"), 0);
    // Stop ignores its sound argument (0 here). A second Stop while idle yields Nothing.
    EXPECT_EQ(arbiter.request(SoundCommand::Stop, 0, 100), SoundAction::Stop);
    EXPECT_EQ(arbiter.playing(100), std::nullopt);
    EXPECT_EQ(arbiter.request(SoundCommand::Stop, 0, 110), SoundAction::Nothing);
    EXPECT_EQ(arbiter.request(SoundCommand::Play, sound("SOUND_GPSWARNING"), 120), SoundAction::Start);
}

// Without an end report a sound still counts as over once its length and the
// grace have passed, also across the wrap of the tick counter.
TEST(SoundArbiter, UnreportedEndExpiresAfterLengthAndGrace) {
    // The expiry is the sound's length plus the grace, with SOUND_RING_2S taken as 1900 ms. At
    // start + lasts the sound still counts as playing; one tick later it is over.
    const uint32_t lasts = 1900 + SoundArbiter::END_GRACE_MS;
    // 0xFFFFFF00 is 256 ticks before the counter wraps, so start + lasts lands past zero; expiry
    // must still hold there.
    for (Tick start : {Tick{5000}, Tick{0xFFFFFF00u}}) {
        SCOPED_TRACE(start);
        SoundArbiter arbiter;
        arbiter.request(SoundCommand::Play, sound("SOUND_RING_2S"), start);
        EXPECT_EQ(arbiter.request(SoundCommand::Play, sound("SOUND_RESULT"), start + lasts), SoundAction::Drop);
        EXPECT_EQ(arbiter.request(SoundCommand::Play, sound("SOUND_RESULT"), start + lasts + 1), SoundAction::Start);
    }
}

TEST(SoundNames, EveryNamePlayedIsOwnedAndUnknownNamesAreNot) {
    std::set<int> indices;
    for (std::string_view name : {SOUND_RESULT, SOUND_RING, RINGINSOUND, SOUND_GPSWARNING, LEFTSOUND, RIGHTSOUND,
                                  BETWEENSOUND, LEFTRIGHTSOUND, SOUND_BEEP, std::string_view("SOUND_RING_2S")}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(soundIndex(name).has_value());
        indices.insert(*soundIndex(name));
    }
    // The ten names must map to as many distinct indices as SOUND_RESOURCES has entries.
    EXPECT_EQ(indices.size(), SOUND_RESOURCES.size());
    // Lookup is exact: an empty name, a bare prefix, lowercase, a trailing space and a system
    // sound name all fail.
    for (std::string_view name : {"", "SOUND", "sound_ring", "SOUND_RING ", "SystemExclamation"})
        EXPECT_FALSE(soundIndex(name).has_value()) << name;
}

}  // namespace
}  // namespace velox

#include "audio/VolumeSteps.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using audio::EndpointDownPosition;
using audio::EndpointUpPosition;

constexpr std::uint32_t Word(std::uint32_t left, std::uint32_t right) { return (right << 16) | left; }

enum class Direction { Up, Down };

struct WaveCase {
    const char* name;
    std::uint32_t start;
    Direction direction;
    int steps;
    std::uint32_t expected;
};

const WaveCase WaveCases[] = {
    {"fifty up from silence stop short of full", Word(0, 0), Direction::Up, 50, Word(65500, 65500)},
    {"the fifty-first up reaches full", Word(0, 0), Direction::Up, 51, Word(65535, 65535)},
    {"up at full stays full", Word(65535, 65535), Direction::Up, 1, Word(65535, 65535)},
    {"fifty down from full stop short of silence", Word(65535, 65535), Direction::Down, 50, Word(35, 35)},
    {"the fifty-first down reaches silence", Word(65535, 65535), Direction::Down, 51, Word(0, 0)},
    {"down at silence stays silent", Word(0, 0), Direction::Down, 1, Word(0, 0)},
    {"right at 64225 still takes a full step", Word(0, 64225), Direction::Up, 1, Word(1310, 65535)},
    {"right at 64226 sends both to full", Word(0, 64226), Direction::Up, 1, Word(65535, 65535)},
    {"right at 1311 still takes a full step", Word(65535, 1311), Direction::Down, 1, Word(64225, 1)},
    {"right at 1310 sends both to silence", Word(65535, 1310), Direction::Down, 1, Word(0, 0)},
    {"left is clamped at full", Word(65000, 30000), Direction::Up, 1, Word(65535, 31310)},
    {"left is clamped at silence", Word(1000, 30000), Direction::Down, 1, Word(0, 28690)},
    {"left below right keeps its distance", Word(20000, 30000), Direction::Up, 2, Word(22620, 32620)},
};

class MoveTheWordAsTheRightChannelDecides : public ::testing::TestWithParam<WaveCase> {};

TEST_P(MoveTheWordAsTheRightChannelDecides, Case)
{
    const WaveCase& c = GetParam();
    std::uint32_t word = c.start;
    std::uint32_t position = 0;
    for (int i = 0; i < c.steps; ++i) {
        const audio::WaveStepResult r =
            c.direction == Direction::Up ? audio::WaveVolumeUp(word) : audio::WaveVolumeDown(word);
        word = r.WaveVolume;
        position = r.Position;
    }
    EXPECT_EQ(word, c.expected) << std::hex << "got 0x" << word << ", want 0x" << c.expected;
    EXPECT_EQ(position, audio::RightChannel(c.expected)) << "the meter shows the right channel";
}

INSTANTIATE_TEST_SUITE_P(WaveVolumeSteps, MoveTheWordAsTheRightChannelDecides, ::testing::ValuesIn(WaveCases),
                         twtest::ByCaseName());

struct EndpointCase {
    const char* name;
    std::uint32_t currentStep;
    std::uint32_t stepCount;
    std::optional<std::uint32_t> up;
    std::optional<std::uint32_t> down;
};

const EndpointCase EndpointCases[] = {
    {"a middle step moves both ways", 10, 51, 11u, 9u},
    {"the top step still steps up and fills the meter", 50, 51, 51u, 49u},
    {"step 0 makes no step down", 0, 51, 1u, std::nullopt},
    {"step 1 still steps down, to an empty meter", 1, 51, 2u, 0u},
    {"a device without steps does nothing", 0, 0, std::nullopt, std::nullopt},
    {"a step reported at the count is past the top", 51, 51, std::nullopt, 50u},
    {"the highest step number wraps to 0 and steps", 0xFFFFFFFFu, 5, 0u, 0xFFFFFFFEu},
};

class DecideWhetherToStepAndWhatTheMeterShows : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(DecideWhetherToStepAndWhatTheMeterShows, Case)
{
    const EndpointCase& c = GetParam();
    EXPECT_EQ(EndpointUpPosition(c.currentStep, c.stepCount), c.up);
    EXPECT_EQ(EndpointDownPosition(c.currentStep), c.down);
}

INSTANTIATE_TEST_SUITE_P(EndpointVolumeSteps, DecideWhetherToStepAndWhatTheMeterShows,
                         ::testing::ValuesIn(EndpointCases), twtest::ByCaseName());

} // namespace

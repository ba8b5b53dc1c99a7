// A short, repeatable run of each fuzz target: no input crashes its reader. The long run is
// zelk-fuzz (tools/fuzz).

#include "fuzztargets.h"

#include <gtest/gtest.h>

namespace {

// Pairs a target's factory with how many inputs to feed it; the name also labels the test.
struct FuzzCase
{
    const char *name;
    std::unique_ptr<Fuzz::Target> (*make)();
    qint64 runs;
};

class FuzzTest : public ::testing::TestWithParam<FuzzCase>
{
};

TEST_P(FuzzTest, NoInputCrashesTheReader)
{
    const FuzzCase &c = GetParam();
    const auto target = c.make();
    // The same constant goes in on every run. The tally must count every input and show no crash,
    // and must hold both accepted and refused inputs, so both paths of the reader are reached.
    const Fuzz::Tally tally = Fuzz::mutate(*target, c.runs, 20261213);
    EXPECT_EQ(tally.inputs, c.runs);
    EXPECT_EQ(tally.crashes, 0) << tally.firstCrashWhat.toStdString() << "\n"
                                << tally.firstCrash.toStdString();
    EXPECT_GT(tally.accepted, 0);
    EXPECT_GT(tally.refused, 0);
}

// Tds runs a tenth as many inputs as the other three targets.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzTest,
                         ::testing::Values(FuzzCase{"TSql", Fuzz::statementTarget, 3000},
                                           FuzzCase{"Credentials", Fuzz::credentialsTarget, 3000},
                                           FuzzCase{"ProgramImage", Fuzz::programImageTarget, 3000},
                                           FuzzCase{"Tds", Fuzz::tdsTarget, 300}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

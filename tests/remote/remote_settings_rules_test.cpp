// The settings' derived answers: trap delay steps, the version under review and the Ad
// Generation set-up.
#include <gtest/gtest.h>

#include "remote/remote_settings.h"

namespace {

// The settings object is a singleton shared by the tests in the process, so it is reset on both
// sides of each test: before, to start from the build's values, and after, so that nothing set
// here reaches another suite.
class RemoteSettingsRules : public ::testing::Test {
protected:
    void SetUp() override { info.reset(); }
    void TearDown() override { info.reset(); }
    RemoteSettings& info = Singleton<RemoteSettings>::getInstance();
};

TEST_F(RemoteSettingsRules, TrapTimingTakesTheFirstStepAtOrBelowTheAverage) {
    EXPECT_FLOAT_EQ(info.getTrapTiming(5.0f), 0.3f);  // empty table

    info.trapTimings = {{10.0f, 0.5f}, {5.0f, 1.0f}, {0.0f, 2.0f}};
    // An average of 7 fails the 10 step and takes 1.0 from the 5 step; 10 and 5 match their own
    // thresholds exactly; -1 is below all three and gets the same 0.3 as an empty table.
    const std::vector<std::pair<float, float>> cases = {
        {7.0f, 1.0f}, {12.0f, 0.5f}, {10.0f, 0.5f}, {5.0f, 1.0f}, {0.0f, 2.0f}, {-1.0f, 0.3f}};
    for (const auto& [average, delay] : cases) {
        EXPECT_FLOAT_EQ(info.getTrapTiming(average), delay) << "average " << average;
    }

    // Listed from the lowest threshold up, the first step shadows the rest.
    info.trapTimings = {{0.0f, 2.0f}, {10.0f, 0.5f}};
    EXPECT_FLOAT_EQ(info.getTrapTiming(12.0f), 2.0f);
}

TEST_F(RemoteSettingsRules, ExaminationVersionIsTheAppsOwn) {
    EXPECT_EQ(info.version, "1.0.0");
    // Compared with the build's own version, not a fixed answer, so the check holds whatever
    // version is built.
    EXPECT_EQ(info.isReviewVersion(), std::string(ENAZO_APP_VERSION) == "1.0.0");
    info.version = ENAZO_APP_VERSION;
    EXPECT_TRUE(info.isReviewVersion());
    // One more component is enough to differ: a shared prefix is no match.
    info.version = std::string(ENAZO_APP_VERSION) + ".1";
    EXPECT_FALSE(info.isReviewVersion());
}

TEST_F(RemoteSettingsRules, AdGenerationIsNeededWhenEitherRatioIsPositive) {
    struct Case {
        int32_t adg, trapAdg;
        bool needed;
    };
    // The pair -1 and -5 rules out a plain non-zero test, and -1 with 2 shows that a negative
    // ratio does not switch off a positive one.
    for (const Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 3, true},
                         Case{-1, -5, false}, Case{-1, 2, true}}) {
        info.adg_ratio = c.adg;
        info.trap_adg_ratio = c.trapAdg;
        EXPECT_EQ(info.needSetupAdg(), c.needed) << c.adg << ", " << c.trapAdg;
    }
}

TEST_F(RemoteSettingsRules, ResetRestoresTheBuildSettings) {
    info.configHost = "http://127.0.0.1:1";
    info.share_link = "x";
    info.consentPartners.push_back({"a", "b", "c"});
    info.reset();
    EXPECT_EQ(info.configHost, ENAZO_CONFIG_HOST);
    EXPECT_EQ(info.consentHost, ENAZO_CONSENT_HOST);
    EXPECT_EQ(info.share_link, "");
    EXPECT_TRUE(info.consentPartners.empty());
}

}  // namespace

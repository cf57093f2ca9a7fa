// The log's levels and folding: detail lines wait for their switch, and with folding on a
// line written again says once that it repeats and is then kept quiet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace {

class LogTest : public ::testing::Test {
protected:
    // Back to what the environment asked for, for the tests that follow in this program.
    void TearDown() override {
        engine::setRepeatedLinesFolded(false);
        const char* level = std::getenv("ENAZO_LOG");
        engine::setDetailLogging(level && std::string(level) == "detail");
    }
};

TEST_F(LogTest, DetailLinesShowOnlyWhileDetailLoggingIsOn) {
    engine::setDetailLogging(false);
    testing::internal::CaptureStderr();
    engine::logDetail("stand-in asked %d", 1);
    engine::log("a warning");
    engine::setDetailLogging(true);
    engine::logDetail("stand-in asked %d", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[engine] a warning\n[engine] stand-in asked 2\n");
}

TEST_F(LogTest, FoldedLinesSayOnceThatTheyRepeat) {
    engine::setRepeatedLinesFolded(true);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) engine::log("checkNetwork asked");
    engine::logLine("game line %s", "x");
    engine::logLine("game line %s", "y");  // the text written, not the format, is what repeats
    engine::logLine("game line %s", "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[engine] checkNetwork asked\n"
              "[engine] checkNetwork asked (this line repeats; later repeats are not shown)\n"
              "game line x\ngame line y\n"
              "game line x (this line repeats; later repeats are not shown)\n");

    // Off (as in tests), every line is written.
    engine::setRepeatedLinesFolded(false);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) engine::log("same");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[engine] same\n[engine] same\n[engine] same\n");
}

TEST_F(LogTest, LongLinesAreWrittenWhole) {
    const std::string text(5000, 'a');
    testing::internal::CaptureStderr();
    engine::log("%s|", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[engine] " + text + "|\n");
}

}  // namespace

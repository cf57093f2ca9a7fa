/*
 * Checks the tool that turns the host method table into Java source: first the step that spells a
 * JNI signature as Java types, then the generated files, which are keyed by path. A signature that
 * cannot be spelled gives no value. The files are searched for exact text, so new wording in the
 * generator needs the same change here.
 */
#include "tools/java_skeleton/java_skeleton.h"

#include <gtest/gtest.h>

namespace {

using java_skeleton::javaSignature;

// Types are read from left to right and the parameters numbered from 1: I, the String class, F and
// Z become arg1 to arg4.
TEST(JavaSignature, SpellsTheTypesTheHostTableUsesAndRefusesTheRest) {
    const auto mixed = javaSignature("(ILjava/lang/String;FZ)Ljava/lang/String;");
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(mixed->returnType, "String");
    EXPECT_EQ(mixed->parameters, "int arg1, String arg2, float arg3, boolean arg4");
    const auto none = javaSignature("()Z");
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->returnType, "boolean");
    EXPECT_EQ(none->parameters, "");

    // Among the refusals are a missing return type, void as a parameter, a class other than
    // String, a lost semicolon and text after the return type.
    for (const char* bad : {"", "()", "I)V", "(J)V", "(V)V", "(Ljava/lang/Object;)V", "()Ljava/lang/String", "()VV",
                            "(I"}) {
        EXPECT_FALSE(javaSignature(bad).has_value()) << bad;
    }
}

TEST(JavaSignature, EveryHostClassOfTheTableGetsOneFile) {
    std::string error;
    const auto sources = java_skeleton::skeletonSources(error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(sources.count("jp/quorvane/enazo/AppActivity.java"), 1u);
    ASSERT_EQ(sources.count("jp/quorvane/enazo/Reachability.java"), 1u);
    const std::string& activity = sources.at("jp/quorvane/enazo/AppActivity.java");
    EXPECT_NE(activity.find("package jp.quorvane.enazo;"), std::string::npos);
    EXPECT_NE(activity.find("public static native boolean useOtherRectangleId();"), std::string::npos);
    EXPECT_NE(activity.find("public static void confirmMessage(String arg1, String arg2, String arg3) {"),
              std::string::npos);
    // That method belongs to the Reachability class, so it must not leak into this file.
    EXPECT_EQ(activity.find("checkNetwork"), std::string::npos);
    EXPECT_NE(activity.find("may be called from any thread"), std::string::npos);

    // The game's own side: run with what each code means, and the per-frame hook as a method.
    ASSERT_EQ(sources.count("jp/quorvane/enazo/HeadlessGame.java"), 1u);
    const std::string& game = sources.at("jp/quorvane/enazo/HeadlessGame.java");
    EXPECT_NE(game.find("public static native int run(String[] args);"), std::string::npos);
    EXPECT_NE(game.find("public static void onFrame(int frame) {"), std::string::npos);
    EXPECT_NE(game.find("3 at once when another"), std::string::npos);
}

}  // namespace

// Input scripts and the common command-line flags.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/backend/application.h"
#include "engine/backend/command_line.h"
#include "engine/backend/input_script.h"
#include "engine/core/director.h"
#include "engine/testing/harness.h"
#include "engine/widgets/color_layer.h"

using namespace engine;

namespace {

// Eight lines of text give six commands, since the comment line and the blank one produce none.
// Leading spaces and a trailing comment are dropped as well.
TEST(InputScript, ParsesEveryCommandWithCommentsAndBlankLines) {
    std::string error;
    auto commands = parseInputScript("# a comment\n"
                                     "tap 320 568\n"
                                     "\n"
                                     "  drag 10 20 30 40 0.5   # trailing comment\n"
                                     "pinch 320 500 1.5 0.3\n"
                                     "wait 2\n"
                                     "screenshot out dir/shot #1.png\n"
                                     "back\n",
                                     error);
    // Stops the test here on failure, because the lines below dereference the result and index
    // into it.
    ASSERT_TRUE(commands) << error;
    ASSERT_EQ(commands->size(), 6u);
    const auto& c = *commands;
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Tap);
    EXPECT_EQ(c[0].from, Vec2(320, 568));
    EXPECT_EQ(c[0].line, 2);
    EXPECT_EQ(c[1].kind, ScriptCommand::Kind::Drag);
    EXPECT_EQ(c[1].to, Vec2(30, 40));
    EXPECT_DOUBLE_EQ(c[1].seconds, 0.5);
    EXPECT_EQ(c[2].kind, ScriptCommand::Kind::Pinch);
    EXPECT_FLOAT_EQ(c[2].scale, 1.5f);
    EXPECT_DOUBLE_EQ(c[3].seconds, 2);
    // A path may contain spaces, but a # starts a comment even in the middle of a name: "out
    // dir/shot #1.png" loses " #1.png", the space before it included.
    EXPECT_EQ(c[4].path, "out dir/shot");
    EXPECT_EQ(c[5].kind, ScriptCommand::Kind::Back);
}

TEST(InputScript, BadLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // One bad line refuses the whole script, even after good ones, as in the first row. The count
    // of values leaves out the command word, "nan" is refused although the standard number parsers
    // accept it, and the limit of 60 seconds applies to drags and pinches alike.
    const Case cases[] = {
        {"tap 1 2\njump 3 4\n", "line 2: unknown command 'jump'"},
        {"tap 1\n", "line 1: expected 'tap X Y' (1 values given)"},
        {"wait 1\nwait x\n", "line 2: 'x' is not a number"},
        {"drag 1 2 3 4 -1\n", "line 1: SECONDS must not be negative"},
        {"pinch 1 2 0 1\n", "line 1: SCALE must be greater than 0"},
        {"tap nan 2\n", "line 1: 'nan' is not a number"},
        {"tap 1 2 3\n", "line 1: expected 'tap X Y' (3 values given)"},
        {"\n\nscreenshot\n", "line 3: screenshot needs a FILE"},
        {"press  # nothing\n", "line 1: press needs a NAME"},
        {"back 1\n", "line 1: back takes no values"},
        {"drag 0 0 1 1 1e9\n", "line 1: a drag or pinch lasts at most 60 SECONDS"},
        {"pinch 1 2 2 60.5\n", "line 1: a drag or pinch lasts at most 60 SECONDS"},
    };
    for (const auto& c : cases) {
        // A fresh string for each row, so a message left by the row before cannot pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(parseInputScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    // A file that cannot be read fails the same way as a bad line, with its path in the message.
    EXPECT_FALSE(loadInputScript("/no/such/script.txt", error));
    EXPECT_NE(error.find("/no/such/script.txt"), std::string::npos);
}

TEST(InputScript, GesturesExpandIntoTouchesAndFrames) {
    std::string error;
    // Times become frames at 60 a second: 0.05 s gives 3 moves, and the wait of 0.5 s gives 30
    // frames without touches.
    auto commands = parseInputScript("tap 5 6\ndrag 0 0 30 0 0.05\npinch 100 100 2 0.05\nwait 0.5\n", error);
    ASSERT_TRUE(commands);
    // Collect the touches of the whole script and count its frames.
    ScriptPlayer player(*commands);
    std::vector<InputStep> touches;
    unsigned frames = 0;
    // Each call that returns true stands for one frame to run; the final false ends the script and
    // is not counted.
    while (player.beforeFrame([&](const InputStep& s) { touches.push_back(s); }, [](const std::string&) {}))
        ++frames;
    // tap 2 + drag (1 + 3 + 1) + pinch (1 + 3 + 1) + wait 30
    EXPECT_EQ(frames, 2u + 5u + 5u + 30u);
    // The pinch moves two fingers, so its 5 frames give 10 touches. Indices 0 and 1 are then the
    // tap, 2 to 6 the drag and 7 to 16 the pinch.
    ASSERT_EQ(touches.size(), 2u + 5u + 10u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(touches[1].phase, TouchPhase::Ended);
    EXPECT_EQ(touches[3].location, Vec2(10, 0));  // the drag's first move: one third
    EXPECT_EQ(touches[6].location, Vec2(30, 0));  // its end
    // Both fingers report in each frame of the pinch, id 1 before id 2, so the last two entries
    // are their final positions.
    const InputStep& lastLeft = touches[touches.size() - 2];
    const InputStep& lastRight = touches.back();
    EXPECT_EQ(lastLeft.id, 1);
    EXPECT_EQ(lastRight.id, 2);
    EXPECT_EQ(lastRight.phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(lastRight.location.distance(lastLeft.location), 200);  // 100 units x scale 2
    // The distance alone would also fit a pair that had drifted, so the midpoint is checked
    // against the pinch's centre.
    EXPECT_EQ((lastLeft.location + lastRight.location) / 2, Vec2(100, 100));
}

TEST(InputScript, APressTapsTheCentreOfTheNamedNodeWhereverItIsThenAndSkipsAMissingOne) {
    Harness harness;
    auto scene = Scene::create();
    auto parent = Node::create();
    parent->setPosition(100, 200);
    auto box = LayerColor::create(Color4B::WHITE, 40, 20);
    // The name has a space in it: a press takes the rest of its line as the name.
    box->setName("ok button");
    parent->addChild(box);
    scene->addChild(parent);
    // The player is given commands but no scene, so the node has to be found in the scene that is
    // running.
    Director::getInstance().runWithScene(scene);
    harness.stepFrames(1);

    std::string error;
    auto commands = parseInputScript("press ok button\npress nothing here\npress ok button\n", error);
    ASSERT_TRUE(commands) << error;
    ScriptPlayer player(*commands);
    std::vector<InputStep> touches;
    bool moved = false;
    while (player.beforeFrame([&](const InputStep& s) { touches.push_back(s); }, [](const std::string&) {})) {
        // Two touches mean the first press is complete. The flag makes the move happen once, as
        // the count can stay at 2 while the missing node is passed over.
        if (touches.size() == 2 && !moved) {
            parent->setPosition(300, 400);  // looked up when due, not when parsed
            moved = true;
        }
    }
    // Two presses of two touches each: the missing name adds none and does not stop the script.
    ASSERT_EQ(touches.size(), 4u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    // The box's corner lies on its parent's position, so its centre is (100 + 40 / 2, 200 + 20 /
    // 2).
    EXPECT_EQ(touches[0].location, Vec2(120, 210));
    EXPECT_EQ(touches[1].phase, TouchPhase::Ended);
    // The same half size added to the parent's new position: (300 + 20, 400 + 10).
    EXPECT_EQ(touches[2].location, Vec2(320, 410));
}

TEST(CommandLine, CommonFlagsAreReadAndTheRestIsHandedBack) {
    AppConfig config;
    // An unknown flag sits between known ones to show that parsing goes on past it; the flag and
    // its value come back in their order.
    auto result = parseCommonFlags({"--headless", "--config-host", "https://x", "--frames", "12", "--screenshot",
                                    "a.png", "--script", "s.txt"},
                                   config);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(config.headless);
    EXPECT_EQ(config.frames, 12u);
    EXPECT_EQ(config.screenshotPath, "a.png");
    EXPECT_EQ(config.scriptPath, "s.txt");
    EXPECT_EQ(result.rest, (std::vector<std::string>{"--config-host", "https://x"}));
    // No --renderer was given above, so this is the default.
    EXPECT_EQ(config.drawing, WindowDrawing::automatic);
    for (const auto& [name, drawing] : {std::pair{"auto", WindowDrawing::automatic}, std::pair{"gpu", WindowDrawing::gpu},
                                        std::pair{"software", WindowDrawing::software}}) {
        AppConfig c;
        // Starts from a value other than the expected one, so a parser that left the field alone
        // would fail.
        c.drawing = name[0] == 'a' ? WindowDrawing::gpu : WindowDrawing::automatic;
        ASSERT_TRUE(parseCommonFlags({"--renderer", name}, c).ok) << name;
        EXPECT_EQ(c.drawing, drawing) << name;
    }

    // The folders are made full once, from the current directory: the engine never sees a
    // relative one, wherever the process goes later.
    AppConfig folders;
    // Both paths have their dot parts folded away, and only the relative one gets the current
    // directory in front. A trailing slash stays if it was given.
    ASSERT_TRUE(parseCommonFlags({"--resources", "res/../res2", "--writable", "/var/./enazo/"}, folders).ok);
    EXPECT_EQ(folders.resourceRoot, (std::filesystem::current_path() / "res2").string());
    EXPECT_EQ(folders.writablePath, "/var/enazo/");

    // Each row is a known flag with its value missing, empty, out of range or not understood. Such
    // a flag is an error and is not handed back with the rest.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "-1"}, {"--frames", "ten"}, {"--frames", "99999999999999"}, {"--script", ""},
        {"--renderer", "opengl"}, {"--renderer"}, {"--resources"}, {"--writable", ""}};
    for (const auto& args : bad) {
        AppConfig c;
        auto r = parseCommonFlags(args, c);
        // Some rows hold the flag alone, so the second entry is read only when there is one.
        EXPECT_FALSE(r.ok) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace

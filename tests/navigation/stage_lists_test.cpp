// The stage list and the group popup: first stages opened on build, card decorations and
// counts, preview choices, title presses against drags, the locked-press rule of the popup,
// and presses during a slide.
#include "tests/navigation/nav_fixture.h"

#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "navigation/stage_cards.h"

namespace {

// Loads the sample but leaves showStage to each test, because the list reads the progress while it
// is built: a test that needs cleared sections or another catalogue sets them first. The helpers
// below reach through `stage`, which is null until showStage has run.
class StageLists : public NavFixture {
protected:
    void SetUp() override {
        // The base must come first: loadSample copies the catalogue into the writable folder of
        // the harness, which the base creates.
        NavFixture::SetUp();
        loadSample();
    }
    GroupListLayer& list() { return *stage->getGroupList(); }
    // The count label on a group title.
    std::string titleCount(int group) {
        // `group` is a zero-based position in the list, so a document's group 1 is 0 here. It must
        // belong to a block that has already been made, since the index is not checked. The first
        // label among the title's children is taken as the count, and a title without one gives
        // "".
        for (const auto& child : list().titleSprites[size_t(group)]->getChildren()) {
            if (auto label = std::dynamic_pointer_cast<engine::Label>(child)) {
                return label->getString();
            }
        }
        return "";
    }
    // Presses a node, drags vertically by dy and releases there.
    void pressAndDrag(const engine::Node& node, float dy) {
        // A positive dy moves up the screen. Running a frame after each touch event lets the scene
        // handle press, move and release one at a time, as it would with a real finger.
        const engine::Vec2 from = centreOf(node);
        const engine::Vec2 to(from.x, from.y + dy);
        harness->touchDown(0, from);
        harness->stepFrames(1);
        harness->touchMove(0, to);
        harness->stepFrames(1);
        harness->touchUp(0, to);
        harness->stepFrames(1);
    }
};

// Names are in the order cardImages returns them: the frame, then the icons as they were added. A
// locked card has a frame and no icon, so an extra icon on it fails the comparison.
const Names kOpen{"frame_open.png", "new_icon.png", "lock_open.png"};
const Names kLocked{"frame_lock.png"};
const Names kCleared{"frame_open.png", "icon_clear.png"};

TEST_F(StageLists, AFreshInstallOpensEveryGroupsFirstStageOnly) {
    showStage();
    // Each group previews its first three stages; the groups are read from the sample's catalogue.
    std::vector<std::pair<int, bool>> previews;  // stage id, first of its group
    for (int group = 0; group < stages().getGroupCount(); ++group) {
        const auto members = stages().getStageDataByGroup(group);
        for (size_t i = 0; i < std::min<size_t>(3, members.size()); ++i) previews.emplace_back(members[i].stageId, i == 0);
    }
    // With a single group the test could not tell "first stage of every group" from "first stage
    // of the catalogue", and the look at group 1 further down would have nothing to read.
    ASSERT_GT(stages().getGroupCount(), 1);
    // The blocks below the view are made as they come near: the cards made so far come first.
    ASSERT_FALSE(list().previewCards.empty());
    // Keeps previews[i] in range in the loop below, which pairs cards and expectations by
    // position.
    ASSERT_LE(list().previewCards.size(), previews.size());
    for (size_t i = 0; i < list().previewCards.size(); ++i) {
        const auto& card = *list().previewCards[i];
        EXPECT_EQ(card.getTag(), previews[i].first);
        EXPECT_EQ(cardImages(card), previews[i].second ? kOpen : kLocked) << "stage " << card.getTag();
    }
    // Goes through all previews, not just those with a card: the first stages are opened in the
    // stored progress when the list is built, even for groups whose blocks do not exist yet.
    for (const auto& [stageId, first] : previews) {
        EXPECT_EQ(stages().getSectionStatus(stageId, 1), first ? StageManager::Open : StageManager::Locked)
            << "stage " << stageId;
    }
    // A cleared first section is left alone by the next build.
    const int secondGroupFirst = stages().getStageDataByGroup(1).front().stageId;
    stages().setSectionStatus(secondGroupFirst, 1, StageManager::Cleared);
    // resetScroll builds the list again and so repeats the opening of first stages. That step must
    // not turn Cleared back into Open, or the player would lose progress.
    list().resetScroll();
    EXPECT_EQ(stages().getSectionStatus(secondGroupFirst, 1), StageManager::Cleared);
}

TEST_F(StageLists, TitleCountsAndCardsFollowTheProgress) {
    // Set before showStage so that the first build already sees it. These five cleared sections
    // are the 5 in the first title's "5/..." below.
    for (int section = 1; section <= 5; ++section) {
        stages().setSectionStatus(1, section, StageManager::Cleared);
    }
    showStage();
    // The totals come from the sample, so that a riddle or stage added to it changes nothing here.
    auto sectionsOfGroup = [&](int group) {
        int count = 0;
        for (const auto& each : stages().getStages()) {
            if (each.groupIndex == group) count += static_cast<int>(each.sections.size());
        }
        return std::to_string(count);
    };
    EXPECT_EQ(titleCount(0), "5/" + sectionsOfGroup(0));
    EXPECT_EQ(titleCount(1), "0/" + sectionsOfGroup(1));
    EXPECT_EQ(cardImages(*list().previewCards[0]), kCleared);

    for (const auto& each : stages().getStages()) {
        if (each.groupIndex != 1) continue;
        for (const auto& section : each.sections) {
            stages().setSectionStatus(each.stageId, section.sectionId, StageManager::Cleared);
        }
    }
    // The title is read after a rebuild, so this checks that resetScroll picks up progress made
    // since the list was first shown. Both halves of the count must then be equal.
    list().resetScroll();
    EXPECT_EQ(titleCount(1), sectionsOfGroup(1) + "/" + sectionsOfGroup(1));
}

TEST_F(StageLists, ALockedPreviewStillChoosesItsStage) {
    showStage();
    // In a fresh install the second preview is stage 2, still locked. Pressing it goes to its
    // sections but opens none of them, hence the locked frames expected below. The 0.6 seconds
    // wait out the slide.
    tapNode(*list().previewCards[1]);
    harness->step(0.6);
    EXPECT_EQ(stage->getSectionList()->stageId, 2);
    ASSERT_EQ(stage->getSectionList()->cards.size(), stages().getStageData(2).sections.size());
    for (const auto& card : stage->getSectionList()->cards) {
        EXPECT_EQ(cardImages(*card), kLocked);
    }
}

TEST_F(StageLists, ATitlePressOpensItsGroupUnlessItMovedMoreThan100) {
    struct Case {
        float dy;
        bool opens;
    };
    // The limit includes 100 itself and works in both directions: 100 and -100 open the group, 101
    // and -101 do not.
    for (const Case c : {Case{0, true}, Case{100, true}, Case{-100, true}, Case{101, false}, Case{-101, false}}) {
        // A new scene for each case, so that a popup opened by the previous one cannot be mistaken
        // for this one's.
        showStage();
        pressAndDrag(*list().titleSprites[1], c.dy);
        auto shown = popup();
        EXPECT_EQ(bool(shown), c.opens) << "moved " << c.dy;
        if (shown) {
            const auto members = stages().getStageDataByGroup(1);
            ASSERT_EQ(shown->getCards().size(), members.size());
            EXPECT_EQ(shown->getCards()[0]->getTag(), members.front().stageId);
        }
    }
}

TEST_F(StageLists, TheOpenButtonShowsTheSameStagesAsThePreviewAndCloses) {
    showStage();
    tapNode(*list().openButtons[0]);
    auto shown = popup();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->getCards().size(), stages().getStageDataByGroup(0).size());
    // Compares position by position, so the popup must list the stages in the same order as the
    // preview and decorate them alike. It relies on the sample's first group having at least three
    // stages.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown->getCards()[i]->getTag(), list().previewCards[i]->getTag());
        EXPECT_EQ(cardImages(*shown->getCards()[i]), cardImages(*list().previewCards[i]));
    }
    EXPECT_EQ(effectCount("tap.mp3"), 0) << "neither the open button nor the popup plays a sound";
    // Modal: the group title under the dimmed margin cannot open a second popup.
    tapNode(*list().titleSprites[0]);
    const auto& children = list().getChildren();
    // Counted by hand because popup() stops at the first match and would not notice a second popup
    // behind it.
    EXPECT_EQ(std::count_if(children.begin(), children.end(),
                            [](const auto& child) { return bool(std::dynamic_pointer_cast<GroupPopup>(child)); }),
              1);
    tapNode(*shown->getCloseButton());
    EXPECT_FALSE(popup());
}

TEST_F(StageLists, APopupCardChoosesItsStageAndGoes) {
    showStage();
    auto shown = list().openGroup(0);
    harness->stepFrames(1);
    tapNode(*shown->getCards()[0]);
    // The popup is gone right after the press, before the slide has run; the stage is checked once
    // the slide is over. The one sound comes from the card, as opening the group by a call plays
    // none.
    EXPECT_FALSE(popup());
    EXPECT_EQ(effectCount("tap.mp3"), 1);
    harness->step(0.6);
    EXPECT_EQ(stage->getSectionList()->stageId, 1);
}

TEST_F(StageLists, ALockedPopupCardGoesThroughOnlyOnThe40thLockedPressInARow) {
    showStage();
    auto shown = list().openGroup(0);
    harness->stepFrames(1);
    const auto& locked = *shown->getCards()[2];
    // These 20 presses show that the count restarts: if they were kept, the 39 that follow would
    // bring it to 59, the stage would be chosen at the 40th, and the popup would be gone too
    // early.
    for (int i = 0; i < 20; ++i) {
        tapNode(locked);
    }
    // A press begun on an open card starts the count over, even when a drag cancels it.
    pressAndDrag(*shown->getCards()[0], 150);
    ASSERT_TRUE(popup());
    EXPECT_EQ(shown->getPress().lockedPressCount(), 0);
    for (int i = 0; i < 39; ++i) {
        tapNode(locked);
    }
    ASSERT_TRUE(popup()) << "39 locked presses choose nothing";
    // A stage id of 0 means that no stage has been chosen yet.
    EXPECT_EQ(stage->getSectionList()->stageId, 0);
    tapNode(locked);
    EXPECT_FALSE(popup());
    harness->step(0.6);
    EXPECT_EQ(stage->getSectionList()->stageId, stages().getStageDataByGroup(0)[2].stageId);
}

TEST_F(StageLists, APopupCardHiddenBelowThePanelIsNotPressable) {
    // SetUp has already loaded the sample, so it is cleared before the test's own document takes
    // its place. Eight stages in one group make the popup's cards run past its panel.
    stages().clearCatalogue();
    std::string doc = R"({"data":[)";
    for (int id = 1; id <= 8; ++id) {
        doc += (id > 1 ? "," : "") + std::string(R"({"stageId":)") + std::to_string(id) +
               R"(,"stageName":"s","group":1,"section":[{"sectionId":1,"answer":"a"}]})";
    }
    loadDocument(doc + "]}");
    for (int id = 1; id <= 8; ++id) {
        // All stages are opened so that a press that chooses nothing can only be due to the card
        // being hidden, not to the rule for locked cards.
        stages().setSectionStatus(id, 1, StageManager::Open);
    }
    showStage();
    std::vector<int> chosen;
    // Replaces the list's own reaction with a record, so a press is noted without sliding away. It
    // is set after showStage because that call makes the list.
    list().onStageSelected = [&](int stageId) { chosen.push_back(stageId); };
    auto shown = list().openGroup(0);
    harness->stepFrames(1);

    // A point inside the popup but below the panel's scroll area that a scrolled-out card covers.
    const engine::Rect popupRect = shown->getBoundingBox();
    // A bounding box is in the coordinates of the node's parent, so its origin is converted
    // through the parent. The scroll area's corner on the next line is local to the area and is
    // converted through the area itself.
    const float popupBottom = shown->getParent()->convertToWorldSpace(popupRect.origin).y;
    const float viewBottom = shown->getScrollArea()->convertToWorldSpace(engine::Vec2(0, 0)).y;
    std::shared_ptr<engine::Sprite> hidden;
    engine::Vec2 at;
    // Scans the strip between the popup's bottom and the scroll area's bottom in steps of 2,
    // staying 2 off both edges. The loop ends once a card covers the point, which leaves `at` on
    // the spot to press.
    for (float y = popupBottom + 2; y < viewBottom - 2 && !hidden; y += 2) {
        at = engine::Vec2(320, y);
        for (const auto& card : shown->getCards()) {
            if (StageCards::containsPress(*card, at)) {
                hidden = card;
            }
        }
    }
    ASSERT_TRUE(hidden) << "the fixture must leave a card under the panel's bottom edge";
    harness->tap(at);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(popup());

    // The counter-check: a visible card does answer, so the empty result above was not caused by
    // the replaced callback. Exactly one entry also shows that the hidden press was not delivered
    // late.
    tapNode(*shown->getCards()[0]);
    EXPECT_EQ(chosen, (std::vector<int>{1}));
}

TEST_F(StageLists, PressesBegunDuringASlideChooseNothing) {
    showStage();
    auto shown = list().openGroup(0);
    stage->backView();  // a slide in place: the lists run their moves
    // One frame puts the press inside the slide. The popup staying open shows that the press was
    // dropped, and its close button works again once the slide is over.
    harness->stepFrames(1);
    tapNode(*shown->getCards()[0]);
    EXPECT_TRUE(popup());
    harness->step(0.6);
    tapNode(*shown->getCloseButton());

    stage->backView();
    harness->stepFrames(1);
    tapNode(*list().titleSprites[0]);
    tapNode(*list().openButtons[0]);
    tapNode(*list().previewCards[0]);
    EXPECT_FALSE(popup());
    harness->step(0.6);
    EXPECT_EQ(stage->getSectionList()->stageId, 0);
    // showStage clears the recorded calls, so the two names come from the two backView calls. A
    // press that had got through would have added another screen.
    EXPECT_EQ(screens(), (Names{"ステージ選択", "ステージ選択"}));
}

TEST_F(StageLists, AGroupOfFewerThanThreeStagesPreviewsOnlyItsOwn) {
    stages().clearCatalogue();
    loadDocument(R"({"data":[
        {"stageId":1,"stageName":"a","group":1,"section":[{"sectionId":1,"answer":"a"}]},
        {"stageId":2,"stageName":"b","group":2,"section":[{"sectionId":1,"answer":"a"}]},
        {"stageId":3,"stageName":"c","group":2,"section":[{"sectionId":1,"answer":"a"}]},
        {"stageId":4,"stageName":"d","group":2,"section":[{"sectionId":1,"answer":"a"}]}]})");
    showStage();
    std::vector<int> tags;
    for (const auto& card : list().previewCards) {
        tags.push_back(card->getTag());
    }
    // The first group gives one card and the second three. Filling the first block up from the
    // next group would repeat 2 and 3 here.
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(stages().getSectionStatus(2, 1), StageManager::Open);
    EXPECT_EQ(list().openButtons.size(), 2u);
}

TEST_F(StageLists, ALongListMakesItsBlocksAsTheyComeNearAndOpensEveryGroup) {
    // Each group has one stage whose id equals the group number, so the last group, at index 39,
    // holds stage 40 and looks for title_39.png.
    constexpr int kGroups = 40;
    std::string document = R"({"data":[)";
    for (int id = 1; id <= kGroups; ++id) {
        document += (id > 1 ? "," : "") + std::string(R"({"stageId":)") + std::to_string(id) +
                    R"(,"stageName":"s","group":)" + std::to_string(id) +
                    R"(,"section":[{"sectionId":1,"answer":"a"}]})";
    }
    stages().clearCatalogue();
    loadDocument(document + "]}");
    // Only the first groups have title pictures: a missing one is named in the log when its
    // block comes near, once however often the list is built, and not before.
    testing::internal::CaptureStderr();
    showStage();
    const std::string beforeScrolling = testing::internal::GetCapturedStderr();
    EXPECT_EQ(beforeScrolling.find("title_39.png"), std::string::npos) << beforeScrolling;
    const size_t madeAtFirst = list().titleSprites.size();
    EXPECT_GT(madeAtFirst, 0u);
    EXPECT_LT(madeAtFirst, size_t(kGroups));
    // Group 40 has no block yet at this point, so its stage was opened from the catalogue and not
    // by making its card.
    EXPECT_EQ(stages().getSectionStatus(kGroups, 1), StageManager::Open) << "every group can be started";

    // Drag the list up until the last stage's card shows, then choose it.
    const auto lastCardShows = [this] {
        const float y = centreOf(*list().previewCards.back()).y;
        // The last card made must be the last stage's, and its centre must be well inside the
        // view, so that the tap at the end lands on it.
        return list().previewCards.back()->getTag() == kGroups && y > 300 && y < 800;
    };
    const auto dragToTheEnd = [&] {
        // The limit of 200 drags ends the loop if the list stops moving; the assertion after the
        // second trip then reports it. Each drag goes from 300 up to 700, pulling later blocks
        // into view.
        for (int drag = 0; drag < 200 && !lastCardShows(); ++drag) {
            harness->drag(engine::Vec2(320, 300), engine::Vec2(320, 700), 0.4);
            harness->step(0.2);
        }
    };
    testing::internal::CaptureStderr();
    dragToTheEnd();
    // Rebuilds the list and scrolls through it again within the same capture. If the missing
    // picture were logged on each build, its name would turn up twice.
    list().resetScroll();
    dragToTheEnd();
    const std::string log = testing::internal::GetCapturedStderr();
    const auto named = [&log](const std::string& name) {
        size_t count = 0;
        for (size_t at = log.find(name); at != std::string::npos; at = log.find(name, at + 1)) ++count;
        return count;
    };
    EXPECT_LE(named("title_39.png"), 1u) << log;
    EXPECT_EQ(named("title_0.png"), 0u) << "a group with its picture logs nothing";
    ASSERT_TRUE(lastCardShows());
    for (size_t g = 0; g < list().titleSprites.size(); ++g) {
        // Titles made while scrolling must be appended in order: their tags rise by one from the
        // first, without gaps or repeats.
        EXPECT_EQ(list().titleSprites[g]->getTag(), list().titleSprites[0]->getTag() + int(g)) << "in group order";
    }
    tapNode(*list().previewCards.back());
    harness->step(0.6);
    EXPECT_EQ(stage->getSectionList()->stageId, kGroups);
}

TEST_F(StageLists, AnEmptyCatalogueBuildsAnEmptyList) {
    stages().clearCatalogue();
    showStage();
    EXPECT_TRUE(list().titleSprites.empty());
    EXPECT_EQ(stage->getCounterLabel()->getString(), "0/0");
    // There is no expectation after this: the press passes if handling it on a list without blocks
    // does not crash.
    harness->tap(engine::Vec2(320, 500));
}

TEST_F(StageLists, NumberFormatsAreFilledAsText) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // The number is put in as text, not through printf, so a translated format cannot make it read
    // arguments that do not exist: "%s %n %d" keeps its first two marks and gives "%s %n 7". Only
    // the first %d is filled, "%%" becomes "%", and a lone "%" stays.
    for (const Case c : {Case{"No.%d", "No.7"}, Case{"ステージ%d", "ステージ7"}, Case{"%d%%", "7%"},
                         Case{"%s %n %d", "%s %n 7"}, Case{"%d/%d", "7/%d"}, Case{"no number", "no number"},
                         Case{"%", "%"}, Case{"", ""}}) {
        EXPECT_EQ(StageCards::fillNumber(c.format, 7), c.expected) << c.format;
    }
}

TEST_F(StageLists, GroupPopupScreenshot) {
    stages().setSectionStatus(5, 1, StageManager::Cleared);
    showStage();
    tapNode(*list().openButtons[0]);
    // Saves the picture for a person to look at. The test compares nothing, and the cleared
    // section set above adds some progress to the scene.
    screenshot("group_popup.png");
}

}  // namespace

namespace {

// A title scrolled up past the list's top edge, where the stage scene's header shows instead,
// is not pressable there.
TEST_F(StageLists, ATitleScrolledOutOfTheListIsNotPressable) {
    showStage();
    const auto& title = *list().titleSprites[1];
    const float listTop = list().convertToWorldSpace(engine::Vec2(0, list().getContentSize().height)).y;
    const float target = listTop + 40;
    const float from = centreOf(title).y;
    // Dragged, then held still before letting go, so the list does not glide on.
    const engine::Vec2 start(320, 400), end(320, 400 + target - from);
    harness->touchDown(0, start);
    for (int i = 1; i <= 20; ++i) {
        harness->touchMove(0, start + (end - start) * (float(i) / 20));
        harness->stepFrames(1);
    }
    harness->step(0.5);
    harness->touchUp(0, end);
    harness->step(0.5);
    const engine::Vec2 at = centreOf(title);
    // Without this check the test could pass for the wrong reason, with the title still inside the
    // list or the tap landing elsewhere.
    ASSERT_GT(at.y, listTop + 10) << "the drag must leave the title above the list";
    ASSERT_LT(at.y, 1136 - 10);
    harness->tap(at);
    EXPECT_FALSE(popup());
}

}  // namespace

namespace {

// On every kind of card the "No.n" line and the name below it start at the same left edge.
TEST_F(StageLists, CardNumbersAndNamesShareTheirLeftEdge) {
    showStage();
    auto shownPopup = list().openGroup(0);
    // Brings in the section list, so that its cards exist beside the preview and the popup.
    // `shownPopup` keeps the popup alive, which the raw card pointers below depend on.
    stage->moveView(1);
    harness->step(0.6);
    const struct {
        const char* kind;
        const engine::Node* card;
    } cases[] = {
        {"preview card", list().previewCards.at(0).get()},
        {"popup card", shownPopup->getCards().at(0).get()},
        {"section card", stage->getSectionList()->cards.at(0).get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<float> lefts;
        for (const auto& child : c.card->getChildren()) {
            if (std::dynamic_pointer_cast<engine::Label>(child)) lefts.push_back(child->getBoundingBox().getMinX());
        }
        // A card must have exactly two labels, its number and its name. The check also guards the
        // two reads below.
        ASSERT_EQ(lefts.size(), 2u);
        EXPECT_NEAR(lefts[0], lefts[1], 0.5f);
    }
}

}  // namespace

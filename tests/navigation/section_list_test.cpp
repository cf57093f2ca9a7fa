// The section list: cards by status, the layout of a one-section stage, choosing an open or a
// cleared section, the locked-press rule counted across fills, holes in the numbering, and
// presses during a slide.
#include "tests/navigation/nav_fixture.h"

#include "engine/core/action.h"
#include "engine/widgets/scroll_view.h"
#include "navigation/stage_cards.h"

namespace {

// Shows the list alone in a scene of its own, without the stage scene around it, and notes each
// choice it reports as a pair of stage id and section id.
class SectionList : public NavFixture {
protected:
    void SetUp() override {
        // Must come first: it creates the harness, whose writable directory loadSample() copies
        // the catalogue into.
        NavFixture::SetUp();
        loadSample();
        list = SectionListLayer::create();
        list->setPosition(320, 535);
        list->onSectionSelected = [this](int stageId, int sectionId) {
            chosen.push_back({stageId, sectionId});
        };
        scene = engine::Scene::create();
        scene->addChild(list);
        engine::Director::getInstance().runWithScene(scene);
    }
    void TearDown() override {
        // The list and scene are let go while the harness still exists, because the base TearDown
        // destroys it.
        list.reset();
        scene.reset();
        NavFixture::TearDown();
    }
    // The index counts from 0 while section ids count from 1, so tapCard(0) presses section 1. A
    // wrong index throws instead of reading past the end.
    void tapCard(size_t i) { tapNode(*list->cards.at(i)); }

    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<SectionListLayer> list;
    std::vector<std::pair<int, int>> chosen;
};

using Choices = std::vector<std::pair<int, int>>;

TEST_F(SectionList, CardsShowEachSectionsStatusInIdOrder) {
    stages().setSectionStatus(1, 1, StageManager::Cleared);
    stages().setSectionStatus(1, 2, StageManager::Open);
    // The statuses are set before the fill, so the frames and icons built here already reflect
    // them.
    list->resetScroll(1);
    ASSERT_EQ(list->cards.size(), 5u);
    const std::vector<Names> expected{{"frame_open.png", "icon_clear.png"},
                                      {"frame_open.png", "new_icon.png", "lock_open.png"},
                                      {"frame_lock.png"},
                                      {"frame_lock.png"},
                                      {"frame_lock.png"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        // Each card carries its section id as its tag.
        EXPECT_EQ(list->cards[i]->getTag(), int(i) + 1);
        EXPECT_EQ(cardImages(*list->cards[i]), expected[i]) << "section " << i + 1;
        if (i > 0) {
            // y grows upwards, so a later card further down has the smaller y.
            EXPECT_LT(list->cards[i]->getPositionY(), list->cards[i - 1]->getPositionY());
        }
    }
}

TEST_F(SectionList, OpenAndClearedSectionsAreChosenAndADragCancels) {
    stages().setSectionStatus(1, 1, StageManager::Cleared);
    stages().setSectionStatus(1, 2, StageManager::Open);
    list->resetScroll(1);
    tapCard(0);
    tapCard(1);
    EXPECT_EQ(chosen, (Choices{{1, 1}, {1, 2}}));

    const engine::Vec2 from = centreOf(*list->cards[1]);
    harness->touchDown(0, from);
    // The finger goes down and comes up on a path that began on an open card. The count staying at
    // 2 shows that the movement, not the card's status, prevented the choice.
    harness->touchMove(0, from + engine::Vec2(0, 101));
    harness->touchUp(0, from + engine::Vec2(0, 101));
    harness->stepFrames(1);
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(SectionList, LockedPressesCountAcrossStagesUntilThe40thGoesThrough) {
    list->resetScroll(2);  // every section of stage 2 is locked
    // 30 presses here and 9 in stage 3 make 39, which choose nothing; the next one is the 40th and
    // is let through as section 3 of stage 3. Neither filling the list again nor pressing another
    // card resets the count, but the press that goes through sets it back to 0.
    for (int i = 0; i < 30; ++i) {
        tapCard(0);
    }
    list->resetScroll(3);
    for (int i = 0; i < 9; ++i) {
        tapCard(1);
    }
    EXPECT_TRUE(chosen.empty());
    tapCard(2);
    EXPECT_EQ(chosen, (Choices{{3, 3}}));
    EXPECT_EQ(list->press.lockedPressCount(), 0);

    // An open card in between starts the count over.
    stages().setSectionStatus(3, 4, StageManager::Open);
    // Again 39 locked presses. The open card is then chosen and clears the count, so the locked
    // press after it is the first and not the 40th. Section 4 was opened after the fill, so a
    // press goes by the status at that moment and not by the one the card was drawn with.
    for (int i = 0; i < 39; ++i) {
        tapCard(0);
    }
    tapCard(3);
    tapCard(0);
    EXPECT_EQ(chosen, (Choices{{3, 3}, {3, 4}}));
}

TEST_F(SectionList, AOneSectionStageGetsOneCard30BelowTheTop) {
    // SetUp has already loaded the sample catalogue, so it is cleared before the test's own
    // document is read.
    stages().clearCatalogue();
    loadDocument(R"({"data":[{"stageId":1,"stageName":"solo","group":1,
        "section":[{"sectionId":1,"sectionName":"only","answer":"a"}]}]})");
    list->resetScroll(1);
    const float frame = StageCards::imageHeight("stage/frame_open.png");
    ASSERT_EQ(list->cards.size(), 1u);
    const auto content = list->cards[0]->getParent();
    // The content is 60 higher than the frame picture. With the card's top 30 below the upper
    // edge, a card as high as the frame has 30 left beneath it.
    EXPECT_FLOAT_EQ(content->getContentSize().height, frame + 60);
    EXPECT_FLOAT_EQ(list->cards[0]->getBoundingBox().getMaxY(), content->getContentSize().height - 30);
}

TEST_F(SectionList, AHoleInTheNumberingShowsALockedCardThatNothingChooses) {
    stages().clearCatalogue();
    loadDocument(R"({"data":[{"stageId":1,"stageName":"gap","group":1,
        "section":[{"sectionId":1,"sectionName":"one","answer":"a"},
                   {"sectionId":3,"sectionName":"three","answer":"a"}]}]})");
    // Even a stored status of Open does not help, because the document has no section 2 to go with
    // it.
    stages().setSectionStatus(1, 2, StageManager::Open);
    list->resetScroll(1);
    // Two sections give two cards, and the second card stands for id 2, which is the hole, not for
    // section 3.
    ASSERT_EQ(list->cards.size(), 2u);
    EXPECT_EQ(cardImages(*list->cards[1]), (Names{"frame_lock.png"}));
    // 45 presses are more than the 40 that would let a locked section through, so the hole is
    // shown to be exempt from that rule.
    for (int i = 0; i < 45; ++i) {
        tapCard(1);
    }
    EXPECT_TRUE(chosen.empty());
}

TEST_F(SectionList, EveryFillStartsAtTheTopOfTheList) {
    stages().clearCatalogue();
    std::string doc = R"({"data":[)";
    for (int stageId = 1; stageId <= 2; ++stageId) {
        doc += std::string(stageId > 1 ? "," : "") + R"({"stageId":)" + std::to_string(stageId) +
               R"(,"stageName":"long","group":1,"section":[)";
        // Ten sections make each list long enough to scroll.
        for (int id = 1; id <= 10; ++id) {
            doc += std::string(id > 1 ? "," : "") + R"({"sectionId":)" + std::to_string(id) + R"(,"answer":"a"})";
        }
        doc += "]}";
    }
    loadDocument(doc + "]}");
    list->resetScroll(1);
    list->scrollArea->jumpToBottom();
    // If the list could not scroll, the final check for 0 would pass without proving anything, so
    // the test stops here in that case.
    ASSERT_GT(list->scrollArea->getScrolledPercentVertical(), 0.99f);
    list->resetScroll(2);
    EXPECT_FLOAT_EQ(list->scrollArea->getScrolledPercentVertical(), 0);
}

TEST_F(SectionList, AnUnknownStageListsNothing) {
    list->resetScroll(999);
    EXPECT_TRUE(list->cards.empty());
    // Presses at the list's own position, to show that an empty list copes with a touch.
    harness->tap(engine::Vec2(320, 535));
    EXPECT_TRUE(chosen.empty());
}

TEST_F(SectionList, PressesBegunDuringASlideChooseNothing) {
    stages().setSectionStatus(1, 1, StageManager::Open);
    list->resetScroll(1);
    // The move ends where it starts, so the card stays under the finger and only the running
    // action can be what blocks the press. It lasts 0.5 seconds, and the step of 0.6 below sees it
    // finished.
    list->runAction(engine::moveTo(0.5, list->getPosition()));
    harness->stepFrames(1);
    tapCard(0);
    EXPECT_TRUE(chosen.empty());
    harness->step(0.6);
    tapCard(0);
    EXPECT_EQ(chosen, (Choices{{1, 1}}));
}

// Starts without a catalogue or a list of its own, because the screenshot needs the complete stage
// scene.
class SectionListScreen : public NavFixture {};

TEST_F(SectionListScreen, Screenshot) {
    loadSample();
    stages().setSectionStatus(1, 1, StageManager::Cleared);
    stages().setSectionStatus(1, 2, StageManager::Cleared);
    showStage();
    stage->moveView(1);
    // Waits for the slide to the section list to end, so the picture does not show it halfway. The
    // test only writes the image and compares nothing.
    harness->step(0.6);
    screenshot("section_list.png");
}

}  // namespace

namespace {

// A card scrolled below the list's bottom edge is not pressable where it lies hidden.
TEST_F(SectionList, ACardBelowTheListIsNotPressable) {
    std::string doc = R"({"data":[{"stageId":1,"stageName":"s","group":1,"section":[)";
    for (int id = 1; id <= 8; ++id) {
        doc += (id > 1 ? "," : "") + std::string(R"({"sectionId":)") + std::to_string(id) + R"(,"answer":"a"})";
    }
    loadDocument(doc + "]}]}");
    // Every section is open, so a press on any card would be reported at once, and silence cannot
    // come from a locked card.
    for (int id = 1; id <= 8; ++id) {
        stages().setSectionStatus(1, id, StageManager::Open);
    }
    list->resetScroll(1);
    harness->stepFrames(1);
    const float listBottom = list->convertToWorldSpace(engine::Vec2(0, 0)).y;
    // The point lies 20 units under the list's lower edge, in the column of the list's position.
    const engine::Vec2 at(320, listBottom - 20);
    // Looks for a card whose own area covers the point even though the list does not show it
    // there. Without such a card the tap would hit nothing and the test would prove nothing.
    const auto hidden = std::find_if(list->cards.begin(), list->cards.end(),
                                     [&](const auto& card) { return StageCards::containsPress(*card, at); });
    ASSERT_NE(hidden, list->cards.end()) << "the fixture must leave a card under the list's bottom edge";
    harness->tap(at);
    EXPECT_TRUE(chosen.empty());
    // A visible card still answers, so the silence above was not caused by a list that ignores all
    // presses.
    tapCard(0);
    EXPECT_EQ(chosen, (Choices{{1, 1}}));
}

}  // namespace

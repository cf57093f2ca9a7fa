#!/usr/bin/python3
"""A mutation pass over the play, retry, list and consent code: each entry changes one line on
purpose, rebuilds the test program that should notice, runs it, and puts the line back. A
mutation the program survives is a gap in the tests. Not part of `make test` (it rebuilds once
per mutation, a few minutes in all); run it from the top of a configured tree:

    /usr/bin/python3 tools/mutation/mutation_pass.py [--build build] [NAME ...]

Prints one line per mutation (killed, SURVIVED, NO BUILD or STALE) and exits 1 unless all
were killed."""
import argparse
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# name, file, text as it is, text as mutated, test program that should notice
MUTATIONS = [
    ("header live during the flash", "play/play_scene.cpp",
     "if (!self || self->isJudgingTap()) return;", "if (!self) return;", "play_scene_tests"),
    ("review overlay lets touches through", "play/play_scene.cpp",
     "    swallow->setSwallowTouches(true);\n    swallow->onTouchBegan = [](const engine::Touch&) { return true; };\n    overlay->",
     "    swallow->setSwallowTouches(false);\n    swallow->onTouchBegan = [](const engine::Touch&) { return true; };\n    overlay->",
     "play_scene_tests"),
    ("review counter asked first", "play/play_scene.cpp",
     "    if (game.isReviewUnwritten() && game.reachedReviewThreshold(Singleton<RemoteSettings>::getInstance().review_count)) {",
     "    const bool reached = game.reachedReviewThreshold(Singleton<RemoteSettings>::getInstance().review_count);\n"
     "    if (game.isReviewUnwritten() && reached) {", "play_scene_tests"),
    ("trap popup asks for no ad slot", "play/trap_popup.cpp",
     "    NativeManager::showRectangle(NativeManager::TrapRectangle, 0);\n", "", "play_scene_tests"),
    ("closed keyword dialog keeps the ad slot", "play/retry_popup.cpp",
     "    overlay->removeFromParent();\n    NativeManager::showRectangle(NativeManager::RetryRectangle, kRectangleOffset);",
     "    overlay->removeFromParent();", "play_unlock_tests"),
    ("reveal keeps the ad slot", "play/play_retry.cpp",
     "        NativeManager::hideRectangle(NativeManager::RetryRectangle);\n        engine::Director::getInstance().runOnEngineThread([self] {",
     "        engine::Director::getInstance().runOnEngineThread([self] {", "play_unlock_tests"),
    ("clear screen in the reveal's own frame", "play/play_retry.cpp",
     "engine::Director::getInstance().runOnEngineThread([self] {\n            if (auto shown = self.lock()) {\n                shown->openClear();",
     "[](const auto& now) { now(); }([self] {\n            if (auto shown = self.lock()) {\n                shown->openClear();",
     "scenarios_tests"),
    ("section cards pressable outside the list", "navigation/stage_cards.cpp",
     "if (!containsPress(visibleArea, worldPoint)) {", "if (!containsPress(visibleArea, worldPoint) && false) {",
     "navigation_tests"),
    ("titles pressable outside the list", "navigation/group_list_layer.cpp",
     "self->isSliding() || !StageCards::containsPress(*self, at)",
     "self->isSliding() || (false && !StageCards::containsPress(*self, at))",
     "navigation_tests"),
    ("splash leaves inside the host's callback", "app/splash_scene.cpp",
     "engine::Director::getInstance().runOnEngineThread([weakSplash] {\n                  // Only while",
     "[](const auto& now) { now(); }([weakSplash] {\n                  // Only while", "app_tests"),
    ("image hint above the frame", "play/hint_popups.cpp",
     "IllustrationView::FRAME_BOTTOM + IllustrationView::FRAME_HEIGHT - shownHeight / 2",
     "IllustrationView::FRAME_BOTTOM + IllustrationView::FRAME_HEIGHT - shownHeight / 2 + 28", "play_unlock_tests"),
    ("off answer button drawn as on", "play/retry_popup.cpp",
     "        answerButton->setOpacity(kDisabledOpacity);\n", "", "play_unlock_tests"),
    ("keyword box raised off the frame", "play/retry_popup.cpp",
     "    keywordBox->setPosition(keywordFrame->getPosition());",
     "    keywordBox->setPosition(keywordFrame->getPositionX(), keywordFrame->getPositionY() + 20);",
     "play_unlock_tests"),
    ("card number centred apart from the name", "navigation/stage_cards.cpp",
     "numberLabel->setPosition(left + numberSize.width / 2,", "numberLabel->setPosition(size.width / 2,",
     "navigation_tests"),
    ("menu in a list presses on a drag", "engine/widgets/menu.cpp",
     "        if (!scrolled && item && menu->itemAt(touch.location) == item) item->activate();",
     "        if ((scrolled || !scrolled) && item && menu->itemAt(touch.location) == item) item->activate();",
     "widgets_tests"),
    ("partner list emptied by a new document", "remote/remote_settings.cpp",
     '    info.consentMessage = readText(doc, "m");\n',
     '    info.consentMessage = readText(doc, "m");\n    info.consentPartners.clear();\n', "remote_tests"),
]


def run(build, program):
    """"SURVIVED" when the program still passes, "killed" when it fails, "NO BUILD" when the
    mutated source does not compile (the entry needs mending)."""
    made = subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2), "--target", program],
                          cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if made.returncode != 0:
        return "NO BUILD"
    tested = subprocess.run([os.path.join(build, "tests", program)], cwd=build,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    return "SURVIVED" if tested.returncode == 0 else "killed"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("names", nargs="*", help="run only mutations whose name contains one of these")
    args = parser.parse_args()
    build = os.path.join(ROOT, args.build)
    survived = 0
    for name, path, original, mutated, program in MUTATIONS:
        if args.names and not any(n in name for n in args.names):
            continue
        full = os.path.join(ROOT, path)
        with open(full, encoding="utf-8") as f:
            source = f.read()
        if source.count(original) != 1:
            print(f"STALE     {name}: the line is not in {path} exactly once")
            survived += 1
            continue
        try:
            with open(full, "w", encoding="utf-8") as f:
                f.write(source.replace(original, mutated))
            verdict = run(build, program)
        finally:
            with open(full, "w", encoding="utf-8") as f:
                f.write(source)
        survived += verdict != "killed"
        print(f"{verdict:9} {name} ({program})", flush=True)
    # Back to a build of the sources as they are.
    subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 2)], cwd=ROOT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return 1 if survived else 0


if __name__ == "__main__":
    sys.exit(main())

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ThreadLocalRandom;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicLongArray;
import java.util.concurrent.locks.LockSupport;
import jp.quorvane.enazo.AppActivity;
import jp.quorvane.enazo.HeadlessGame;
import jp.quorvane.enazo.HostLog;
import jp.quorvane.enazo.HostLog.Call;

/**
 * Sessions shaped the way a phone runs the library: the game on a thread of its own (the
 * phone's game thread, here "game"), nothing hooked onto it, and every native callback made
 * from other threads: a "UI" thread that answers the host calls, and in the stress session
 * several threads hammering every callback all the while. Every callback made is counted and
 * printed at the end ("made NAME COUNT"), for SessionRunner to hold against what the library's
 * log says it ran and dropped.
 */
final class PhoneSessions {
    /** Every native callback that posts an event. */
    enum Callback {
        adstirSuccess(AppActivity::adstirSuccess),
        adstirFailed(AppActivity::adstirFailed),
        confirmPositive(AppActivity::confirmPositive),
        confirmNegative(AppActivity::confirmNegative),
        adDidCompletePlaying(AppActivity::adDidCompletePlaying),
        didCloseInterstitial(AppActivity::didCloseInterstitial),
        isLocationInEEA(AppActivity::isLocationInEEA),
        statusNone(AppActivity::statusNone);

        final Runnable call;

        Callback(Runnable call) {
            this.call = call;
        }
    }

    static final String GAME_THREAD = "game";
    static final int HAMMER_THREADS = 4;

    private static final AtomicLongArray made = new AtomicLongArray(Callback.values().length);
    private static final AtomicLong queries = new AtomicLong();

    /** A phone's UI thread: one thread, named "UI", running what is posted to it in order. */
    static final class UiThread {
        private final ExecutorService executor = Executors.newSingleThreadExecutor(r -> new Thread(r, "UI"));

        /** Runs task there and waits for it: the caller (the game's thread) waits in a host call. */
        void answer(Runnable task) {
            try {
                executor.submit(task).get(30, TimeUnit.SECONDS);
            } catch (Exception e) {
                throw new IllegalStateException("the UI thread did not answer", e);
            }
        }

        /** Runs task there later, without waiting. */
        void post(Runnable task) {
            executor.execute(task);
        }

        void stop() throws InterruptedException {
            executor.shutdown();
            executor.awaitTermination(30, TimeUnit.SECONDS);
        }
    }

    private final JniHostTest test;
    private final UiThread ui = new UiThread();
    /** What run() answered when asked again while a game ran, and how long it took (ms). */
    private final List<Integer> secondRuns = Collections.synchronizedList(new ArrayList<>());
    private final List<Double> secondRunMillis = Collections.synchronizedList(new ArrayList<>());

    PhoneSessions(JniHostTest test) {
        this.test = test;
    }

    static void make(Callback callback) {
        made.incrementAndGet(callback.ordinal());
        callback.call.run();
    }

    // --- sessions -------------------------------------------------------------------------

    /**
     * Two launches answered from the UI thread, with relative folders: outside the consent
     * region with a video declined, failed and watched (and a host language of 1 MiB); then in
     * the consent region. Callbacks before, between and after the runs are dropped.
     */
    void phone() throws Exception {
        ui.answer(() -> make(Callback.statusNone));  // no game yet
        test.document = JniHostTest.replace(test.fixture("riddles.json"), "\"use_line_at\": 1", "\"use_line_at\": 0");
        List<Boolean> otherRectangle = Collections.synchronizedList(new ArrayList<>());
        HostLog.react("checkGDPR", c -> answer(Callback.statusNone));
        HostLog.react("setupRectangle", c -> {
            ui.answer(() -> otherRectangle.add(asked()));
            return null;
        });
        // Not among the game's languages: it plays the English edition, and the log cuts it.
        HostLog.react("getLanguageCode", c -> "x".repeat(1 << 20));
        int[] confirmations = {0};
        HostLog.react("confirmMessage", c -> answer(confirmations[0]++ == 0 ? Callback.confirmNegative : Callback.confirmPositive));
        int[] videos = {0};
        HostLog.react("showVideoReward", c -> {
            boolean watched = videos[0]++ > 0;
            ui.answer(() -> {
                make(Callback.adDidCompletePlaying);
                make(watched ? Callback.adstirSuccess : Callback.adstirFailed);
            });
            return null;
        });
        askAgainOnTopScreen();
        test.check(launch("phone.script") == 0, "phone.script: the run did not end with 0");
        checkOnGameThread("the first launch");
        Map<String, String> english = test.strings("Localizable_en.strings");
        test.expectArgs("confirmMessage", List.of(english.get("movie_answer"), english.get("yes"), english.get("no")));
        test.check(test.calls("confirmMessage").size() == 3, "confirmMessage not asked three times: " + test.calls("confirmMessage"));
        test.check(test.calls("showVideoReward").size() == 2, "showVideoReward not asked twice: " + test.calls("showVideoReward"));
        test.check(test.screen("答えを見る1_1") != null && test.screen("正解1_1") != null, "the watched video did not reveal the answer");
        test.check(otherRectangle.equals(List.of(true)), "useOtherRectangleId answered the UI thread " + otherRectangle);
        test.check(Files.exists(test.writable.resolve("data.json")), "no data.json in the relative writable folder");
        checkSecondRunRefused();

        HostLog.reset();
        ui.answer(() -> make(Callback.confirmPositive));  // between two games
        HostLog.react("checkGDPR", c -> answer(Callback.isLocationInEEA));
        HostLog.react("showAdSilicon", c -> {
            ui.post(() -> make(Callback.didCloseInterstitial));
            return null;
        });
        // The first launch's Start led this player into the tutorial: consenting leads to the
        // top screen.
        HostLog.react("sendScreen", c -> {
            // Once consent is stored a late isLocationInEEA changes nothing.
            if ("トップ".equals(c.args.get(0))) ui.post(() -> make(Callback.isLocationInEEA));
            return null;
        });
        test.check(launch("consent.script") == 0, "consent.script: the run did not end with 0");
        checkOnGameThread("the consent launch");
        List<Call> calls = HostLog.calls();
        Call top = test.screen("トップ");
        test.check(top != null, "consenting did not lead to the top screen");
        test.check(test.screen("ステージ0_1") == null, "consenting led into the tutorial a second time");
        test.check(top == null || calls.subList(calls.indexOf(top), calls.size()).stream()
                .noneMatch(c -> c.method.equals("hideFooterBanner")), "isLocationInEEA after consent hid the banner again");
        test.check(Files.exists(test.work.resolve("consent_popup.png")), "no screenshot of the consent popup");
        ui.answer(() -> make(Callback.confirmPositive));  // after the last game
        ui.stop();
        printCounts();
    }

    /**
     * A calm launch that gives consent, then one played while HAMMER_THREADS threads make every
     * callback (and the query) as fast as they can: before it boots, through its boot, the
     * reward-video flow and its teardown, and after it has ended.
     */
    void stress() throws Exception {
        HostLog.react("checkGDPR", c -> answer(Callback.isLocationInEEA));
        test.check(launch("consent.script") == 0, "the calm launch did not end with 0");
        test.check(test.screen("ステージ0_1") != null, "the calm launch did not consent");

        HostLog.reset();
        test.document = JniHostTest.replace(test.fixture("riddles.json"), "\"use_line_at\": 1", "\"use_line_at\": 0");
        HostLog.react("confirmMessage", c -> {
            ui.post(() -> make(Callback.confirmPositive));
            return null;
        });
        HostLog.react("showVideoReward", c -> {
            ui.post(() -> make(Callback.adstirSuccess));
            return null;
        });
        askAgainOnTopScreen();
        List<Thread> hammers = new ArrayList<>();
        stopHammering = false;
        for (int i = 0; i < HAMMER_THREADS; ++i) {
            Thread hammer = new Thread(PhoneSessions::hammer, "hammer-" + i);
            hammer.start();
            hammers.add(hammer);
        }
        Thread.sleep(50);
        int code = launch("stress.script");
        Thread.sleep(50);
        stopHammering = true;
        for (Thread hammer : hammers) hammer.join();
        ui.stop();
        test.check(code == 0, "stress.script: the run ended with " + code);
        checkOnGameThread("the hammered launch");
        checkSecondRunRefused();
        test.check(test.calls("sendScreen").stream().filter(c -> c.args.get(0).toString().startsWith("答えを見る")).count() <= 1,
                "the answer was revealed more than once");
        test.check(test.calls("showVideoReward").size() <= test.calls("confirmMessage").size(),
                "more videos than confirmations: " + test.calls("showVideoReward").size() + " > "
                        + test.calls("confirmMessage").size());
        test.check(!test.calls("confirmMessage").isEmpty(), "the hammered launch never reached the video's confirmation");
        System.out.println("flow: " + test.calls("confirmMessage").size() + " confirmations, "
                + test.calls("showVideoReward").size() + " videos, "
                + test.calls("sendScreen").stream().filter(c -> c.args.get(0).toString().startsWith("答えを見る")).count()
                + " answers revealed");
        printCounts();
    }

    // --- running ----------------------------------------------------------------------------

    private static volatile boolean stopHammering;

    /** One hammering thread: a random callback (or the query), again and again, until stopped. */
    static void hammer() {
        Callback[] all = Callback.values();
        ThreadLocalRandom random = ThreadLocalRandom.current();
        while (!stopHammering) {
            int pick = random.nextInt(all.length + 1);
            if (pick == all.length) {
                asked();
            } else {
                make(all[pick]);
            }
            LockSupport.parkNanos(20_000);
        }
    }

    static boolean asked() {
        queries.incrementAndGet();
        return AppActivity.useOtherRectangleId();
    }

    /** A host method's reaction: the UI thread makes the callback while the game's thread waits. */
    Object answer(Callback callback) {
        ui.answer(() -> make(callback));
        return null;
    }

    /** When the top screen shows, the UI thread asks run() for a second game at once. */
    void askAgainOnTopScreen() {
        HostLog.react("sendScreen", c -> {
            if ("トップ".equals(c.args.get(0))) {
                ui.post(() -> {
                    long started = System.nanoTime();
                    secondRuns.add(HeadlessGame.run(arguments("phone.script").toArray(new String[0])));
                    secondRunMillis.add((System.nanoTime() - started) / 1e6);
                });
            }
            return null;
        });
    }

    /** Plays the script on a thread of its own, named "game", and returns run()'s code. */
    int launch(String script) throws IOException, InterruptedException {
        List<String> args = arguments(script);
        int[] code = {-1};
        Thread game = new Thread(() -> code[0] = HeadlessGame.run(args.toArray(new String[0])), GAME_THREAD);
        game.start();
        game.join();
        return code[0];
    }

    /** The flags of a run, with the folders relative to the current directory (the work folder). */
    List<String> arguments(String script) {
        Path here = Paths.get("").toAbsolutePath();
        test.check(here.equals(test.work.toAbsolutePath()), "the session runs in " + here + ", not in " + test.work);
        Path played;
        try {
            played = test.playable(script);
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
        return new ArrayList<>(List.of(
                "--writable", here.relativize(test.writable.toAbsolutePath()).toString(),
                "--resources", here.relativize(test.resources.toAbsolutePath()).toString(),
                "--config-host", test.host(), "--consent-host", test.host(), "--script", played.toString()));
    }

    // --- checks ------------------------------------------------------------------------------

    void checkOnGameThread(String launch) {
        for (Call call : HostLog.calls()) {
            test.check(call.thread.equals(GAME_THREAD), launch + ": " + call + " came on another thread than the game's");
        }
    }

    void checkSecondRunRefused() {
        test.check(!secondRuns.isEmpty() && secondRuns.stream().allMatch(c -> c == 3),
                "run() while a game ran answered " + secondRuns + ", not 3");
        test.check(secondRunMillis.stream().allMatch(ms -> ms < 2000), "a refused run() took " + secondRunMillis + " ms");
        System.out.println("second run() refused in " + secondRunMillis + " ms");
        secondRuns.clear();
        secondRunMillis.clear();
    }

    static void printCounts() {
        for (Callback callback : Callback.values()) {
            System.out.println("made " + callback.name() + " " + made.get(callback.ordinal()));
        }
        System.out.println("asked useOtherRectangleId " + queries.get());
    }
}

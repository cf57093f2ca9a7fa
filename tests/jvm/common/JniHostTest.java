import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.io.OutputStream;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.stream.Collectors;
import jp.quorvane.enazo.AppActivity;
import jp.quorvane.enazo.HeadlessGame;
import jp.quorvane.enazo.HostLog;
import jp.quorvane.enazo.HostLog.Call;

/**
 * Plays one scripted session of the game library against the test host classes on the class
 * path, then checks what the host saw. Usage: JniHostTest SESSION SOURCE_DIR WORK_DIR.
 * Exits non-zero with one line per failed check.
 *
 * Sessions: tour (every host method, two launches), consent (the consent region), declined
 * (the negative answers), sparse (an older host lacking methods and the reachability class),
 * throwing (host methods throw); phone and stress (PhoneSessions: the game on a thread of its
 * own, the callbacks from others; run by SessionRunner, which reads their log).
 */
public final class JniHostTest {
    /** The frame the host answers the consent check at; the boot is paced to ask before it. */
    static final int CONSENT_FRAME = 300;

    private final Path source;
    final Path work;
    final Path writable;
    final Path resources;
    private final List<String> failures = new ArrayList<>();
    private final HttpServer server;
    volatile byte[] document;
    /** The calls the checks look at: this launch's, unless a check looks back at another. */
    private List<Call> seen = HostLog.calls();

    JniHostTest(Path source, Path work) throws IOException {
        this.source = source;
        this.work = work;
        // Paths with Japanese and characters outside the BMP cross into the game and come back.
        writable = work.resolve("セーブ🎮");
        resources = work.resolve("リソース🐙");
        Files.createDirectories(work);
        deleteTree(writable);  // every session starts as a fresh install
        Files.deleteIfExists(resources);
        Files.createSymbolicLink(resources, source.resolve("resources"));
        document = fixture("riddles.json");
        server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
        server.createContext("/", exchange -> {
            byte[] body = exchange.getRequestURI().getPath().equals("/txt/gdpr_v1")
                    ? Files.readAllBytes(source.resolve("content/txt/gdpr_v1")) : document;
            exchange.sendResponseHeaders(200, body.length);
            try (OutputStream out = exchange.getResponseBody()) {
                out.write(body);
            }
        });
        server.start();
    }

    public static void main(String[] argv) throws Exception {
        if (argv.length != 3) {
            System.err.println("usage: JniHostTest SESSION SOURCE_DIR WORK_DIR");
            System.exit(2);
        }
        System.loadLibrary("enazo");
        JniHostTest test = new JniHostTest(Paths.get(argv[1]), Paths.get(argv[2]));
        try {
            switch (argv[0]) {
                case "tour": test.tour(); break;
                case "consent": test.consent(); break;
                case "declined": test.declined(); break;
                case "sparse": test.sparse(); break;
                case "throwing": test.throwing(); break;
                case "phone": new PhoneSessions(test).phone(); break;
                case "stress": new PhoneSessions(test).stress(); break;
                default: test.fail("no session " + argv[0]);
            }
        } finally {
            test.server.stop(0);
        }
        for (Call call : HostLog.calls()) System.out.println(call);
        test.failures.forEach(f -> System.err.println("FAILED: " + f));
        System.exit(test.failures.isEmpty() ? 0 : 1);
    }

    // --- sessions -------------------------------------------------------------------------

    /** Two launches that together call every host method of the activity and reachability. */
    void tour() throws IOException {
        // Bad arguments end the run before anything boots.
        for (String[] bad : List.of(new String[] {"--bogus"}, new String[] {"--writable"}, new String[] {"--frames", "x"})) {
            check(HeadlessGame.run(bad) == 2, "run" + Arrays.toString(bad) + " did not refuse its arguments");
        }
        check(HostLog.calls().isEmpty(), "a refused run called the host");
        List<Boolean> otherRectangle = new ArrayList<>();
        HostLog.react("setupRectangle", c -> { otherRectangle.add(AppActivity.useOtherRectangleId()); return null; });
        // An English phone: the game reads its texts from the English table from then on.
        HostLog.react("getLanguageCode", c -> "en");
        answerConsentCheck(AppActivity::statusNone);
        launch("first_launch.script", 0);
        check(otherRectangle.equals(List.of(true)), "useOtherRectangleId answered " + otherRectangle + ", not [true]");
        check(calls("showAdSilicon").isEmpty(), "showAdSilicon on the first launch");
        List<Call> first = new ArrayList<>(HostLog.calls());

        // The second launch: no LINE account, a video ready; the host answers the confirmation
        // and plays the video a little later, as a phone would.
        HostLog.reset();
        document = replace(fixture("riddles.json"), "\"use_line_at\": 1", "\"use_line_at\": 0",
                "\"use_other_rectangle_id\": 1", "\"use_other_rectangle_id\": 0");
        HostLog.react("setupRectangle", c -> { otherRectangle.add(AppActivity.useOtherRectangleId()); return null; });
        HostLog.react("getLanguageCode", c -> "en");
        HostLog.react("showAdSilicon", c -> { HostLog.later(5, AppActivity::didCloseInterstitial); return null; });
        int[] confirmedAt = {-1};
        int[] watchedAt = {-1};
        HostLog.react("confirmMessage", c -> {
            HostLog.later(10, () -> {
                confirmedAt[0] = HostLog.currentFrame();
                AppActivity.confirmPositive();
                AppActivity.confirmNegative();  // a second answer of the same dialog: nobody waits
            });
            return null;
        });
        HostLog.react("showVideoReward", c -> {
            HostLog.later(30, () -> {
                watchedAt[0] = HostLog.currentFrame();
                AppActivity.adDidCompletePlaying();
                AppActivity.adstirSuccess();
            });
            return null;
        });
        answerConsentCheck(AppActivity::statusNone);
        launch("video_answer.script", 0);
        check(otherRectangle.equals(List.of(true, false)), "useOtherRectangleId answered " + otherRectangle);
        check(calls("showAdSilicon").size() == 1, "showAdSilicon not called once on the second launch");
        Map<String, String> english = strings("Localizable_en.strings");
        expectArgs("confirmMessage",
                List.of(english.get("movie_answer"), english.get("yes"), english.get("no")));
        // A callback takes effect at the start of the frame after it was made: the video is
        // asked for at once then, and the answer, handed on by the video's listener, one later.
        Call video = only("showVideoReward");
        check(video != null && video.frame == confirmedAt[0] + 1,
                "showVideoReward came at " + (video == null ? "no frame" : "frame " + video.frame)
                        + ", not on the frame after confirmPositive (" + confirmedAt[0] + ")");
        Call reveal = screen("答えを見る1_1");
        check(reveal != null && reveal.frame == watchedAt[0] + 2,
                "the answer was revealed at " + (reveal == null ? "no frame" : "frame " + reveal.frame)
                        + ", not two frames after adstirSuccess (" + watchedAt[0] + ")");
        check(screen("正解1_1") != null, "the clear popup did not follow the video");

        List<Call> all = new ArrayList<>(first);
        all.addAll(HostLog.calls());
        checkEveryMethodReached(all);
        checkTourArguments(first);
    }

    /** The consent region: isLocationInEEA hides the banner and shows the consent popup. */
    void consent() throws IOException {
        int[] answeredAt = {-1};
        answerConsentCheck(() -> {
            answeredAt[0] = HostLog.currentFrame();
            AppActivity.isLocationInEEA();
        });
        HostLog.react("sendScreen", c -> {
            // Once consent is stored a late isLocationInEEA changes nothing.
            if ("ステージ0_1".equals(c.args.get(0))) HostLog.later(5, AppActivity::isLocationInEEA);
            return null;
        });
        launch("consent.script", 0);
        List<Call> hides = calls("hideFooterBanner");
        check(hides.stream().anyMatch(c -> c.frame == answeredAt[0] + 1),
                "isLocationInEEA at frame " + answeredAt[0] + " did not hide the footer banner on the next frame");
        check(screen("ステージ0_1") != null, "consenting did not open the tutorial");
        check(calls("showFooterBanner").size() >= 1, "the consent popup did not bring the banner back");
        Call tutorial = screen("ステージ0_1");
        check(tutorial == null || hides.stream().noneMatch(c -> c.frame > tutorial.frame),
                "isLocationInEEA after consent hid the banner again");
        check(Files.exists(work.resolve("consent_popup.png")), "no screenshot of the consent popup");
    }

    /**
     * The player declines the first video (confirmNegative), and the second one fails
     * (adstirFailed): no video, then no answer, and the retry screen still takes the next press.
     */
    void declined() throws IOException {
        document = replace(fixture("riddles.json"), "\"use_line_at\": 1", "\"use_line_at\": 0");
        answerConsentCheck(AppActivity::statusNone);
        int[] confirmations = {0};
        HostLog.react("confirmMessage", c -> {
            boolean first = confirmations[0]++ == 0;
            HostLog.later(5, first ? AppActivity::confirmNegative : AppActivity::confirmPositive);
            return null;
        });
        HostLog.react("showVideoReward", c -> {
            HostLog.later(5, AppActivity::adstirFailed);
            return null;
        });
        launch("answer_twice.script", 0);
        checkPlayedToRetry();
        check(calls("confirmMessage").size() == 2, "the retry screen did not ask twice: " + calls("confirmMessage"));
        check(calls("showVideoReward").size() == 1, "showVideoReward after a declined confirmation");
        check(screen("答えを見る1_1") == null && screen("正解1_1") == null, "a failed video revealed the answer");
    }

    /** An older host: methods missing, no reachability class; the game plays on. */
    void sparse() throws IOException {
        document = replace(fixture("riddles.json"), "\"use_line_at\": 1", "\"use_line_at\": 0");
        answerConsentCheck(AppActivity::statusNone);
        launch("to_retry.script", 0);
        checkPlayedToRetry();
        check(calls("confirmMessage").isEmpty(), "a host without isReadyVideo was asked to confirm a video");
        // hideRectangle is missing, but the banner comes back after each attempt.
        check(!calls("showFooterBanner").isEmpty(), "no showFooterBanner without hideRectangle");
    }

    /** Host methods throw after they have recorded the call (and answered, for checkGDPR). */
    void throwing() throws IOException {
        document = replace(fixture("riddles.json"), "\"use_line_at\": 1", "\"use_line_at\": 0");
        // getLanguageCode throws too: the game then plays in its base language.
        for (String method : hostMethodNames()) {
            HostLog.react(method, c -> {
                if (c.method.equals("checkGDPR")) HostLog.later(CONSENT_FRAME - c.frame, AppActivity::statusNone);
                throw new IllegalStateException(c.method + " failed on purpose");
            });
        }
        answerPacing();
        // Past the script's end: the frame count ends this run.
        launch("to_retry.script", 1300);
        check(HostLog.currentFrame() == 1300, "the run ended at frame " + HostLog.currentFrame() + ", not 1300");
        checkPlayedToRetry();
        check(calls("confirmMessage").isEmpty(), "a throwing isReadyVideo counted as a ready video");
    }

    // --- running ------------------------------------------------------------------------------

    /** Answers checkGDPR at CONSENT_FRAME with answer, and paces the boot to ask before it. */
    void answerConsentCheck(Runnable answer) {
        HostLog.react("checkGDPR", c -> {
            HostLog.later(CONSENT_FRAME - c.frame, answer);
            return null;
        });
        answerPacing();
    }

    /**
     * The scripts tap at fixed frames, but the configuration document arrives in wall time:
     * until the consent check is asked, each frame waits a little (longer as CONSENT_FRAME
     * nears: some 32 s in all), so a loaded machine still has the check asked before
     * CONSENT_FRAME and the screens after it come at fixed frames.
     */
    void answerPacing() {
        HostLog.onEveryFrame(frame -> {
            if (frame < CONSENT_FRAME && calls("checkGDPR").isEmpty()) {
                try {
                    Thread.sleep(frame < CONSENT_FRAME - 100 ? 10 : 300);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            }
        });
    }

    /** The script, with its screenshots sent to the work folder (the engine writes full paths only). */
    Path playable(String script) throws IOException {
        String text = new String(Files.readAllBytes(source.resolve("tests/jvm/scripts/" + script)),
                StandardCharsets.UTF_8).replaceAll("(?m)^screenshot ", "screenshot " + work + "/");
        return Files.write(work.resolve(script), text.getBytes(StandardCharsets.UTF_8));
    }

    void launch(String script, int frames) throws IOException {
        Path played = playable(script);
        List<String> args = new ArrayList<>(List.of(
                "--writable", writable.toString(), "--resources", resources.toString(),
                "--config-host", host(), "--consent-host", host(), "--script", played.toString()));
        if (frames > 0) args.addAll(List.of("--frames", Integer.toString(frames)));
        int code = HeadlessGame.run(args.toArray(new String[0]));
        check(code == 0, script + ": the run ended with " + code);
        Call asked = only("checkGDPR");
        check(asked != null && asked.frame < CONSENT_FRAME,
                script + ": the consent check was asked " + (asked == null ? "never" : "at frame " + asked.frame)
                        + ", not before frame " + CONSENT_FRAME);
        check(Files.exists(writable.resolve("data.json")), script + ": no data.json in " + writable);
    }

    String host() {
        return "http://127.0.0.1:" + server.getAddress().getPort();
    }

    // --- checks ------------------------------------------------------------------------------

    void checkPlayedToRetry() {
        for (String name : List.of("トップ", "ステージ1_1", "不正解1_1")) {
            check(screen(name) != null, "the game did not reach the screen " + name);
        }
    }

    /** Each host method was called, under the JNI signature of the Java method of that name. */
    void checkEveryMethodReached(List<Call> all) {
        Map<String, String> declared = new TreeMap<>();
        for (Class<?> host : hostClasses()) {
            for (Method m : host.getDeclaredMethods()) {
                if (isHostMethod(m)) declared.put(host.getName().replace('.', '/') + "." + m.getName(), descriptor(m));
            }
        }
        for (Map.Entry<String, String> method : declared.entrySet()) {
            List<Call> reached = all.stream().filter(c -> (c.className + "." + c.method).equals(method.getKey()))
                    .collect(Collectors.toList());
            check(!reached.isEmpty(), method.getKey() + " never reached");
            for (Call c : reached) {
                check(c.signature.equals(method.getValue()),
                        c + " recorded under another signature than " + method.getValue());
            }
        }
    }

    void checkTourArguments(List<Call> first) throws IOException {
        seen = first;
        Map<String, String> english = strings("Localizable_en.strings");
        String shareLink = "https://enazo.example.com/なぞ🎉";
        expectArgs("setupRectangle", List.of(5));
        expectArgs("setupAdgRectangle", List.of(5));
        expectArgs("copyToClipBoard", List.of("@enazo"));
        expectArgs("sendRetention", List.of("1clear"));
        List<Object> urls = calls("openURL").stream().map(c -> c.args.get(0)).collect(Collectors.toList());
        check(urls.equals(List.of(english.get("privacy_url"), shareLink, english.get("line_url"))),
                "openURL got " + urls);
        for (Call c : calls("hideRectangle")) {
            check(List.of(1, 2, 3).contains(c.args.get(0)), "hideRectangle with " + c.args);
        }
        for (String name : List.of("トップ", "ステージ1_1", "不正解1_1", "正解1_1")) {
            check(screen(name) != null, "no sendScreen " + name);
        }
        Call share = only("shareTwitter");
        String message = String.format(english.get("share_text_clear"), "リビング😺", "針のなぞ🕰") + shareLink;
        check(share != null && share.args.get(0).equals(message), "shareTwitter message " + share);
        String image = share == null ? "" : (String) share.args.get(1);
        check(image.startsWith(resources.toString()) && image.endsWith("/illust/s01_living.png")
                && Files.exists(Paths.get(image)), "shareTwitter image " + image);
        seen = HostLog.calls();
    }

    void expectArgs(String method, List<Object> args) {
        List<Call> made = calls(method);
        check(!made.isEmpty() && made.stream().allMatch(c -> c.args.equals(args)),
                method + " got " + made.stream().map(c -> c.args).collect(Collectors.toList()) + ", not " + args);
    }

    void check(boolean ok, String failure) {
        if (!ok) failures.add(failure);
    }

    void fail(String failure) {
        failures.add(failure);
    }

    // --- the host's record ---------------------------------------------------------------

    List<Call> calls(String method) {
        return seen.stream().filter(c -> c.method.equals(method)).collect(Collectors.toList());
    }

    /** The one call of method (null when there were none or several). */
    Call only(String method) {
        List<Call> made = calls(method);
        return made.size() == 1 ? made.get(0) : null;
    }

    /** The first sendScreen of that analytics name. */
    Call screen(String name) {
        return calls("sendScreen").stream().filter(c -> c.args.get(0).equals(name)).findFirst().orElse(null);
    }

    static List<Class<?>> hostClasses() {
        List<Class<?>> classes = new ArrayList<>(List.of(AppActivity.class));
        try {
            classes.add(Class.forName("jp.quorvane.enazo.Reachability"));
        } catch (ClassNotFoundException e) {
            // The older host has none.
        }
        return classes;
    }

    static List<String> hostMethodNames() {
        return hostClasses().stream().flatMap(c -> Arrays.stream(c.getDeclaredMethods()))
                .filter(JniHostTest::isHostMethod).map(Method::getName).collect(Collectors.toList());
    }

    static boolean isHostMethod(Method m) {
        int mods = m.getModifiers();
        return Modifier.isPublic(mods) && Modifier.isStatic(mods) && !Modifier.isNative(mods);
    }

    /** The JNI signature of a method, "(ILjava/lang/String;)Z". */
    static String descriptor(Method m) {
        StringBuilder out = new StringBuilder("(");
        for (Class<?> p : m.getParameterTypes()) out.append(typeCode(p));
        return out.append(')').append(typeCode(m.getReturnType())).toString();
    }

    static String typeCode(Class<?> type) {
        if (type.isArray()) return type.getName().replace('.', '/');
        if (type == int.class) return "I";
        if (type == float.class) return "F";
        if (type == boolean.class) return "Z";
        if (type == void.class) return "V";
        return "L" + type.getName().replace('.', '/') + ";";
    }

    // --- files -------------------------------------------------------------------------------

    static void deleteTree(Path root) throws IOException {
        if (!Files.exists(root)) return;
        try (java.util.stream.Stream<Path> paths = Files.walk(root)) {
            for (Path p : paths.sorted(java.util.Comparator.reverseOrder()).collect(Collectors.toList())) {
                Files.delete(p);
            }
        }
    }

    byte[] fixture(String name) throws IOException {
        return Files.readAllBytes(source.resolve("tests/jvm/fixtures/" + name));
    }

    /** The document with each pair (old, new) replaced; each old text must be there. */
    static byte[] replace(byte[] document, String... pairs) {
        String text = new String(document, StandardCharsets.UTF_8);
        for (int i = 0; i < pairs.length; i += 2) {
            if (!text.contains(pairs[i])) throw new IllegalArgumentException("the fixture lacks " + pairs[i]);
            text = text.replace(pairs[i], pairs[i + 1]);
        }
        return text.getBytes(StandardCharsets.UTF_8);
    }

    /** The "key" = "value"; lines of a string table (the escapes these tables use: \n, \"). */
    Map<String, String> strings(String table) throws IOException {
        Map<String, String> out = new TreeMap<>();
        for (String line : Files.readAllLines(source.resolve("resources/localizable/" + table))) {
            java.util.regex.Matcher m = java.util.regex.Pattern
                    .compile("^\"([^\"]+)\"\\s*=\\s*\"((?:[^\"\\\\]|\\\\.)*)\";").matcher(line);
            if (m.find()) out.put(m.group(1), m.group(2).replace("\\n", "\n").replace("\\\"", "\""));
        }
        return out;
    }
}

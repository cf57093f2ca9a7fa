import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Runs a session of JniHostTest in fresh JVMs, one after another, each under -Xcheck:jni with
 * the library's detail log on, and holds what each JVM wrote to what the library promises a
 * host that calls it from any thread: the session's own checks pass; no JNI warning and no
 * crash; every callback the session made was either run once on the game's thread or dropped
 * with its log line (none lost, none run twice, counted per name); no log line carries a host
 * text whole (each is cut); a host without HeadlessGame.onFrame is told once per run.
 * Usage: SessionRunner SESSION JVMS SOURCE_DIR WORK_DIR. Prints one line of figures per JVM.
 */
public final class SessionRunner {
    static final Pattern RUN_SUMMARY =
            Pattern.compile("host calls run this run: ([^\\n;]*)(?:; handed over too late to run: ([^\\n]*))?");
    static final Pattern DROPPED = Pattern.compile("host call (\\w+) dropped: no game is running");
    static final Pattern MADE = Pattern.compile("(?m)^made (\\w+) (\\d+)$");
    static final Pattern JNI_TROUBLE =
            Pattern.compile("WARNING in native method|FATAL ERROR in native method|A fatal error has been detected");
    static final String NO_FRAME_HOOK = "HeadlessGame.onFrame(I)V not found";
    static final int LONGEST_LINE = 2000;

    public static void main(String[] argv) throws Exception {
        if (argv.length != 4) {
            System.err.println("usage: SessionRunner SESSION JVMS SOURCE_DIR WORK_DIR");
            System.exit(2);
        }
        String session = argv[0];
        int jvms = Integer.parseInt(argv[1]);
        List<String> failures = new ArrayList<>();
        for (int i = 1; i <= jvms; ++i) {
            Path work = Paths.get(argv[3], "jvm-" + i).toAbsolutePath();
            Files.createDirectories(work);
            long started = System.nanoTime();
            int code = runJvm(session, argv[2], work);
            double seconds = (System.nanoTime() - started) / 1e9;
            String out = new String(Files.readAllBytes(work.resolve("stdout.txt")), StandardCharsets.UTF_8);
            String err = new String(Files.readAllBytes(work.resolve("stderr.txt")), StandardCharsets.UTF_8);
            List<String> problems = check(session, code, out, err);
            System.out.printf("%s JVM %d: %.1f s, %s%n", session, i, seconds, figures(out, err));
            for (String p : problems) failures.add(session + " JVM " + i + " (" + work + "): " + p);
        }
        failures.forEach(f -> System.err.println("FAILED: " + f));
        System.exit(failures.isEmpty() ? 0 : 1);
    }

    static int runJvm(String session, String source, Path work) throws Exception {
        String java = Paths.get(System.getProperty("java.home"), "bin", "java").toString();
        ProcessBuilder builder = new ProcessBuilder(java, "-Xcheck:jni",
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("java.class.path"), "JniHostTest", session, source, work.toString());
        builder.directory(work.toFile());
        builder.environment().put("ENAZO_LOG", "detail");
        builder.redirectOutput(work.resolve("stdout.txt").toFile());
        builder.redirectError(work.resolve("stderr.txt").toFile());
        Process process = builder.start();
        if (!process.waitFor(240, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            return -1;
        }
        return process.exitValue();
    }

    static List<String> check(String session, int code, String out, String err) {
        List<String> problems = new ArrayList<>();
        if (code != 0) problems.add("the JVM ended with " + code + ":\n" + tail(err));
        if (JNI_TROUBLE.matcher(out + err).find()) problems.add("the VM reported JNI trouble or a crash:\n" + tail(out + err));
        for (String line : err.split("\n")) {
            if (line.length() > LONGEST_LINE) problems.add("a log line of " + line.length() + " characters: " + line.substring(0, 120));
        }
        Map<String, Long> made = counts(MADE, out, 1, 2);
        if (made.isEmpty()) problems.add("the session printed no counts of what it made");
        Map<String, Long> ran = new TreeMap<>();
        Map<String, Long> late = new TreeMap<>();
        int runs = 0;
        for (Matcher m = RUN_SUMMARY.matcher(err); m.find(); ++runs) {
            add(ran, m.group(1));
            add(late, m.group(2));
        }
        Map<String, Long> dropped = counts(DROPPED, err, 1, 0);
        for (Map.Entry<String, Long> entry : made.entrySet()) {
            String name = entry.getKey();
            long accounted = ran.getOrDefault(name, 0L) + late.getOrDefault(name, 0L) + dropped.getOrDefault(name, 0L);
            if (accounted != entry.getValue()) {
                problems.add(name + ": made " + entry.getValue() + ", but " + ran.getOrDefault(name, 0L) + " ran, "
                        + late.getOrDefault(name, 0L) + " came too late and " + dropped.getOrDefault(name, 0L) + " were dropped");
            }
        }
        if (session.equals("phone")) {
            int told = err.split(Pattern.quote(NO_FRAME_HOOK), -1).length - 1;
            if (runs != 2 || told != runs) problems.add(runs + " runs, but " + told + " lines saying that onFrame is missing");
            if (!dropped.containsKey("statusNone") || !dropped.containsKey("confirmPositive")) {
                problems.add("the callbacks made while no game ran were not dropped: " + dropped);
            }
        }
        return problems;
    }

    /** "made 120, 118 ran, 2 too late, 40 dropped; useOtherRectangleId asked 30 times". */
    static String figures(String out, String err) {
        long made = sum(counts(MADE, out, 1, 2));
        Map<String, Long> ran = new TreeMap<>();
        Map<String, Long> late = new TreeMap<>();
        for (Matcher m = RUN_SUMMARY.matcher(err); m.find();) {
            add(ran, m.group(1));
            add(late, m.group(2));
        }
        Matcher queries = Pattern.compile("(?m)^asked useOtherRectangleId (\\d+)$").matcher(out);
        Matcher flow = Pattern.compile("(?m)^flow: (.*)$").matcher(out);
        return String.format("%d callbacks made, %d ran on the game's thread, %d handed over too late to run, "
                + "%d dropped while no game ran; useOtherRectangleId asked %s times%s",
                made, sum(ran), sum(late), sum(counts(DROPPED, err, 1, 0)), queries.find() ? queries.group(1) : "no",
                flow.find() ? "; " + flow.group(1) : "");
    }

    /** Name -> count from every match: group nameGroup, and countGroup's number (0: each match is one). */
    static Map<String, Long> counts(Pattern pattern, String text, int nameGroup, int countGroup) {
        Map<String, Long> out = new TreeMap<>();
        for (Matcher m = pattern.matcher(text); m.find();) {
            out.merge(m.group(nameGroup), countGroup == 0 ? 1L : Long.parseLong(m.group(countGroup)), Long::sum);
        }
        return out;
    }

    /** Adds "adstirSuccess 3, statusNone 1" (or "none", or null) into counts. */
    static void add(Map<String, Long> counts, String list) {
        if (list == null || list.equals("none")) return;
        for (String item : list.split(", ")) {
            String[] parts = item.trim().split(" ");
            counts.merge(parts[0], Long.parseLong(parts[1]), Long::sum);
        }
    }

    static long sum(Map<String, Long> counts) {
        return counts.values().stream().mapToLong(Long::longValue).sum();
    }

    static String tail(String text) {
        return text.length() <= 4000 ? text : text.substring(text.length() - 4000);
    }
}

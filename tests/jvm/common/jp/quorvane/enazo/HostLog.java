package jp.quorvane.enazo;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.function.Function;
import java.util.function.IntConsumer;

/**
 * What the test host's classes were asked, and how they answer. Every static host method
 * records its call here (class, name, JNI signature, arguments, the frame it came in, the
 * thread it came on) and then runs the reaction the session set for that method name, whose
 * result is the answer. Native callbacks held back with {@link #later} are made from
 * HeadlessGame.onFrame, on the game's thread; a phone-shaped session makes them from a thread
 * of its own instead. The record may be written from any thread (a game that wrongly calls the
 * host from the caller's thread must be seen, not crash the record).
 */
public final class HostLog {
    /** One call the host received. */
    public static final class Call {
        public final String className;
        public final String method;
        public final String signature;
        public final List<Object> args;
        public final int frame;
        public final String thread;

        Call(String className, String method, String signature, Object[] args, int frame) {
            this.className = className;
            this.method = method;
            this.signature = signature;
            this.args = Arrays.asList(args);
            this.frame = frame;
            this.thread = Thread.currentThread().getName();
        }

        @Override
        public String toString() {
            String shown = args.toString();
            if (shown.length() > 200) shown = shown.substring(0, 200) + "...";
            return className + "." + method + signature + " " + shown + " @" + frame + " on " + thread;
        }
    }

    private static final class Pending {
        final int frame;
        final Runnable task;

        Pending(int frame, Runnable task) {
            this.frame = frame;
            this.task = task;
        }
    }

    private static final List<Call> calls = new CopyOnWriteArrayList<>();
    private static final Map<String, Function<Call, Object>> reactions = new ConcurrentHashMap<>();
    private static final List<Pending> pending = new ArrayList<>();
    private static volatile int frame;
    private static IntConsumer everyFrame = f -> {};

    private HostLog() {}

    /** Records a call and answers with the reaction set for its method (null: none). */
    public static Object record(String className, String method, String signature, Object... args) {
        Call call = new Call(className, method, signature, args, frame);
        calls.add(call);
        Function<Call, Object> reaction = reactions.get(method);
        return reaction == null ? null : reaction.apply(call);
    }

    /** Sets what a method does when called (it may throw, or make native callbacks). */
    public static void react(String method, Function<Call, Object> reaction) {
        reactions.put(method, reaction);
    }

    /** Runs task at the start of the frame `frames` after the current one (at least one). */
    public static void later(int frames, Runnable task) {
        pending.add(new Pending(frame + Math.max(1, frames), task));
    }

    /** Runs hook at the start of every frame, before the held-back callbacks that are due. */
    public static void onEveryFrame(IntConsumer hook) {
        everyFrame = hook;
    }

    /** Called by the game every frame on the engine thread. */
    static void frame(int current) {
        frame = current;
        everyFrame.accept(current);
        List<Runnable> due = new ArrayList<>();
        for (Iterator<Pending> it = pending.iterator(); it.hasNext();) {
            Pending p = it.next();
            if (p.frame <= current) {
                due.add(p.task);
                it.remove();
            }
        }
        due.forEach(Runnable::run);
    }

    public static int currentFrame() {
        return frame;
    }

    public static List<Call> calls() {
        return calls;
    }

    /** Forgets the calls, the reactions and the held-back callbacks (between sessions). */
    public static void reset() {
        calls.clear();
        reactions.clear();
        pending.clear();
        frame = 0;
        everyFrame = f -> {};
    }
}

package jp.quorvane.enazo;

/** The game library's entry for a plain JVM: loads it and plays it headless. */
public final class HeadlessGame {
    private HeadlessGame() {}

    /**
     * Plays the game headless on this thread until the frame count or the script ends; the
     * arguments are the library's flags (--frames, --script, --writable, --config-host, ...).
     * Returns the exit code.
     */
    public static native int run(String[] args);

    /** The game calls this every frame, on the engine thread. */
    public static void onFrame(int frame) {
        HostLog.frame(frame);
    }
}

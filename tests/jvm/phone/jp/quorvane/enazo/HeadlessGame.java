package jp.quorvane.enazo;

/**
 * The game library's entry as a phone-shaped host has it: run only. Nothing of the game's
 * thread is hooked (a phone's entry point has no onFrame either), so every native callback
 * comes from another thread.
 */
public final class HeadlessGame {
    private HeadlessGame() {}

    /** Plays the game headless on this thread, which becomes the game's thread; the exit code. */
    public static native int run(String[] args);
}

package jp.quorvane.enazo;

/** The test host's reachability class. */
public final class Reachability {
    private Reachability() {}

    public static void checkNetwork() {
        HostLog.record("jp/quorvane/enazo/Reachability", "checkNetwork", "()V");
    }
}

package jp.quorvane.enazo;

/**
 * An older host's activity: it lacks isReadyVideo, hideRectangle and copyToClipBoard, and
 * the app has no Reachability class at all. The game must play on.
 */
public final class AppActivity {
    static final String ACTIVITY = "jp/quorvane/enazo/AppActivity";

    private AppActivity() {}

    public static native void adstirSuccess();
    public static native void adstirFailed();
    public static native void confirmPositive();
    public static native void confirmNegative();
    public static native void adDidCompletePlaying();
    public static native void didCloseInterstitial();
    public static native boolean useOtherRectangleId();
    public static native void isLocationInEEA();
    public static native void statusNone();

    public static void checkGDPR() {
        HostLog.record(ACTIVITY, "checkGDPR", "()V");
    }

    public static void setupRectangle(int count) {
        HostLog.record(ACTIVITY, "setupRectangle", "(I)V", count);
    }

    public static void setupAdgRectangle(int count) {
        HostLog.record(ACTIVITY, "setupAdgRectangle", "(I)V", count);
    }

    public static void hideFooterBanner() {
        HostLog.record(ACTIVITY, "hideFooterBanner", "()V");
    }

    public static void showFooterBanner() {
        HostLog.record(ACTIVITY, "showFooterBanner", "()V");
    }

    public static void shareTwitter(String message, String imagePath) {
        HostLog.record(ACTIVITY, "shareTwitter", "(Ljava/lang/String;Ljava/lang/String;)V", message, imagePath);
    }

    public static void openURL(String url) {
        HostLog.record(ACTIVITY, "openURL", "(Ljava/lang/String;)V", url);
    }

    public static void showVideoReward() {
        HostLog.record(ACTIVITY, "showVideoReward", "()V");
    }

    public static void confirmMessage(String message, String positive, String negative) {
        HostLog.record(ACTIVITY, "confirmMessage", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", message, positive, negative);
    }

    public static void sendScreen(String screenName) {
        HostLog.record(ACTIVITY, "sendScreen", "(Ljava/lang/String;)V", screenName);
    }

    public static void sendRetention(String eventText) {
        HostLog.record(ACTIVITY, "sendRetention", "(Ljava/lang/String;)V", eventText);
    }

    public static void showAdSilicon() {
        HostLog.record(ACTIVITY, "showAdSilicon", "()V");
    }

    public static String getLanguageCode() {
        Object answer = HostLog.record(ACTIVITY, "getLanguageCode", "()Ljava/lang/String;");
        return answer == null ? "jp" : (String) answer;
    }
}

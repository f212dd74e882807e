package com.whirligo.game;

/**
 * Stand-in for the game's activity, built for the native bridge's tests: it provides every method
 * of the contract, records each call with its argument, answers from switches the test sets, and
 * raises the reward call-back the way the ad service does at the end of a video.
 */
public class AppActivity {
    private static final StringBuilder calls = new StringBuilder();
    private static Object running = new AppActivity();
    private static boolean network = true;
    private static boolean playable = true;
    private static boolean failing = false;
    private static String lastThread = "";

    public static Object getJavaActivity() {
        record("getJavaActivity()");
        return running;
    }

    public boolean isNetworkConnected() {
        record("isNetworkConnected()");
        return network;
    }

    public void playVungleAD(boolean reopenBox) {
        record("playVungleAD(" + reopenBox + ")");
    }

    public boolean isVungleAdPlayable() {
        record("isVungleAdPlayable()");
        return playable;
    }

    public void loadVungleAD() {
        record("loadVungleAD()");
    }

    public void openWIFISwitch() {
        record("openWIFISwitch()");
    }

    public void singleShareSINA() {
        record("singleShareSINA()");
    }

    public void singleShareWEIXIN() {
        record("singleShareWEIXIN()");
    }

    public void singleShareWEIXIN_CIRCLE() {
        record("singleShareWEIXIN_CIRCLE()");
    }

    /** The native side's reward call-back. */
    public static native void sendNotifiByAndroid();

    /** What the ad service does when a rewarded video has been watched to the end. */
    public static void finishVideo() {
        sendNotifiByAndroid();
    }

    /** Back to a running activity with network, a playable video and an empty record. */
    public static synchronized void reset() {
        calls.setLength(0);
        running = new AppActivity();
        network = true;
        playable = true;
        failing = false;
    }

    /** The calls since the last take, each "name(argument)" followed by ";". */
    public static synchronized String takeCalls() {
        String taken = calls.toString();
        calls.setLength(0);
        return taken;
    }

    /** What getJavaActivity answers: null before the activity exists, or another class. */
    public static synchronized void setRunning(Object activity) {
        running = activity;
    }

    public static synchronized void setNetwork(boolean on) {
        network = on;
    }

    public static synchronized void setPlayable(boolean on) {
        playable = on;
    }

    /** When on, every instance method throws after recording its call. */
    public static synchronized void setFailing(boolean on) {
        failing = on;
    }

    /** The name of the thread that made the last call. */
    public static synchronized String lastThread() {
        return lastThread;
    }

    /** True while a thread of that name is attached to the VM. */
    public static boolean isThreadAlive(String name) {
        for (Thread thread : Thread.getAllStackTraces().keySet()) {
            if (thread.getName().equals(name)) {
                return true;
            }
        }
        return false;
    }

    private static synchronized void record(String call) {
        calls.append(call).append(';');
        lastThread = Thread.currentThread().getName();
        if (failing && !call.startsWith("getJavaActivity")) {
            throw new IllegalStateException("activity failed in " + call);
        }
    }
}

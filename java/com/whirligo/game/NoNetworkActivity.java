package com.whirligo.game;

/** An activity of an older Java part: it cannot report the network and cannot load videos. */
public class NoNetworkActivity {
    public boolean isVungleAdPlayable() {
        return true;
    }

    public void playVungleAD(boolean reopenBox) {
    }
}

#pragma once

#include <array>

/// The entry points the engine calls: launch, background and foreground.
class AppDelegate {
public:
    /// Drawing-surface bits requested before the view exists: red, green, blue, alpha, depth, stencil.
    struct GLContextAttrs {
        int red, green, blue, alpha, depth, stencil;
    };

    /// The attributes the view is created with.
    GLContextAttrs initGLContextAttrs();
    /// Sets up the view and the search paths and runs the first scene; always true.
    bool applicationDidFinishLaunching();
    /// Stops the frame loop and folds the preferences' log into their file.
    void applicationDidEnterBackground();
    /// The app is about to end: folds the preferences' log into their file.
    void applicationWillTerminate();
    /// Restarts the frame loop, then posts "_THE_GAME_RETURN_FOREGROUND".
    void applicationWillEnterForeground();
};

// A private virtual X server for tests that need a real window: starts Xvfb on a display number
// the server picks itself (-displayfd, so parallel tests never collide) and stops it again.
//
// Owns the server process. Does not touch DISPLAY; the test decides where to point SDL.
#pragma once

#include <string>

#include <sys/types.h>

// Screens as Xvfb spells them: width x height x depth.
inline constexpr const char* kSmallScreen = "640x480x24";
inline constexpr const char* kFullHdScreen = "1920x1080x24";

class XvfbDisplay {
public:
    explicit XvfbDisplay(const char* screen = kSmallScreen);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False when Xvfb could not be started (not installed, or it did not report a display).
    bool running() const { return !name_.empty(); }
    // The display name, such as ":42".
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

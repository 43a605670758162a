// A virtual X server on a free display number, for tests that open real
// windows; it is stopped when the object goes.
#pragma once

#include <optional>
#include <string>

#include "process.h"

namespace desktop_test {

class VirtualDisplay {
public:
    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH of screen 0.
    explicit VirtualDisplay(const std::string& screen = "1280x1024x24");

    bool ready() const { return !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }
    // Kills the server at once, as a crash of the X server would end it.
    void kill() { server_.reset(); }

private:
    std::optional<Process> server_;
    std::string name_;
};

}  // namespace desktop_test

// An X server of the test's own (Xvfb), cadhost running on it with its windows shown, and the
// gestures of a person sent with xdotool; screenshots read from xwd files, pictures from PNG.
#pragma once
#include "common/run_command.h"
#include "common/test_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

// True when the program is on the PATH.
bool have_program(const std::string& name);

// Xvfb on a free display, started with the object and stopped with it.
class XServer {
public:
    XServer();
    ~XServer();
    bool ok() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

// One control of a shown window, as the screen map lists it (X window coordinates).
struct MapControl {
    int id = 0;
    std::string kind;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
    std::vector<std::array<int, 5>> lines;  // index, left, top, right, bottom
    int centreX() const { return (left + right) / 2; }
    int centreY() const { return (top + bottom) / 2; }
};

struct MapWindow {
    unsigned long xid = 0;
    int left = 0, top = 0, width = 0, height = 0;
    std::string title;
    std::vector<MapControl> controls;
    int focus = 0;  // id of the control with the keyboard focus, 0 when none in this window

    const MapControl* by_text(const std::string& text, int nth = 0) const;
    const MapControl* by_kind(const std::string& kind, int nth = 0) const;
    const MapControl* by_id(int id) const;
};

std::vector<MapWindow> read_screen_map(const std::string& path);

// 24-bit pixels (0xRRGGBB), row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// An xwd file of a 24-bit TrueColor window (ZPixmap, 32 bits a pixel); false with a message.
bool read_xwd(const std::string& path, Image* out, std::string* error);
bool read_png(const std::string& path, Image* out, std::string* error);
// Writes a PPM for a person to look at.
void write_ppm(const Image& image, const std::string& path);

// cadhost started in the background on the display, its output into a file.
class ScreenSession {
public:
    ScreenSession(const std::string& display, const std::filesystem::path& dir, const std::string& arguments);
    ~ScreenSession();
    // The shown window whose title is `title` once `ready` holds for it; fails the test after
    // the time allowed.
    MapWindow wait_for(const std::string& title, const std::function<bool(const MapWindow&)>& ready = {});
    // True when no window of that title is shown any more (within the time allowed).
    bool wait_gone(const std::string& title);
    // True when no window of that title for which `which` holds is shown any more.
    bool wait_gone_where(const std::string& title, const std::function<bool(const MapWindow&)>& which);
    // Waits for the program's end; its exit code (-1 when it had to be killed).
    int finish();
    std::string output() const;
    const std::string& map_path() const { return map_; }

    // Gestures through xdotool.
    void click(const MapWindow& w, int x, int y, int count = 1);
    void click(const MapWindow& w, const MapControl& c, int count = 1) { click(w, c.centreX(), c.centreY(), count); }
    // Presses the first button at (x, y) of the window, moves to (x + dx, y + dy) and lets go.
    void drag(const MapWindow& w, int x, int y, int dx, int dy);
    void key(const std::string& keys);  // xdotool key names, blank-separated
    void type(const std::string& text);
    // Tab until the control `id` of the window has the focus; the window then (empty after a
    // failure: no such stop within `most` presses).
    MapWindow tab_to(const std::string& title, int id, int most = 80);
    // The window model's last picture of the dialog of that title (--dialog-pictures pictures);
    // "" when none.
    std::string last_picture(const std::string& title) const;
    // A screenshot of the window as xwd.
    bool capture(const MapWindow& w, const std::string& path);

private:
    std::string xdotool(const std::string& args);
    std::string display_;
    std::filesystem::path dir_;
    std::string map_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// Expects the screenshot of the shown window to equal the window model's last picture of it,
// pixel for pixel; the screenshot is kept in DIR/NAME.ppm for a person to look at.
void expect_screen_shows_picture(ScreenSession& s, const MapWindow& w, const std::filesystem::path& dir,
                                 const std::string& name);

// A test with its own X server and a fresh folder, skipped where the X tools are missing; the
// folder is kept when the test fails, for a person to look at.
class XServerTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<XServer> server;

    void StartServer(const char* folderPrefix)
    {
        for (const char* program : {"Xvfb", "xdotool", "xwd"})
            if (!have_program(program)) GTEST_SKIP() << program << " is not installed (bash scripts/setup.sh tests)";
        server = std::make_unique<XServer>();
        ASSERT_TRUE(server->ok()) << server->error();
        dir = fresh_test_folder(folderPrefix);
    }
    void TearDown() override
    {
        if (!dir.empty() && !HasFailure()) std::filesystem::remove_all(dir);
    }
};

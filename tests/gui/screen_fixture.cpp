/*
 * Runs cadhost on a private X server, sends it real mouse and key events, and compares the screen
 * with the PNG pictures in the test's folder. XServer supplies the display, and ScreenSession
 * starts the program there and passes it the path of a map file listing its windows and controls.
 * The waiting methods poll that map until a window appears, settles or goes. Clicks and keys
 * return without waiting for the program's reaction, so a test waits again after each one and
 * takes coordinates from the fresh MapWindow. A positive pid_ marks a child that has not been
 * reaped yet.
 */
#include "screen_fixture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr auto kAllowed = std::chrono::seconds(60);  // a sanitizer build is slow to start
constexpr auto kPoll = std::chrono::milliseconds(50);

void pause_a_moment(std::chrono::milliseconds ms = kPoll) { std::this_thread::sleep_for(ms); }

// Each byte is widened before its shift, as a plain byte would become a signed int and could
// overflow at 24 bits. The bytes 0, 0, 1, 2 give 258.
uint32_t big32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A map holding "shown 12" first gives 12; a missing file or another first word gives 0. wait_for
// compares two readings to see whether the map has changed.
int shown_count(const std::string& path)
{
    std::ifstream in(path);
    std::string word;
    long n = 0;
    if (in >> word >> n && word == "shown") return static_cast<int>(n);
    return 0;
}

}  // namespace

// The name goes to the shell unquoted, so it must be one plain word.
bool have_program(const std::string& name)
{
    return run_command("command -v " + name + " >/dev/null").exitCode == 0;
}

XServer::XServer()
{
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Descriptor 3 is the one named to -displayfd below, and the copy made by dup2 stays open
        // across the exec.
        dup2(fds[1], 3);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // With -displayfd the server picks a free display number itself, so tests running side by
        // side do not collide. -noreset keeps it from resetting when its last client leaves.
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    // While the parent held this end open, read could not report end of file if Xvfb died.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on to the newline. A silence of 20 seconds,
    // end of file or an error leaves the newline missing, which is reported below.
    while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
}

// This also stops a server that started but never reported its number, since pid_ is still set
// then.
XServer::~XServer()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

// nth counts matches from 0, and only a match lowers it, so nth 1 gives the second control with
// this text. The pointer leads into this window's own controls and is stale once the window is
// assigned a new reading.
const MapControl* MapWindow::by_text(const std::string& text, int nth) const
{
    for (const MapControl& c : controls)
        if (c.text == text && nth-- == 0) return &c;
    return nullptr;
}

const MapControl* MapWindow::by_kind(const std::string& kind, int nth) const
{
    for (const MapControl& c : controls)
        if (c.kind == kind && nth-- == 0) return &c;
    return nullptr;
}

const MapControl* MapWindow::by_id(int id) const
{
    for (const MapControl& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

// Order carries the structure: a control belongs to the window line before it, and a list line to
// the control before it. Lines without such an owner and unknown words are skipped. A missing file
// gives no windows, which the polling methods take as nothing shown yet.
std::vector<MapWindow> read_screen_map(const std::string& path)
{
    std::vector<MapWindow> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        // Takes the text after the numbers without its one separating space, so inner spaces
        // survive and a missing title becomes an empty string.
        auto rest = [&words] {
            std::string r;
            std::getline(words, r);
            return r.empty() ? r : r.substr(1);
        };
        if (kind == "focus" && !out.empty()) {
            words >> out.back().focus;
        } else if (kind == "window") {
            MapWindow w;
            words >> w.xid >> w.left >> w.top >> w.width >> w.height;
            w.title = rest();
            out.push_back(w);
        } else if (kind == "control" && !out.empty()) {
            MapControl c;
            int enabled = 0;
            words >> c.id >> c.kind >> enabled >> c.left >> c.top >> c.right >> c.bottom;
            c.text = rest();
            out.back().controls.push_back(c);
        } else if (kind == "line" && !out.empty() && !out.back().controls.empty()) {
            // The tests use entries 1 to 4 as left, top, right and bottom, measured from the
            // window's corner.
            std::array<int, 5> l{};
            words >> l[0] >> l[1] >> l[2] >> l[3] >> l[4];
            out.back().controls.back().lines.push_back(l);
        }
    }
    return out;
}

bool read_xwd(const std::string& path, Image* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fail = [&](const std::string& why) {
        *error = path + ": " + why;
        return false;
    };
    if (data.size() < 100) return fail("too short for an xwd header");
    const auto* h = reinterpret_cast<const unsigned char*>(data.data());
    const uint32_t headerSize = big32(h), version = big32(h + 4), format = big32(h + 8), width = big32(h + 16),
                   height = big32(h + 20), byteOrder = big32(h + 28), bpp = big32(h + 44), perLine = big32(h + 48),
                   colours = big32(h + 76);
    if (version != 7 || format != 2 || bpp != 32) return fail("not a 32-bit ZPixmap xwd file");
    // These limits also keep width * 4 from overflowing. A row may be longer than its pixels, so
    // rows are found by perLine.
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || perLine < width * 4) return fail("bad size");
    // The pixels follow the header and a table of 12-byte colour entries: a header of 107 bytes
    // and 256 colours put them at 107 + 3072 = 3179.
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    if (data.size() < start + size_t(perLine) * height) return fail("shorter than its image");
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->pixels.assign(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = h + start + size_t(y) * perLine + size_t(x) * 4;
            // With byte order 0 the lowest byte comes first: hex 30 20 10 00 reads as 0x102030.
            const uint32_t v = byteOrder == 0 ? (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
                                              : big32(p);
            out->pixels[size_t(y) * width + x] = v & 0xFFFFFF;  // TrueColor 8-8-8: red high, blue low
        }
    return true;
}

bool read_png(const std::string& path, Image* out, std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = path + ": " + image.message;
        return false;
    }
    // The format must be set before the size is computed, because PNG_IMAGE_SIZE depends on it.
    // RGB means three bytes a pixel, packed without row padding.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        *error = path + ": " + image.message;
        return false;
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->pixels.resize(size_t(out->width) * out->height);
    for (size_t i = 0; i < out->pixels.size(); ++i)
        out->pixels[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

void write_ppm(const Image& image, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    for (uint32_t p : image.pixels) {
        const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(rgb, 3);
    }
}

ScreenSession::ScreenSession(const std::string& display, const fs::path& dir, const std::string& arguments)
    : display_(display), dir_(dir), map_((dir / "screen.map").string())
{
    // exec replaces the shell, so pid_ is cadhost itself and signals and the exit status are its
    // own.
    const std::string command = "exec " + bin_path("cadhost") + " " + arguments;
    const std::string outputPath = (dir / "output.txt").string();
    pid_ = fork();
    if (pid_ == 0) {
        // Relative names in the arguments, such as run.lsp, resolve in the test's folder.
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("CADHOST_SCREEN_MAP", map_.c_str(), 1);
        int null = open("/dev/null", O_RDONLY);
        int log = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        // Both streams share one open file and its offset, so neither overwrites the other.
        dup2(log, 1);
        dup2(log, 2);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

// Ends a program left running when a test stops early. The check on pid_ matters: kill with -1
// would signal every process the user may signal.
ScreenSession::~ScreenSession()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Failure is recorded without stopping the test, and an empty window comes back, so callers check
// HasFailure before using it.
MapWindow ScreenSession::wait_for(const std::string& title, const std::function<bool(const MapWindow&)>& ready)
{
    const auto end = std::chrono::steady_clock::now() + kAllowed;
    while (std::chrono::steady_clock::now() < end) {
        for (const MapWindow& w : read_screen_map(map_))
            if (w.title == title && (!ready || ready(w))) {
                // The window stays as it is for a moment: the program waits for input.
                const int n = shown_count(map_);
                // If the count changes during the pause, this match is dropped and the map is read
                // again.
                pause_a_moment(std::chrono::milliseconds(500));
                if (shown_count(map_) == n) return w;
            }
        // Without this check a program that has ended would cost the full wait. The status is kept
        // for finish.
        if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        pause_a_moment();
    }
    ADD_FAILURE() << "no window \"" << title << "\" as expected on the screen; the program wrote:\n" << output();
    return {};
}

bool ScreenSession::wait_gone(const std::string& title) { return wait_gone_where(title, {}); }

// The predicate tells apart windows sharing a title, such as a dialog and its message box. A
// window not yet shown counts as gone too, so wait for it first. A timeout returns false and
// records no failure.
bool ScreenSession::wait_gone_where(const std::string& title, const std::function<bool(const MapWindow&)>& which)
{
    const auto end = std::chrono::steady_clock::now() + kAllowed;
    while (std::chrono::steady_clock::now() < end) {
        bool there = false;
        for (const MapWindow& w : read_screen_map(map_)) there = there || (w.title == title && (!which || which(w)));
        if (!there) return true;
        if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        pause_a_moment();
    }
    return false;
}

// Returns the exit code, or -1 if the program was killed here or died from a signal. A child
// already reaped by a waiting method is judged by its saved status.
int ScreenSession::finish()
{
    const auto end = std::chrono::steady_clock::now() + kAllowed;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
        else pause_a_moment();
    }
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string ScreenSession::output() const
{
    std::ifstream in(dir_ / "output.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ScreenSession::xdotool(const std::string& args)
{
    CommandResult r = run_command("DISPLAY=" + display_ + " xdotool " + args);
    EXPECT_EQ(r.exitCode, 0) << "xdotool " << args << ": " << r.output;
    return r.output;
}

// Coordinates are relative to the window. The sync option waits for the pointer to move, so a
// repeated click needs a slightly different point.
void ScreenSession::click(const MapWindow& w, int x, int y, int count)
{
    xdotool("mousemove --sync " + std::to_string(w.left + x) + " " + std::to_string(w.top + y));
    xdotool("click --repeat " + std::to_string(count) + " --delay 120 1");
}

// One xdotool call holds the button through the move. For a window at 100, 200, a drag from 60, 8
// by 40, 30 presses at 160, 208 and releases at 200, 238.
void ScreenSession::drag(const MapWindow& w, int x, int y, int dx, int dy)
{
    xdotool("mousemove --sync " + std::to_string(w.left + x) + " " + std::to_string(w.top + y) +
            " mousedown 1 mousemove --sync " + std::to_string(w.left + x + dx) + " " + std::to_string(w.top + y + dy) +
            " mouseup 1");
}

void ScreenSession::key(const std::string& keys) { xdotool("key --delay 60 " + keys); }

// The quotes keep spaces together for the shell, so the text must not contain a single quote.
void ScreenSession::type(const std::string& text) { xdotool("type --delay 40 '" + text + "'"); }

bool ScreenSession::capture(const MapWindow& w, const std::string& path)
{
    return run_command("DISPLAY=" + display_ + " xwd -silent -id " + std::to_string(w.xid) + " -out " + path).exitCode == 0;
}

// Picture names are four characters, the title with other characters turned into underscores, and
// .png: "Box one" matches "Box_one.png" after the first four. The greatest name in text order
// wins, and a missing folder gives an empty string.
std::string ScreenSession::last_picture(const std::string& title) const
{
    std::string file = title;
    for (char& c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    std::string last;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "pictures", ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name.substr(4) == file + ".png" && (last.empty() || name > fs::path(last).filename().string()))
            last = e.path().string();
    }
    return last;
}

// Each Tab must be seen to change the focus before the next is sent. The limit ends the walk if
// the focus cycles without reaching the control.
MapWindow ScreenSession::tab_to(const std::string& title, int id, int most)
{
    MapWindow w = wait_for(title);
    for (int n = 0; n < most && w.xid && w.focus != id; ++n) {
        const int was = w.focus;
        key("Tab");
        w = wait_for(title, [was](const MapWindow& now) { return now.focus != was; });
    }
    if (w.focus != id) {
        ADD_FAILURE() << "Tab never reached control " << id << " of \"" << title << "\"";
        return {};
    }
    return w;
}

void expect_screen_shows_picture(ScreenSession& s, const MapWindow& w, const fs::path& dir, const std::string& name)
{
    const std::string shot = (dir / (name + ".xwd")).string();
    ASSERT_TRUE(s.capture(w, shot));
    const std::string last = s.last_picture(w.title);
    ASSERT_FALSE(last.empty()) << "no picture of " << w.title;
    Image screen, picture;
    std::string error;
    ASSERT_TRUE(read_xwd(shot, &screen, &error)) << error;
    ASSERT_TRUE(read_png(last, &picture, &error)) << error;
    // Written before the comparison, so a viewable copy of the screen remains when the pixels
    // differ.
    write_ppm(screen, (dir / (name + ".ppm")).string());
    // The sizes must agree before the loop, which uses the same coordinates in both images.
    ASSERT_EQ(screen.width, picture.width) << last;
    ASSERT_EQ(screen.height, picture.height) << last;
    int differing = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) differing += screen.at(x, y) != picture.at(x, y);
    EXPECT_EQ(differing, 0) << name << ": pixels of the screen that differ from " << last;
}

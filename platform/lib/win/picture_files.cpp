// Pictures as PNG files (libpng), and the pictures of the dialogs shown.
//
// State:
//   folder    where the dialogs' pictures go; empty = none written (set by cadhost's option)
//   written   the files written since the folder was set, in order
//   lastShown per live pop-up window, the picture last written of it (a changed picture is
//             written again); entries of destroyed windows are dropped at the next write
#include "cadhost/painter.h"

#include "cadhost/console.h"
#include "window_internal.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <map>

namespace cadhost {
namespace {

std::string folder;
std::vector<std::string> written;
std::map<const win::Window*, std::vector<COLORREF>> lastShown;

std::string file_title(const std::string& title)
{
    std::string out;
    for (char c : title) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    return out.empty() ? "window" : out;
}

// The picture as PNG into an open file; false when libpng fails.
bool encode_png(FILE* f, const Picture& picture)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    if (setjmp(png_jmpbuf(png))) {  // libpng's errors come back here
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const COLORREF c = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            row[x * 3] = GetRValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetBValue(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const Picture& picture, const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error) *error = path + ": " + what;
        return false;
    };
    if (picture.width <= 0 || picture.height <= 0) return fail("the picture is empty");
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return fail("cannot be written");
    bool ok = encode_png(f, picture);
    if (std::fclose(f) != 0) ok = false;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return fail("the PNG could not be written");
    }
    return true;
}

bool set_dialog_picture_folder(const std::string& to, std::string* error)
{
    folder.clear();
    written.clear();
    lastShown.clear();
    if (to.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    if (!std::filesystem::is_directory(to, ec)) {
        if (error) *error = to + ": the folder for dialog pictures cannot be made";
        return false;
    }
    folder = to;
    return true;
}

const std::string& dialog_picture_folder() { return folder; }
const std::vector<std::string>& dialog_pictures_written() { return written; }

int write_changed_dialog_pictures()
{
    if (folder.empty()) return 0;
    const std::set<win::Window*>& live = win::live_window_list();
    for (auto it = lastShown.begin(); it != lastShown.end();)
        it = live.count(const_cast<win::Window*>(it->first)) ? std::next(it) : lastShown.erase(it);
    int count = 0;
    const std::vector<win::Window*> shown(live.begin(), live.end());  // painting may make or end windows
    for (win::Window* w : shown) {
        if (!live.count(w)) continue;
        if (!(w->style & WS_VISIBLE) || !w->object) continue;
        const bool docked = win::is_docked_bar(w) && w->object->IsWindowVisible();  // as the screen shows it
        if (!docked && (w->kind != win::Kind::Dialog || win::is_child(w))) continue;
        Picture p = paint_window_picture(win::handle(w));
        if (p.pixels.empty()) continue;
        auto last = lastShown.find(w);
        if (last != lastShown.end() && last->second == p.pixels) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%03d-", static_cast<int>(written.size()) + 1);
        const std::string path = (std::filesystem::path(folder) / (number + file_title(win::shown_title(w)) + ".png")).string();
        std::string error;
        if (!write_png(p, path, &error)) {
            print("\n" + error + "\n");
            continue;
        }
        lastShown[w] = std::move(p.pixels);
        written.push_back(path);
        ++count;
    }
    return count;
}

}  // namespace cadhost

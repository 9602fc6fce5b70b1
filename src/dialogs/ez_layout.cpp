// EZDialog layout: rows of tiles, columns as cells of their row, radio clusters in frames, then
// a stretching pass that widens width-0 tiles and the columns holding them.
//
// The intermediate geometry is a chain of MtUniRecord nodes (named "1", "2", ... by the dialog's
// node counter) whose fields are decimal texts; the chain lives for one layout run.
#include "dialogs/ez_dialog.h"

#include "util/mt_uni_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads a field as a whole number through atoi. StretchTiles asks for fields that many nodes were
// never given, such as resize, modified and extra_space, and takes 0 as "not set"; has() is the
// test to use where 0 must differ from absent.
int get(MtUniRecord* node, const char* field)
{
    qlString text;
    node->GetFieldString(field, &text);
    return std::atoi(text.buffer);
}

// Tests presence, not value: resize_up is stored as 0 and still counts as set, because it is
// tested with this function.
bool has(MtUniRecord* node, const char* field) { return node->FindField(field) != nullptr; }

// Geometry is updated by setting a field again (ShiftNode reads left, adds dx and stores it), so
// the layout relies on the newest value being the one read back.
void set(MtUniRecord* node, const char* field, int value) { node->AddFieldInt(field, value, 1, nullptr); }

std::string text_of(MtUniRecord* node, const char* field)
{
    qlString text;
    node->GetFieldString(field, &text);
    return text.buffer;
}

bool is_type(MtUniRecord* node, const char* type) { return text_of(node, "type") == type; }

// The nodes whose "parent" is node, in chain order.
std::vector<MtUniRecord*> children_of(MtUniRecord* root, MtUniRecord* node)
{
    // Children are appended as tiles are placed, so chain order is left to right in a row and top
    // to bottom in a column. The row pass of StretchTiles needs that order to add up its shifts.
    std::vector<MtUniRecord*> kids;
    for (MtUniRecord* r = root; r; r = r->GetNext())
        if (has(r, "parent") && text_of(r, "parent") == node->GetName()) kids.push_back(r);
    return kids;
}

// Converts both corners to the dialog's client coordinates, the system in which MoveWindow places
// a child. PlaceTiles uses just the height of the result, which keeps a control at its present
// height.
RECT window_rect_in(CWnd* control, CWnd* dialog)
{
    RECT r;
    control->GetWindowRect(&r);
    dialog->ScreenToClient(&r);
    return r;
}

}  // namespace

// --- nodes ----------------------------------------------------------------------------------

static MtUniRecord* new_node(MtUniRecord*& root, int& counter, const char* type, MtUniRecord* parent,
                             bool listOnParent)
{
    // Names are the running counter as text, and a child is tied to its parent by that name. Nodes
    // are appended after their parent exists, so parents precede children in the chain; ShiftNode
    // and StretchTiles depend on this.
    MtUniRecord* node = new MtUniRecord;
    char name[16];
    std::snprintf(name, sizeof name, "%d", ++counter);
    node->SetName(name);
    node->AddField("type", type, 0, nullptr);
    if (parent) {
        node->AddField("parent", parent->GetName(), 0, nullptr);
        if (listOnParent) parent->AddField(type, name, 0, nullptr);
    }
    if (!root) root = node;
    else root->AppendSibling(node);
    return node;
}

MtUniRecord* EZDialog::NewColumnNode(MtUniRecord* parent) { return new_node(m_layoutRoot, m_nodeCounter, "column", parent, true); }
MtUniRecord* EZDialog::NewRowNode(MtUniRecord* parent) { return new_node(m_layoutRoot, m_nodeCounter, "row", parent, true); }
MtUniRecord* EZDialog::NewTileNode(MtUniRecord* parent) { return new_node(m_layoutRoot, m_nodeCounter, "tile", parent, false); }

// --- placing --------------------------------------------------------------------------------

void EZDialog::ApplyFont(int i)
{
    // The tile's own font wins, then the dialog's font if m_useFont is set, then the font of the
    // dialog window. FALSE leaves the repaint to the caller.
    CWnd* c = m_tiles[i].control;
    if (!c) return;
    CFont* f = m_tiles[i].font ? m_tiles[i].font : (m_useFont ? m_font : (m_window ? m_window->GetFont() : nullptr));
    c->SetFont(f, FALSE);
}

// Runs a whole layout: PlaceTiles sets natural positions and builds the node chain, then
// StretchTiles widens tiles and deletes the chain. The window is hidden meanwhile and shown again
// only if it was visible before.
void EZDialog::LayoutTiles()
{
    MakeActive();
    bool visible = m_window && m_window->IsWindowVisible();
    if (visible) m_window->ShowWindow(SW_HIDE);
    int x = m_M, y = m_M, rowHeight = m_L;
    m_extent = {m_M, m_M};
    for (int i = 0; i < m_tileCount;) {
        // Reached only for a row end met outside PlaceTiles, for example as the first tile; row
        // ends after that are consumed inside PlaceTiles.
        if (m_tiles[i].type == TILE_ROW_END) {
            x = m_M;
            y += m_M + rowHeight;
            rowHeight = m_L;
            ++i;
        } else {
            // The area goes in with zero size, giving only the starting corner; PlaceTiles fills
            // in right and bottom.
            RECT area{x, y, x, y};
            int stop = PlaceTiles(i, area, -1, nullptr);
            x = area.right;
            rowHeight = std::max<int>(rowHeight, area.bottom - area.top);
            // PlaceTiles stops on a column end or at m_tileCount. Adding 1 steps over the column
            // end, and at the end of the list it simply ends the loop.
            i = stop + 1;
        }
        m_extent.x = std::max<LONG>(m_extent.x, x);
        m_extent.y = std::max<LONG>(m_extent.y, y + rowHeight);
    }
    m_position = {x, y};
    StretchTiles();
    if (m_window) {
        m_window->RedrawWindow();
        if (visible) m_window->ShowWindow(SW_SHOW);
    }
}

// Places the tiles of one column from index first, recursing for nested columns. Returns the index
// of the closing column end, or m_tileCount if there is none. On return area.right is where the
// next tile may start, one margin past the widest row: a 60 pixel tile at left 4 with M = 4 gives
// 68.
int EZDialog::PlaceTiles(int first, RECT& area, int page, MtUniRecord* parent)
{
    int x = area.left, y = area.top;
    MtUniRecord* column = NewColumnNode(parent);
    set(column, "top", y);
    set(column, "left", x);
    MtUniRecord* row = NewRowNode(column);
    set(row, "top", y);
    set(row, "left", x);
    // Each row starts at one text height, so a row without controls still takes up m_L.
    int h = m_L;
    int W = area.right - area.left;
    int i = first;
    for (; i < m_tileCount; ++i) {
        TileRecord& t = m_tiles[i];
        // Tiles of other pages are skipped before the marker tests, so a column's begin and end
        // markers must carry the same page to be matched.
        if (t.page != page) continue;
        if (t.type == TILE_COLUMN_END) break;
        if (t.type == TILE_COLUMN_BEGIN) {
            // A column has a frame only if its begin marker owns a control. The frame insets the
            // content by C at the sides and by L at the top.
            bool framed = t.control != nullptr;
            int frameLeft = x, frameTop = y;
            if (framed) x += m_C;
            int innerTop = framed ? y + m_L : y;
            RECT inner{x, innerTop, x, innerTop};
            // The recursive call creates its column node first, so that node's name is known in
            // advance. It is looked up afterwards to replace the content's geometry with the
            // frame's.
            int firstNode = m_nodeCounter + 1;
            int stop = PlaceTiles(i + 1, inner, page, row);
            x = inner.right;
            h = std::max<int>(h, inner.bottom - innerTop);
            if (framed) {
                x += m_C;
                // With L 13, C 6, M 4 and a framed column at (4, 4) holding one 60 x 20 tile: the
                // content starts at (10, 17), inner ends at (74, 41), the frame ends at (80, 45),
                // and the next tile starts at x = 84.
                int frameRight = x;
                int frameBottom = inner.bottom + m_M;
                h = std::max(h, frameBottom - y);
                x += m_M;
                char name[16];
                std::snprintf(name, sizeof name, "%d", firstNode);
                if (MtUniRecord* node = m_layoutRoot->FindRecord(name)) {
                    set(node, "box", i);
                    set(node, "top", frameTop);
                    set(node, "left", frameLeft);
                    set(node, "height", frameBottom - frameTop);
                    set(node, "width", frameRight - frameLeft);
                }
                t.control->MoveWindow(frameLeft, frameTop, frameRight - frameLeft, frameBottom - frameTop, FALSE);
                ApplyFont(i);
                t.control->ShowWindow(SW_SHOW);
            }
            // Continues from the column end itself; the loop increment then passes it.
            i = stop;
            continue;
        }
        if (t.type == TILE_ROW_END) {
            // W keeps the widest row so far, counted with a margin at both ends; the final width
            // calculation takes one of them off again.
            W = std::max(W, x + m_M - static_cast<int>(area.left));
            set(row, "height", h);
            set(row, "width", x + m_M - area.left);
            y += m_M + h;
            x = area.left;
            h = m_L;
            row = NewRowNode(column);
            set(row, "top", y);
            set(row, "left", x);
            continue;
        }
        // A cluster takes the radio tiles that follow it and lays them out itself, inset by C and
        // L from its corner. Its node is a column holding the radios directly, with no row nodes
        // between.
        if (t.type == TILE_RADIO_CLUSTER) {
            MtUniRecord* cluster = NewColumnNode(row);
            set(cluster, "top", y);
            set(cluster, "left", x);
            set(cluster, "box", i);
            set(cluster, "tile", i);
            int rx = x + m_C, ry = y + m_L;
            int j = i + 1, last = -1;
            while (j < m_tileCount && (m_tiles[j].type == TILE_RADIO || m_tiles[j].type == TILE_ROW_END)) {
                if (m_tiles[j].type == TILE_ROW_END) {
                    // A row end belongs to the cluster only when another radio follows. Otherwise
                    // it is left for the outer loop, where it ends the row containing the cluster.
                    if (j + 1 >= m_tileCount || m_tiles[j + 1].type != TILE_RADIO) break;
                    ry += m_M + m_L;
                    rx = x + m_C;
                    ++j;
                    continue;
                }
                TileRecord& r = m_tiles[j];
                if (r.control) {
                    RECT now = window_rect_in(r.control, m_window);
                    // Width in characters plus 25 pixels: 10 characters at C = 6 give 85.
                    int rw = m_C * r.width + 25, rh = now.bottom - now.top;
                    if (r.value.buffer[0]) r.control->SetWindowText(r.label.buffer);
                    r.control->MoveWindow(rx, ry, rw, rh, FALSE);
                    MtUniRecord* node = NewTileNode(cluster);
                    set(node, "tile", j);
                    set(node, "top", ry);
                    set(node, "left", rx);
                    set(node, "height", rh);
                    set(node, "width", rw);
                    if (r.width == 0) set(node, "resize", 1);
                    rx += rw + m_M;
                    ApplyFont(j);
                    r.control->RedrawWindow();
                    r.control->ShowWindow(SW_SHOW);
                }
                last = j;
                ++j;
            }
            if (last >= 0 && m_tiles[last].value.buffer[0]) {
                rx += m_C;
                ry += m_M + m_L;
            }
            set(cluster, "height", ry - y);
            set(cluster, "width", rx - x);
            h = std::max(h, ry - y);
            if (t.control) {
                t.control->MoveWindow(x, y, rx - x, ry - y, FALSE);
                ApplyFont(i);
                t.control->ShowWindow(SW_SHOW);
            }
            x = rx + m_M;
            // j is the first tile not taken by the cluster, so the loop increment lands on it.
            i = j - 1;
            continue;
        }
        // A tile without a control gets no node and takes no space.
        if (!t.control) continue;
        if ((t.type == TILE_TEXT || t.type == TILE_BUTTON || t.type == TILE_EDIT) && t.value.buffer[0])
            t.control->SetWindowText(t.value.buffer);
        // For toggles and radios the text comes from label; value only decides whether it is
        // written.
        if ((t.type == TILE_TOGGLE || t.type == TILE_RADIO) && t.value.buffer[0]) t.control->SetWindowText(t.label.buffer);
        RECT now = window_rect_in(t.control, m_window);
        int th = now.bottom - now.top;
        h = std::max(h, th);
        int tw;
        // Image widths are already pixels; the other widths are characters, scaled by widthFactor
        // and truncated.
        if (t.type == TILE_IMAGE) tw = t.width;
        else if (t.type == TILE_TOGGLE) tw = static_cast<int>(m_C * t.width * t.widthFactor) + 25;
        else tw = static_cast<int>(m_C * t.width * t.widthFactor);
        t.control->MoveWindow(x, y, tw, th, FALSE);
        MtUniRecord* node = NewTileNode(row);
        set(node, "tile", i);
        set(node, "top", y);
        set(node, "left", x);
        set(node, "height", th);
        set(node, "width", tw);
        // Marks the tile as a candidate for widening. A width of 0 leaves it with no width of its
        // own (25 pixels for a toggle) until StretchTiles runs.
        if (t.width == 0 || t.stretch) set(node, "resize", 1);
        x += tw + m_M;
        ApplyFont(i);
        t.control->RedrawWindow();
        t.control->ShowWindow(SW_SHOW);
    }
    W = std::max(W, x + m_M - static_cast<int>(area.left));
    area.right = area.left - m_M + W;
    area.bottom = y + h + m_M;
    set(row, "height", h);
    set(row, "width", x + m_M - area.left);
    set(column, "height", y + h + m_M - area.top);
    set(column, "width", W - m_M);
    return i;
}

// --- stretching -----------------------------------------------------------------------------

void EZDialog::ShiftNode(int dx, const char* name)
{
    MtUniRecord* node = m_layoutRoot ? m_layoutRoot->FindRecord(name) : nullptr;
    if (!node) return;
    set(node, "left", get(node, "left") + dx);
    if (is_type(node, "tile")) set(node, "modified", 1);
    // The scan can start at the node itself because its children come later in the chain.
    for (MtUniRecord* r = node; r; r = r->GetNext()) {
        if (!has(r, "parent") || text_of(r, "parent") != name) continue;
        if (is_type(r, "tile")) {
            set(r, "left", get(r, "left") + dx);
            set(r, "modified", 1);
        } else {
            ShiftNode(dx, r->GetName());
        }
    }
}

// Hands spare width down from columns to rows to tiles, working only on node fields, then moves
// the affected windows once and discards the chain. It needs the nodes PlaceTiles has just built.
void EZDialog::StretchTiles()
{
    MtUniRecord* root = m_layoutRoot;
    // Marks every ancestor of a stretching tile, since spare width can reach the tile only through
    // nodes that are marked themselves.
    for (MtUniRecord* r = root; r; r = r->GetNext()) {
        if (!get(r, "resize")) continue;
        for (MtUniRecord* p = r; p && has(p, "parent");) {
            p = root->FindRecord(text_of(p, "parent").c_str());
            if (p) set(p, "resize", 1);
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (MtUniRecord* r = root; r; r = r->GetNext()) {
            // Each node is handled once. Parents come first in the chain, so a node's extra_space
            // is already set when its turn comes.
            if (get(r, "resize") != 1 || has(r, "processed")) continue;
            std::vector<MtUniRecord*> kids = children_of(root, r);
            if (is_type(r, "column")) {
                int T = 0;
                if (!has(r, "extra_space")) {
                    // A column given no extra space still evens out its rows: the widest child
                    // sets the target for the others.
                    for (MtUniRecord* k : kids) T = std::max(T, get(k, "width"));
                } else {
                    // A framed column 76 wide with 30 extra and M = 4 offers its rows 102.
                    T = get(r, "width") + get(r, "extra_space") - (has(r, "box") ? m_M : 0);
                }
                set(r, "max_width", T);
                for (MtUniRecord* k : kids) {
                    // Gaps of half a character or less are ignored; at C = 6 a gap of 3 stays and
                    // one of 4 is filled.
                    if (get(k, "resize") == 1 && T - get(k, "width") > m_C / 2) {
                        set(k, "extra_space", T - get(k, "width"));
                        changed = true;
                    }
                }
            } else if (is_type(r, "row")) {
                int E = get(r, "extra_space");
                std::vector<MtUniRecord*> sharing;
                int S = 0;
                for (MtUniRecord* k : kids)
                    if (get(k, "resize") == 1) {
                        sharing.push_back(k);
                        S += get(k, "width");
                    }
                int n = static_cast<int>(sharing.size());
                if (n > 0) {
                    // The stretching children aim at one common width, not at equal growth. Widths
                    // 20 and 100 with E = 30 give 75; the 100 is over that and drops out, leaving
                    // (30 + 20) / 1 = 50 for the other.
                    int share = (E + S) / n;
                    for (bool again = true; again;) {
                        again = false;
                        for (auto it = sharing.begin(); it != sharing.end(); ++it) {
                            if (get(*it, "width") <= share) continue;
                            set(*it, "resize_up", 0);
                            S -= get(*it, "width");
                            --n;
                            sharing.erase(it);
                            if (n > 0 && S >= 1) {
                                share = (E + S) / n;
                                again = true;
                            }
                            // The erase invalidates the iterator, so the scan must stop here and
                            // start over with the new share.
                            break;
                        }
                    }
                    // s is the growth of the children further left. Each child is shifted by it
                    // before its own growth is added, so a child that grows keeps its left edge
                    // relative to its neighbour.
                    int s = 0;
                    for (MtUniRecord* k : kids) {
                        int d = share - get(k, "width");
                        if (get(k, "resize") == 1 && !has(k, "resize_up") && d > 0) {
                            ShiftNode(s, k->GetName());
                            if (is_type(k, "tile")) {
                                set(k, "width", get(k, "width") + d);
                                set(k, "modified", 1);
                            } else {
                                set(k, "extra_space", d);
                                changed = true;
                            }
                            s += d;
                        } else if (s) {
                            ShiftNode(s, k->GetName());
                        }
                    }
                }
            }
            set(r, "processed", 1);
        }
    }
    // Frames follow their columns, so they are always moved again, whether or not anything
    // stretched.
    for (MtUniRecord* r = root; r; r = r->GetNext())
        if (has(r, "box")) set(r, "modified", 1);
    for (MtUniRecord* r = root; r; r = r->GetNext()) {
        if (!get(r, "modified")) continue;
        int index = get(r, "tile");
        int width = get(r, "width");
        // 0 means either tile 0 or a node without a tile field, such as a framed column. For tile
        // 0 the box field is absent too, so the index stays 0; for a frame it gives the marker
        // that owns the control.
        if (index == 0) {
            index = get(r, "box");
            width += get(r, "extra_space");
        }
        if (index < 0 || index >= m_tileCount || !m_tiles[index].control) continue;
        int height = get(r, "height");
        // For a drop-down combo box the measured height is that of the closed control, while
        // MoveWindow takes the height including the list: 21 becomes 105.
        if (m_tiles[index].type == TILE_COMBO) height *= 5;
        m_tiles[index].control->MoveWindow(get(r, "left"), get(r, "top"), width, height, FALSE);
    }
    MtUniRecord::DeleteChain(&m_layoutRoot);
    // Names must start at "1" again for the next run, together with the emptied chain.
    m_nodeCounter = 0;
}

// Point-number lists and the TARNEX tags that tie drawn entities to their points.
//
// A PointNumberList holds the names of the points one entity was made from, in the order they
// were added, and an extra text (the code name of the drawn figure). Its text form joins the
// names with commas and writes runs of consecutive numbers as ranges ("1-3,5,7-8,A12,9").
//
// The TARNEX tag of an entity is its extended data of the application "TARNEX":
//   1001 "TARNEX", 1000 coordinate-file name (may be empty), then, only for a non-empty point
//   text: the text as one 1000 string when shorter than 504 characters, else 1002 "{", 1000
//   pieces of 502 characters each followed by the byte 7, the rest as a last 1000 piece, 1002 "}";
//   then 1000 the extra text (may be empty).
#pragma once
#include "util/qlstring.h"

#include "cadhost/adscodes.h"

#include <string_view>
#include <unordered_set>

// One point name of a list; created with new and owned by its list.
struct PointNumberNode {
    qlString text;
    PointNumberNode* next = nullptr;

    explicit PointNumberNode(const char* name) : text(name) {}
    PointNumberNode(const PointNumberNode&) = delete;
    PointNumberNode& operator=(const PointNumberNode&) = delete;
};

// The point names of one drawn entity. Owns its nodes; not copyable.
class PointNumberList {
public:
    PointNumberList() = default;
    ~PointNumberList();
    PointNumberList(const PointNumberList&) = delete;
    PointNumberList& operator=(const PointNumberList&) = delete;

    // Delete every node; the extra text stays.
    void Clear();
    void RemoveAll();
    // Appends the name unless a node holds exactly the same text (case-sensitive).
    void AddUnique(const char* name);
    // 1 when a node holds exactly that text, else 0.
    int Contains(const char* name) const;
    // The list becomes a, b (no duplicate test).
    void SetPair(const char* a, const char* b);
    void SetExtra(const char* text);
    const char* GetExtra() const { return extra.buffer; }
    // Clears the list; when the entity has a TARNEX tag the list becomes one node holding the
    // tag's whole point text and the extra text becomes the tag's. Otherwise the list stays
    // empty and the extra text unchanged.
    void ReadFromEntity(ads_name entity);
    // Appends the text form of the nodes to out (callers pass an empty text).
    void BuildText(qlString* out) const;

    const PointNumberNode* First() const { return first; }
    int Count() const { return count; }

private:
    static constexpr int kWalkedNames = 32;  // longer lists keep the set of their names

    void Append(const char* name);

    PointNumberNode* first = nullptr;  // owned chain
    PointNumberNode* last = nullptr;
    int count = 0;
    std::unordered_set<std::string_view> names;  // the nodes' texts, once count > kWalkedNames
    qlString extra;
};

// 1 when the text is not empty and every character is a decimal digit, else 0.
int is_all_digits(const char* text);

// Writes the list's tag on the entity (its text form built from an empty text, crdName as the
// coordinate file, the list's extra text). With an entity-record list nothing is written.
void tag_entity(ads_name entity, const char* crdName, PointNumberList* list, void* entityList);
// The same tag, built once, on every entity of the selection set in index order.
void tag_selection_set(ads_name ss, const char* crdName, PointNumberList* list, void* entityList);

// Entities made by a maker: lastBefore is what acdbEntLast answered just before the maker ran (a
// null name when the drawing had no entity). 1 with the new last entity in made when the maker
// made one, else 0 (a failed maker leaves the old last entity, which belongs to someone else).
int entity_made_since(const ads_name lastBefore, ads_name made);
// The drawing's last entity now, or a null name when there is none.
void last_entity_or_null(ads_name last);
// tag_entity on the entity a maker just made; nothing when it made none. 1 when one was tagged.
int tag_new_entity(const ads_name lastBefore, const char* crdName, PointNumberList* list, void* entityList);

// A selection set of the drawing: its members in the order they were added, each once, and the
// place of every member, so that a member is found without walking the set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace cadhost::db {

class SelectionSet {
public:
    SelectionSet() = default;
    // The handles, each given once, in their order.
    explicit SelectionSet(std::vector<uint64_t> members);

    // Appends h; false (and nothing changes) when it is a member already.
    bool Add(uint64_t h);
    // Removes h, the later members moving up by one; false when it is no member.
    bool Remove(uint64_t h);
    const std::vector<uint64_t>& Members() const { return members_; }
    size_t Size() const { return members_.size(); }

private:
    // Handle equality, counted (cadhost::selection_member_comparisons).
    struct SameHandle {
        bool operator()(uint64_t a, uint64_t b) const;
    };
    std::vector<uint64_t> members_;
    std::unordered_map<uint64_t, size_t, std::hash<uint64_t>, SameHandle> place_;
};

}  // namespace cadhost::db

// Point names stepped to their neighbours, and point nodes.
#include "drawing/point_names.h"

#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "util/cstring_helpers.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Letter tails are stepped one place at a time; larger steps stop here.
constexpr long kMaxLetterSteps = 1000000;

bool number_char(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-'; }
bool has_number_char(const std::string& s)
{
    for (char c : s)
        if (number_char(c)) return true;
    return false;
}
bool letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

struct NameParts {
    std::string head, number, tail;
};

NameParts split_name(const std::string& name)
{
    NameParts p;
    size_t i = 0;
    while (i < name.size() && !number_char(name[i])) ++i;
    p.head = name.substr(0, i);
    size_t j = i;
    while (j < name.size() && number_char(name[j])) ++j;
    p.number = name.substr(i, j - i);
    p.tail = name.substr(j);
    return p;
}

// One step of a letter tail: the last letter that can be raised is raised; false when none can.
bool raise_letter_tail(std::string& tail)
{
    for (size_t k = tail.size(); k-- > 0;) {
        const char c = tail[k];
        if (letter(c) && letter(static_cast<char>(c + 1))) {
            tail[k] = static_cast<char>(c + 1);
            return true;
        }
    }
    return false;
}

void wrap_letter_tail(std::string& tail)
{
    for (char& c : tail) {
        if (c == 'Z') c = 'A';
        else if (c == 'z') c = 'a';
    }
}

std::string step_name(const std::string& name, long step, int depth);

// atol without its overflow: a number beyond the range of long is held at the range's end.
long number_value(const std::string& number) { return std::strtol(number.c_str(), nullptr, 10); }

long add_saturated(long n, long step)
{
    long sum;
    if (!__builtin_add_overflow(n, step, &sum)) return sum;
    return step > 0 ? LONG_MAX : LONG_MIN;
}

std::string step_numbered(const NameParts& p, long step, int depth)
{
    long n = number_value(p.number);
    std::string tail = p.tail;
    if (has_number_char(tail)) {
        tail = step_name(tail, step, depth + 1);
    } else if (tail.empty() || !p.head.empty()) {
        n = add_saturated(n, step);
    } else {
        for (long s = 0; s < step && s < kMaxLetterSteps; ++s) {
            if (raise_letter_tail(tail)) continue;
            wrap_letter_tail(tail);
            n = add_saturated(n, 1);
        }
    }
    return p.head + std::to_string(n) + tail;
}

std::string step_unnumbered(const std::string& name, long step)
{
    if (step == 0) return name;
    if (step < 0) {
        // Backwards: a single letter other than 'A' or 'a' becomes the letter before it.
        if (name.size() == 1 && letter(name[0]) && name[0] != 'A' && name[0] != 'a') return std::string(1, name[0] - 1);
        return name;
    }
    if (step < 2) {
        if (name.size() == 1 && name[0] != 'Z' && name[0] != 'z') return std::string(1, static_cast<char>(name[0] + 1));
        return name + "2";
    }
    return name + std::to_string(step);
}

std::string step_name(const std::string& name, long step, int depth)
{
    const NameParts p = split_name(name);
    // A tail holds fewer characters than its name, so the nesting ends; the bound is a guard.
    if (p.number.empty() || depth > kPointNameMax) return p.number.empty() ? step_unnumbered(name, step) : name;
    return step_numbered(p, step, depth);
}

}  // namespace

PointNode* new_point_node()
{
    auto* node = static_cast<PointNode*>(acad_malloc(sizeof(PointNode)));
    if (!node) {
        acutPrintf("UNABLE TO ALLOCATE MEMORY FOR NEW POINT !");
        return nullptr;
    }
    std::memset(node, 0, sizeof *node);
    node->kind = 1;
    return node;
}

void increment_point_name(char* name, size_t size, long step)
{
    if (!name || size == 0) return;
    std::string text(name, strnlen(name, size));
    if (text.size() > static_cast<size_t>(kPointNameMax)) text.resize(kPointNameMax);
    bounded_copy(name, size, step_name(text, step, 0).c_str());
}

void increment_point_name(char* name, long step) { increment_point_name(name, kPointNameBufferSize, step); }

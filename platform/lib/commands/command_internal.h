// Inside the command interpreter: answers, the answer stream, entity lists and the command table.
#pragma once
#include "../db/drawing.h"
#include "cadhost/adscodes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cadhost::cmd {

// Whether word, upper-cased, is name (upper case).
inline bool same_upper(std::string_view word, std::string_view name)
{
    if (word.size() != name.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (db::ascii_upper(word[i]) != name[i]) return false;
    return true;
}

// One answer given to a command.
struct Token {
    enum Kind { Word, Point, Number, Name, Picks, Selection } kind = Word;
    std::string text;                 // Word
    double pt[3] = {0, 0, 0};         // Point, Selection (pick point)
    bool is3d = false;
    double value = 0;                 // Number
    long name[2] = {0, 0};            // Name, Picks, Selection
    std::string shown() const;        // as the transcript echoes it
    void append_shown(std::string& out) const;
};

// Reads a chain into tokens. False with a message for a type the command line cannot take.
bool tokens_of_chain(const resbuf* rb, std::vector<Token>& out, std::string& error);
// Runs the answers of one call as acedCmd does after reading its chain (none: Esc).
int run_tokens(std::vector<Token> tokens);

// The answers of one call, read by a command in order.
class Answers {
public:
    explicit Answers(std::vector<Token> t) : tokens_(std::move(t)) {}
    bool at_end() const { return pos_ >= tokens_.size(); }
    const Token* peek() const { return at_end() ? nullptr : &tokens_[pos_]; }
    const Token* next();
    // Helpers that read one answer of a kind; false (nothing consumed) when the next answer is not one.
    bool enter();                                 // the empty word
    bool word(std::string& out);                  // a non-empty word
    bool option(const char* name, size_t abbrev); // a word abbreviating the option (after '_' prefixes)
    bool point(double out[3]);                    // a point (2D at ELEVATION) or "x,y[,z]"
    bool number(double& out);                     // a number or a numeric word
    bool entity(long out[2], double pick[3], bool* picked);  // a name or a selection
    // The transcript's echo: " answer" for each answer consumed since start_echo.
    void start_echo() { echoFrom_ = pos_; }
    std::string echo() const;
    void append_echo(std::string& out) const;
private:
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    size_t echoFrom_ = 0;
};

// The outcome of running (part of) a command.
enum class Outcome { Done, Pending, Failed };

// A command that can stay open across calls (PLINE).
class PendingCommand {
public:
    virtual ~PendingCommand() = default;
    // Takes further answers; Done when it ended, Pending when it wants more, Failed on a bad answer.
    virtual Outcome resume(Answers& a) = 0;
    // Esc: what the host keeps of it.
    virtual void cancel() = 0;
    virtual std::string name() const = 0;
};

// A command: reads its answers; may hand back a pending command.
using CommandFn = std::function<Outcome(Answers& a, std::unique_ptr<PendingCommand>* pending)>;

// Reports a bad or missing answer in the host's words; returns Failed.
Outcome fail(const std::string& message);
Outcome missing(Answers& a);  // "*Invalid*" when an answer is there, else a cancelled prompt

// Number groups made in place at the end of a list, as make_int, make_real and make_pt make them.
inline void add_integer(db::Groups& gs, int code, int v)
{
    db::Group& g = gs.emplace_back();
    g.code = code;
    g.num = value_kind(code) == ValueKind::Short ? static_cast<short>(v) : static_cast<int32_t>(v);
}
inline void add_real(db::Groups& gs, int code, double v)
{
    db::Group& g = gs.emplace_back();
    g.code = code;
    g.pt[0] = v;
}
inline void add_point(db::Groups& gs, int code, const double p[3])
{
    db::Group& g = gs.emplace_back();
    g.code = code;
    g.pt[0] = p[0];
    g.pt[1] = p[1];
    g.pt[2] = p[2];
}

// Builds the data list of a new entity; the current colour, linetype and space are added.
class EntityList {
public:
    // withCurrent: add CECOLOR, CELTYPE and the paper-space flag (not for sub-entities).
    explicit EntityList(const char* type, bool withCurrent = true);
    explicit EntityList(const db::Group& type, bool withCurrent = true);  // the (0 . type) group made once
    ~EntityList();  // its room is kept for the next list
    EntityList(const EntityList&) = delete;
    EntityList& operator=(const EntityList&) = delete;
    EntityList& str(int code, std::string_view s);
    // A group made before (its text already shared).
    EntityList& group(const db::Group& g)
    {
        groups_.push_back(g);
        return *this;
    }
    // The number groups are made in place, as make_int, make_real and make_pt make them.
    EntityList& integer(int code, int v)
    {
        add_integer(groups_, code, v);
        return *this;
    }
    EntityList& real(int code, double v)
    {
        add_real(groups_, code, v);
        return *this;
    }
    EntityList& point(int code, const double p[3])
    {
        add_point(groups_, code, p);
        return *this;
    }
    EntityList& point(int code, double x, double y, double z);
    // acdbEntMake of the list (made from the groups directly, as acdbEntMake reads its chain).
    int make();
    // The list of another entity begun in this one's room (after make).
    EntityList& restart(const db::Group& type, bool withCurrent);
    // A list in normal form (see db::make_entity_in_normal_form): begun with the AcDbEntity marker
    // and (withCurrent) the current space, linetype and colour in their places (a list given a
    // layer is begun without them); then made without normalizing it again.
    EntityList& begin_normal_form();
    int make_in_normal_form();
private:
    db::Groups groups_;
    bool withCurrent_ = true;
};

// The data of a new entity in normal form, from its AcDbEntity marker on, made in a room of its own
// that becomes the record's data (see db::make_entity_from_normal_data): begun with the marker, the
// current space, CLAYER's layer, the current linetype and colour; made as EntityList makes the same
// list in normal form.
class NormalData {
public:
    // more: how many groups follow the current ones (the room is made just as large).
    NormalData(const db::Group& type, size_t more);
    NormalData(const NormalData&) = delete;
    NormalData& operator=(const NormalData&) = delete;
    NormalData& group(const db::Group& g)
    {
        data_.push_back(g);
        return *this;
    }
    NormalData& integer(int code, int v)
    {
        add_integer(data_, code, v);
        return *this;
    }
    NormalData& real(int code, double v)
    {
        add_real(data_, code, v);
        return *this;
    }
    NormalData& point(int code, const double p[3])
    {
        add_point(data_, code, p);
        return *this;
    }
    NormalData& str(int code, std::string_view s);
    int make();  // once
private:
    const db::Group& type_;
    db::Groups data_;
};

// The echo of a command run without the command line, as run_answers echoes it: "\nCommand: NAME",
// then each answer as Answers echoes it; print writes it unless CMDECHO is 0 (then none is made).
class CommandEcho {
public:
    explicit CommandEcho(const char* name);
    ~CommandEcho();
    CommandEcho(const CommandEcho&) = delete;
    CommandEcho& operator=(const CommandEcho&) = delete;
    CommandEcho& word(std::string_view w);  // the empty word shows as ""
    CommandEcho& point(const double p[3]);    // a 3D point
    CommandEcho& plan_point(const double p[2]);  // a 2D point
    CommandEcho& number(double v);
    void print();
private:
    void coordinates(const double* p, int count);
    // The end of the line with n chars free after it.
    char* room(size_t n)
    {
        if (used_ + n > room_->size()) grow(n);
        return room_->data() + used_;
    }
    void grow(size_t n);
    void append(std::string_view s);
    bool on_;
    bool shared_ = false;  // room_ is the room kept for every echo
    std::string own_;      // the room of an echo made while another is open
    std::string* room_ = &own_;  // the line is its first used_ chars
    size_t used_ = 0;
};

// A number system variable for the commands, read again only after the variables changed.
class SysvarNumber {
public:
    SysvarNumber(const char* name, double fallback) : name_(name), fallback_(fallback) {}
    double get();
private:
    const char* name_;
    double fallback_;
    bool known_ = false;
    uint64_t readAt_ = 0;  // sysvar_changes() when read
    double value_ = 0;
};

// The elevation of 2D answers.
double current_elevation();
// Colour answers: 1..255, "BYLAYER" (256), "BYBLOCK" (0) or a colour name; -1 when not one.
int colour_number(const std::string& word);
// Parses a real number word.
bool number_word(const std::string& s, double& v);

// Command families.
void register_draw_commands(std::vector<std::pair<std::string, CommandFn>>& table);
void register_modify_commands(std::vector<std::pair<std::string, CommandFn>>& table);
void register_text_commands(std::vector<std::pair<std::string, CommandFn>>& table);
void register_table_commands(std::vector<std::pair<std::string, CommandFn>>& table);
void register_view_commands(std::vector<std::pair<std::string, CommandFn>>& table);
void reset_view_history();

// Block definitions read from symbol drawings (DXF). True when the block exists afterwards.
bool load_block_file(const std::string& blockName, const std::string& folder);

}  // namespace cadhost::cmd

// Reader of DCL files.
#include "dcl_file.h"

#include <cctype>

namespace cadhost {
namespace {

// A default Token is End, which next returns at the end of the text and on every call after that.
struct Token {
    enum Kind { Word, String, Punct, End } kind = End;
    std::string text;
    int line = 0;
};

class Lexer {
public:
    explicit Lexer(const std::string& t) : text_(t) {}

    Token next()
    {
        skip();
        Token t;
        t.line = line_;
        if (pos_ >= text_.size()) return t;
        char c = text_[pos_];
        if (c == '"') {
            t.kind = Token::String;
            ++pos_;
            // An unterminated string runs to the end of the text. pos_ then stands one past the
            // size, which the bounds tests in next and skip allow for.
            while (pos_ < text_.size() && text_[pos_] != '"') {
                char d = text_[pos_++];
                if (d == '\\' && pos_ < text_.size()) {
                    char e = text_[pos_++];
                    // Only n and t have a special meaning; any other escaped character stands for
                    // itself, which is how a quote or a backslash gets into a string.
                    d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                if (d == '\n') ++line_;
                t.text += d;
            }
            ++pos_;
            return t;
        }
        if (c == ':' || c == '{' || c == '}' || c == ';' || c == '=') {
            t.kind = Token::Punct;
            t.text = c;
            ++pos_;
            return t;
        }
        // skip and the tests above leave a character that belongs to a word, so at least one is
        // consumed and the lexer always moves on. Comments are recognized only between tokens:
        // "a//b" is a single word.
        t.kind = Token::Word;
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) &&
               std::string(":{};=\"").find(text_[pos_]) == std::string::npos)
            t.text += text_[pos_++];
        return t;
    }

private:
    void skip()
    {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (text_.compare(pos_, 2, "//") == 0) {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (text_.compare(pos_, 2, "/*") == 0) {
                size_t end = text_.find("*/", pos_ + 2);
                for (size_t i = pos_; i < (end == std::string::npos ? text_.size() : end); ++i)
                    if (text_[i] == '\n') ++line_;
                pos_ = end == std::string::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // Only a reference: the text must outlive the lexer. In parse_dcl the parser is a temporary
    // that is gone before the caller's text.
    const std::string& text_;
    size_t pos_ = 0;
    int line_ = 1;
};

DclTile button(const char* key, const char* label, bool isDefault, bool isCancel)
{
    DclTile t;
    t.type = "button";
    t.attrs["key"] = key;
    t.attrs["label"] = label;
    // The flags are written only when true, because readers treat a missing attribute as false.
    if (isDefault) t.attrs["is_default"] = "true";
    if (isCancel) t.attrs["is_cancel"] = "true";
    return t;
}

// The standard rows of the DCL base file; false when the name is none of them.
bool standard_row(const std::string& name, std::vector<DclTile>& out)
{
    // The error tile has no label or value, so it starts empty until the program sets it.
    DclTile error;
    error.type = "text";
    error.attrs["key"] = "error";
    if (name == "ok_only") out = {button("accept", "OK", true, true)};
    else if (name == "ok_cancel") out = {button("accept", "OK", true, false), button("cancel", "Cancel", false, true)};
    else if (name == "ok_cancel_help")
        out = {button("accept", "OK", true, false), button("cancel", "Cancel", false, true), button("help", "Help...", false, false)};
    else if (name == "ok_cancel_help_errtile")
        out = {button("accept", "OK", true, false), button("cancel", "Cancel", false, true),
               button("help", "Help...", false, false), error};
    else if (name == "errtile") out = {error};
    else if (name == "spacer" || name == "spacer_0" || name == "spacer_1") out = {};
    else return false;
    // Spacers also arrive here, with an empty row: the name is known but adds no tiles.
    return true;
}

// Recursive descent with one token of lookahead: tok_ is the current token, not yet consumed, and
// the constructor loads the first one.
class Parser {
public:
    explicit Parser(const std::string& text) : lex_(text) { advance(); }

    // On failure, out keeps the dialogs completed before the error.
    bool parse(DclFile& out, std::string& error)
    {
        while (tok_.kind != Token::End) {
            if (tok_.kind == Token::Word && tok_.text == "@include") {  // other files are not read
                // Drops the word and the file name after it; the semicolon is optional.
                advance();
                advance();
                if (is(";")) advance();
                continue;
            }
            if (tok_.kind != Token::Word) return fail("a definition name expected", error);
            std::string name = tok_.text;
            advance();
            if (!expect(":", error)) return false;
            DclTile tile;
            if (!read_typed_tile(tile, error)) return false;
            // Stored only once the body is complete, so a definition cannot contain itself and
            // copies stay finite. A repeated name replaces the earlier one for later uses.
            definitions_[name] = tile;
            // The type may be inherited: a definition based on an earlier dialog has the type
            // "dialog" and is listed as well.
            if (tile.type == "dialog") out.dialogs[name] = tile;
        }
        return true;
    }

private:
    void advance() { tok_ = lex_.next(); }
    bool is(const char* p) const { return tok_.kind == Token::Punct && tok_.text == p; }

    bool fail(const std::string& what, std::string& error)
    {
        // Gives the line of the unexpected token, so a missing semicolon is often reported on the
        // line that follows it.
        error = "line " + std::to_string(tok_.line) + ": " + what;
        return false;
    }

    bool expect(const char* p, std::string& error)
    {
        if (!is(p)) return fail(std::string("'") + p + "' expected", error);
        advance();
        return true;
    }

    // "type { body }" after a ':'; a type that names an earlier definition starts from a copy of it.
    bool read_typed_tile(DclTile& tile, std::string& error)
    {
        if (tok_.kind != Token::Word) return fail("a tile type expected", error);
        auto def = definitions_.find(tok_.text);
        // The copy brings type, attributes and children, and the body then overrides or adds.
        // After "big : button { width = 20; }", the tile ": big { key = a; }" has type button,
        // width 20 and key a.
        if (def != definitions_.end()) tile = def->second;
        else tile.type = tok_.text;
        advance();
        if (!expect("{", error)) return false;
        return read_body(tile, error);
    }

    bool read_body(DclTile& tile, std::string& error)
    {
        for (;;) {
            if (tok_.kind == Token::End) return fail("'}' expected", error);
            if (is("}")) {
                advance();
                return true;
            }
            if (is(":")) {
                advance();
                DclTile child;
                if (!read_typed_tile(child, error)) return false;
                tile.children.push_back(child);
                continue;
            }
            if (tok_.kind != Token::Word) return fail("an attribute or tile expected", error);
            // Kept because the next token decides its meaning: ';' makes it a reference, '=' an
            // attribute.
            std::string name = tok_.text;
            advance();
            if (is(";")) {  // a reference to a definition or a standard row
                advance();
                std::vector<DclTile> row;
                auto def = definitions_.find(name);
                // The file's own definitions come first, so a file can redefine a standard name
                // such as ok_cancel.
                if (def != definitions_.end()) tile.children.push_back(def->second);
                else if (standard_row(name, row)) tile.children.insert(tile.children.end(), row.begin(), row.end());
                else return fail("unknown tile " + name, error);
                continue;
            }
            if (!expect("=", error)) return false;
            if (tok_.kind != Token::Word && tok_.kind != Token::String) return fail("a value expected", error);
            // Quoted and bare values are stored alike, so true and "true" are equal. The last
            // assignment wins, also over an inherited one.
            tile.attrs[name] = tok_.text;
            advance();
            if (!expect(";", error)) return false;
        }
    }

    Lexer lex_;
    Token tok_;
    std::map<std::string, DclTile> definitions_;
};

}  // namespace

bool parse_dcl(const std::string& text, DclFile& out, std::string& error)
{
    return Parser(text).parse(out, error);
}

}  // namespace cadhost

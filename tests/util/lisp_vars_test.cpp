/*
 * Checks the helpers that carry values between AutoLISP symbols, system variables, resbuf chains
 * and C++ strings or numbers. A typical test builds a chain, stores it under a symbol with put and
 * reads it back through a typed getter. Symbols, system variables and the transcript belong to
 * cadhost and outlive a test, so the fixture clears symbols on both sides of each test and resets
 * system variables after it. The later tests cover module names built from the moltver symbol,
 * deep copies of chains, and long text split over several string buffers.
 */
#include "util/lisp_vars.h"
#include "util/qlstring.h"

#include "cadhost/arx.h"
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Releases the chain once it is stored, so the caller must not use value again. A null value
// leaves the symbol unset, which the tests use for the case without a value.
void put(const char* name, resbuf* value)
{
    acedPutSym(name, value);
    acutRelRb(value);
}

class LispVarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        cadhost::clear_symbols();
    }
    void TearDown() override
    {
        cadhost::clear_symbols();
        cadhost::reset_sysvars();
        // The native function defined by the osnap test captures a local vector by reference, so
        // it must not stay callable after that test ends.
        cadhost::undefine_native("vx:set_pointsnap");
    }
};

TEST_F(LispVarsTest, StringsByType)
{
    struct Case {
        resbuf* value;
        int ok;
        const char* text;
    };
    // Integers turn into plain decimal text and reals get six decimals, so 2.5 reads as 2.500000.
    // RTT and an unset symbol have no text form and give 0.
    const Case cases[] = {
        {acutBuildList(RTSTR, "c:\\user\\", 0), 1, "c:\\user\\"},
        {acutBuildList(RTSHORT, -12, 0), 1, "-12"},
        {acutBuildList(RTLONG, 70000, 0), 1, "70000"},
        {acutBuildList(RTREAL, 2.5, 0), 1, "2.500000"},
        {acutBuildList(RTT, 0), 0, ""},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        put("v", c.value);
        // The old content proves that a failed read empties the output instead of leaving stale
        // text in it.
        char out[32] = "junk";
        EXPECT_EQ(get_lisp_str(out, sizeof out, "v"), c.ok) << c.text;
        EXPECT_STREQ(out, c.text);
        qlString q("junk");
        EXPECT_EQ(get_lisp_qlstring(&q, "v"), c.ok);
        EXPECT_STREQ(q.buffer, c.text);
    }
}

// Regression: the text was copied whole into the caller's buffer.
TEST_F(LispVarsTest, StringIsCutToTheBufferAndWholeInAQlString)
{
    std::string range(600, '1');
    put("rons", acutBuildList(RTSTR, range.c_str(), 0));
    char small[8];
    std::memset(small, 'Z', sizeof small);
    // The size passed is 5 although the array has 8 bytes: four characters and the terminator fill
    // indexes 0 to 4, and the 'Z' at index 5 must survive. A cut text still counts as success.
    EXPECT_EQ(get_lisp_str(small, 5, "rons"), 1);
    EXPECT_STREQ(small, "1111");
    EXPECT_EQ(small[5], 'Z');
    qlString whole;
    EXPECT_EQ(get_lisp_qlstring(&whole, "rons"), 1);
    EXPECT_EQ(std::string(whole.buffer), range);
}

TEST_F(LispVarsTest, LspdirFallsBackOnlyForItsExactName)
{
    put("cc_lspdir$", acutBuildList(RTSTR, "c:\\family\\", 0));
    char out[64];
    // lspdir$ is not set yet, so the value comes from cc_lspdir$. The fallback compares the name
    // exactly, which is why LSPDIR$ gets nothing.
    EXPECT_EQ(get_lisp_str(out, sizeof out, "lspdir$"), 1);
    EXPECT_STREQ(out, "c:\\family\\");
    EXPECT_EQ(get_lisp_str(out, sizeof out, "LSPDIR$"), 0);
    qlString q;
    EXPECT_EQ(get_lisp_qlstring(&q, "lspdir$"), 1);
    EXPECT_STREQ(q.buffer, "c:\\family\\");
    // Once lspdir$ has a value of its own, that value wins over cc_lspdir$.
    put("lspdir$", acutBuildList(RTSTR, "c:\\own\\", 0));
    EXPECT_EQ(get_lisp_str(out, sizeof out, "lspdir$"), 1);
    EXPECT_STREQ(out, "c:\\own\\");
}

TEST_F(LispVarsTest, IntegersAndReals)
{
    long n = 99;
    double d = 99.0;
    put("i", acutBuildList(RTSHORT, -5, 0));
    EXPECT_EQ(get_lisp_int(&n, "i"), 1);
    EXPECT_EQ(n, -5);
    put("i", acutBuildList(RTLONG, 70000, 0));
    EXPECT_EQ(get_lisp_int(&n, "i"), 1);
    EXPECT_EQ(n, 70000);
    // The real getter also accepts both integer types, while the integer getter below refuses 1.5
    // rather than cutting it to 1.
    EXPECT_EQ(get_lisp_real(&d, "i"), 1);
    EXPECT_DOUBLE_EQ(d, 70000.0);
    put("i", acutBuildList(RTSHORT, 12, 0));
    EXPECT_EQ(get_lisp_real(&d, "i"), 1);
    EXPECT_DOUBLE_EQ(d, 12.0);
    put("i", acutBuildList(RTREAL, 1.5, 0));
    EXPECT_EQ(get_lisp_int(&n, "i"), 0);
    EXPECT_EQ(n, 0);
    // Text is not parsed as a number, even when it looks like one; the failed read sets the output
    // to 0.
    put("i", acutBuildList(RTSTR, "7", 0));
    EXPECT_EQ(get_lisp_real(&d, "i"), 0);
    EXPECT_DOUBLE_EQ(d, 0.0);
    EXPECT_EQ(get_lisp_int(&n, "unset"), 0);
}

TEST_F(LispVarsTest, SetLispStr)
{
    set_lisp_str("crdfile2", "c:\\jobs\\a.crd");
    char out[64];
    EXPECT_EQ(get_lisp_str(out, sizeof out, "crdfile2"), 1);
    EXPECT_STREQ(out, "c:\\jobs\\a.crd");
    // An empty symbol name cannot be set, and the failure shows up as a message in the transcript.
    set_lisp_str("", "x");
    EXPECT_NE(cadhost::transcript().find("Unable to set AutoLisp variable\n"), std::string::npos);
}

TEST_F(LispVarsTest, SystemVariables)
{
    // Four bytes leave room for three characters and the terminator, so FENCE-LINES comes back as
    // FEN.
    char layer[4] = "zz";
    EXPECT_EQ(get_sysvar_str(layer, sizeof layer, "CLAYER"), 1);
    EXPECT_STREQ(layer, "0");
    EXPECT_EQ(set_sysvar_str("CLAYER", "FENCE-LINES"), 1);
    EXPECT_EQ(get_sysvar_str(layer, sizeof layer, "clayer"), 1);
    EXPECT_STREQ(layer, "FEN") << "cut to the buffer";
    qlString whole;
    EXPECT_EQ(get_sysvar_qlstring(&whole, "CLAYER"), 1);
    EXPECT_STREQ(whole.buffer, "FENCE-LINES");
    // An unknown system variable leaves the buffer as it was, unlike get_lisp_str, which empties
    // it on failure.
    std::strcpy(layer, "zz");
    EXPECT_EQ(get_sysvar_str(layer, sizeof layer, "NOSUCHVAR"), 0);
    EXPECT_STREQ(layer, "zz");

    double ltscale = 0.0;
    EXPECT_EQ(get_sysvar_real(&ltscale, "LTSCALE"), 1);
    EXPECT_DOUBLE_EQ(ltscale, 1.0);
    // OSMODE holds an integer, and this getter does not widen it the way get_lisp_real does.
    EXPECT_EQ(get_sysvar_real(&ltscale, "OSMODE"), 0) << "reals only";

    int mode = -1;
    EXPECT_EQ(get_sysvar_int(&mode, "OSMODE"), 1);
    EXPECT_EQ(mode, 4133);
    EXPECT_EQ(set_sysvar_short("OSMODE", 0), 1);
    EXPECT_EQ(get_sysvar_int(&mode, "OSMODE"), 1);
    EXPECT_EQ(mode, 0);
    // A failed read keeps the 5, whereas get_lisp_int would have set its output to 0.
    mode = 5;
    EXPECT_EQ(get_sysvar_int(&mode, "CLAYER"), 0);
    EXPECT_EQ(mode, 5);

    double centre[3] = {-1, -1, -1};
    EXPECT_EQ(get_sysvar_point(centre, "VIEWCTR"), 1);
    EXPECT_DOUBLE_EQ(centre[0], 6.2288);
    EXPECT_DOUBLE_EQ(centre[1], 4.5);
    EXPECT_EQ(get_sysvar_point(centre, "LTSCALE"), 0);
    EXPECT_EQ(get_windows_major_version(), 6);
}

TEST_F(LispVarsTest, OsnapOffTwiceThenRestoreWritesBackTheFirstValue)
{
    std::vector<int> snaps;
    cadhost::define_native("vx:set_pointsnap", [&snaps](const resbuf* args, resbuf** result) {
        // Records the flag each call passes; -1 marks a missing argument or one that is not a
        // short.
        snaps.push_back(args && args->restype == RTSHORT ? args->resval.rint : -1);
        *result = nullptr;
        return RTNORM;
    });
    set_sysvar_short("OSMODE", 35);
    osnap_off();
    int mode = -1;
    get_sysvar_int(&mode, "OSMODE");
    EXPECT_EQ(mode, 0);
    set_sysvar_short("OSMODE", 7);
    // A value is already remembered, so this second call switches OSMODE off again without
    // replacing the saved 35 with 7.
    osnap_off();
    osnap_restore();
    get_sysvar_int(&mode, "OSMODE");
    EXPECT_EQ(mode, 35);
    // Both osnap_off calls pass 0, even the one that saves nothing new, and osnap_restore passes
    // 1.
    EXPECT_EQ(snaps, (std::vector<int>{0, 0, 1}));
    set_sysvar_short("OSMODE", 0);
    // The restore above also dropped the remembered 35; otherwise the next restore would write it
    // over the 9.
    osnap_off();
    set_sysvar_short("OSMODE", 9);
    osnap_restore();
    get_sysvar_int(&mode, "OSMODE");
    EXPECT_EQ(mode, 9) << "a remembered 0 is not written back";
}

TEST_F(LispVarsTest, ReleaseSuffixes)
{
    struct Case {
        const char* release;
        const char* stem;
        const char* expect;
    };
    // Release 16 adds 160 to crdutil and poly3d but only 16 to gisutil. Stems match without regard
    // to case and keep their own letters. Releases 15 and 17 are added as they stand, while 18 or
    // an unset moltver leaves the stem without even an extension.
    const Case cases[] = {
        {"16", "crdutil", "crdutil160.arx"}, {"16", "gisutil", "gisutil16.arx"},
        {"16", "CRDUTIL", "CRDUTIL160.arx"}, {"16", "poly3d", "poly3d160.arx"},
        {"15", "crdutil", "crdutil15.arx"},  {"17", "cogoutil", "cogoutil17.arx"},
        {"18", "cogoutil", "cogoutil"},      {nullptr, "cogoutil", "cogoutil"},
    };
    for (const Case& c : cases) {
        if (c.release) put("moltver", acutBuildList(RTSTR, c.release, 0));
        else put("moltver", nullptr);
        char name[32];
        // The suffix is added in place, so the buffer must be larger than the stem: crdutil160.arx
        // needs 15 bytes.
        std::strcpy(name, c.stem);
        arx_version_suffix(name, sizeof name);
        EXPECT_STREQ(name, c.expect) << (c.release ? c.release : "unset");
    }
    put("moltver", acutBuildList(RTSTR, "16", 0));
    // Ten bytes hold nine characters, so crdutil160.arx ends after crdutil16.
    char tight[10] = "crdutil";
    arx_version_suffix(tight, sizeof tight);
    EXPECT_STREQ(tight, "crdutil16") << "cut, never past the buffer";
}

TEST_F(LispVarsTest, LoadedModulesByFileName)
{
    // The module is attached under a full path but is looked up by file name alone, without regard
    // to case. With moltver at 16 the bare stem ECHO becomes ECHO16.arx and matches.
    cadhost::Module* m = cadhost::attach_module("c:\\family\\Echo16.arx", [](int, void*) { return 0; });
    put("moltver", acutBuildList(RTSTR, "16", 0));
    EXPECT_EQ(arx_is_loaded("echo16.arx"), 1);
    EXPECT_EQ(arx_is_loaded("ECHO"), 1) << "suffix added to a stem";
    EXPECT_EQ(arx_is_loaded("echo15.arx"), 0);
    cadhost::unload_module(m);
    EXPECT_EQ(arx_is_loaded("echo16.arx"), 0);
}

TEST_F(LispVarsTest, CopiedChainsAreIndependent)
{
    // Several group codes that carry strings are mixed with one real, because a copy must
    // duplicate the text for each string code and not just for RTSTR.
    resbuf* src = acutBuildList(RTSTR, "a", 1000, "xdata", 1001, "APP", 1005, "1F", 1, "text", 8, "LAYER", RTREAL, 2.0, 0);
    resbuf* copy = copy_resbuf_chain(src);
    ASSERT_NE(copy, nullptr);
    const resbuf* s = src;
    for (const resbuf* c = copy; c; c = c->rbnext, s = s->rbnext) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(c->restype, s->restype);
        // A real shares the union with the string pointer, so reading rstring from that node would
        // treat the bits of a double as an address.
        if (c->restype != RTREAL) {
            EXPECT_STREQ(c->resval.rstring, s->resval.rstring);
            // Equal text at a different address proves a real copy; a shared pointer would be
            // freed by both releases below.
            EXPECT_NE(c->resval.rstring, s->resval.rstring) << c->restype;
        }
    }
    acutRelRb(src);
    acutRelRb(copy);  // no double release (ASan)
    EXPECT_EQ(copy_resbuf_chain(nullptr), nullptr);
}

// Collects the text of each node up to the end of the chain. Every node must hold a string, so it
// suits only chains made purely of text pieces; a null chain gives an empty list.
std::vector<std::string> pieces_of(const resbuf* rb)
{
    std::vector<std::string> out;
    for (; rb; rb = rb->rbnext) out.emplace_back(rb->resval.rstring);
    return out;
}

TEST_F(LispVarsTest, LongTextPieces)
{
    struct Case {
        size_t length;
        std::vector<size_t> pieces;  // lengths, the mark included
    };
    // A rest of up to 503 characters fits in one piece. Longer text gives 502 characters plus the
    // mark: 504 becomes 502 + mark and 2, and 1006 becomes 502 + mark twice and then 2.
    const Case cases[] = {
        {0, {0}}, {502, {502}}, {503, {503}}, {504, {503, 2}}, {1004, {503, 502}}, {1006, {503, 503, 2}},
    };
    for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        resbuf* chain = rb_append_long_string(text.c_str(), nullptr);
        std::vector<std::string> got = pieces_of(chain);
        ASSERT_EQ(got.size(), c.pieces.size()) << c.length;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].size(), c.pieces[i]) << c.length << " piece " << i;
            if (i + 1 < got.size()) {
                EXPECT_EQ(got[i][502], kLongTextMark);
            }
        }
        qlString back("junk");
        // Null is the right result here, since no node follows the text; success shows in the
        // buffer, whose junk must be replaced and not extended.
        EXPECT_EQ(rb_read_long_string(chain, &back), nullptr);
        EXPECT_EQ(std::string(back.buffer), text) << c.length;
        acutRelRb(chain);
    }
}

TEST_F(LispVarsTest, LongTextInsideAChain)
{
    std::string text(1006, 'q');
    resbuf* chain = acutBuildList(1001, "TARNEX", 0);
    // The pieces go behind the existing 1001 node and the head is returned, so chain still starts
    // at the application name.
    chain = rb_append_long_string(text.c_str(), chain);
    cadhost::chain_last(chain)->rbnext = acutBuildList(1040, 3.5, 0);
    qlString back;
    // Reading starts at the first text piece and returns the node after the last one, so a caller
    // can go on from there with the 1040 value.
    resbuf* after = rb_read_long_string(chain->rbnext, &back);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->restype, 1040);
    EXPECT_EQ(std::string(back.buffer), text);
    // The 1001 node carries a string too, but it is refused and the buffer is emptied. Null
    // therefore means either failure or the end of the chain.
    EXPECT_EQ(rb_read_long_string(chain, &back), nullptr) << "not a string buffer";
    EXPECT_STREQ(back.buffer, "");
    acutRelRb(chain);

    std::string cut(503, 'x');
    // Index 502 is where a full piece carries its mark, so this piece promises more text, but a
    // real follows it.
    cut[502] = kLongTextMark;
    resbuf* broken = acutBuildList(1000, cut.c_str(), RTREAL, 1.0, 0);
    EXPECT_EQ(rb_read_long_string(broken, &back), nullptr) << "continued text without a next piece";
    acutRelRb(broken);
}

}  // namespace

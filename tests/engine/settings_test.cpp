/*
 * Checks reading and writing of the settings file, in the key=value layout and in the positional
 * one, along with defaults, cuts, refusals and messages. A table of SettingKey entries ties key
 * names to the globals they fill, and several tests walk that table instead of naming settings one
 * by one. A typical test writes a small fld2tnx.ini into its own folder, which usrdir names, calls
 * read_settings_ini and then looks at the globals and the console transcript. Reading puts most
 * settings back to their defaults first, but a few keep their value, so tests set those by hand.
 */
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"

#include "cadhost/console.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A settings folder of the test's own; the globals are put back to their defaults afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_transcript();
        // A missing file is the usual case, so the result of remove is ignored. Both names have to
        // go, because settings.txt is read when fld2tnx.ini is absent.
        std::remove((folder + "fld2tnx.ini").c_str());
        std::remove((folder + "settings.txt").c_str());
        // The folder ends in a slash; the file name is put directly behind it.
        bounded_copy(usrdir, folder.c_str());
        CRDName[0] = '\0';
        rons = "";
        def_name_pending = 0;
        pending_def_name = nullptr;
    }
    void TearDown() override
    {
        reset_settings();
        // The coordinate file and the range are cleared by hand in addition to reset_settings, as
        // a leftover pair would decide whether the next test's stored range is taken.
        CRDName[0] = '\0';
        rons = "";
        usrdir[0] = '\0';
        def_name_pending = 0;
        // A test may have pointed this at an array of its own that no longer exists.
        pending_def_name = nullptr;
    }
    std::string ini() const { return folder + "fld2tnx.ini"; }
    // Binary mode writes line ends and control characters as given, and the string's own length
    // carries a NUL through to the file.
    void write_file(const std::string& name, const std::string& text) { std::ofstream(folder + name, std::ios::binary) << text; }
    // Must be declared before folder, which is initialized from its path.
    TestFolder settings_folder{"settings_"};
    const std::string folder = settings_folder.path().string() + "/";
};

// Finds the entry by its exact name. An unknown name marks the test as failed but still returns
// the first entry, so the caller has a valid reference to go on with.
const SettingKey& key(const char* name)
{
    for (int i = 0; i < kSettingCount; ++i)
        if (std::strcmp(setting_keys()[i].key, name) == 0) return setting_keys()[i];
    ADD_FAILURE() << "no key " << name;
    return setting_keys()[0];
}

// A distinct value for every setting, as wide as the reader keeps.
std::string sample_text(const SettingKey& k, int index)
{
    // A cut above zero is the number of characters the reader keeps; otherwise the field's size
    // less its terminating null applies. A cut of 3 at index 2 gives "CDE", and the letters wrap
    // from Z to A.
    int keep = k.cut > 0 ? k.cut : k.size - 1;
    std::string s;
    for (int i = 0; i < keep; ++i) s += static_cast<char>('A' + (index + i) % 26);
    return s;
}

// The checked positions guard the order in which the settings are written, and the pairwise loop
// guards against a key that stands in the table twice, where a search by name would stop at the
// first.
TEST_F(SettingsTest, KeyTableHasTheSeventySevenKeysInOrder)
{
    ASSERT_EQ(kSettingCount, 77);
    EXPECT_STREQ(setting_keys()[0].key, "DefName");
    EXPECT_STREQ(setting_keys()[33].key, "curve_mode");
    EXPECT_STREQ(setting_keys()[53].key, "CRDName");
    EXPECT_STREQ(setting_keys()[54].key, "rons");
    EXPECT_STREQ(setting_keys()[76].key, "is_code_note");
    for (int i = 0; i < kSettingCount; ++i)
        for (int j = i + 1; j < kSettingCount; ++j)
            EXPECT_STRNE(setting_keys()[i].key, setting_keys()[j].key);
}

// Gives each setting a value derived from its index, writes, wipes and reads, so that two keys
// tied to the wrong globals show up as swapped values.
TEST_F(SettingsTest, WrittenAndReadBackRestoresEverySetting)
{
    // Stays unchanged until the file is read back: the stored range is taken only if the stored
    // coordinate file is the current one.
    bounded_copy(CRDName, "c:\\jobs\\job1.crd");
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingKey& k = setting_keys()[i];
        switch (k.kind) {
        case SettingKind::Text: bounded_copy(static_cast<char*>(k.value), k.size, sample_text(k, i).c_str()); break;
        case SettingKind::Int: *static_cast<int*>(k.value) = 100 + i; break;
        // A quarter is exact in binary and fits into two decimals, so nothing is lost on the way
        // through the text.
        case SettingKind::Real: *static_cast<double*>(k.value) = 1000.0 + i + 0.25; break;
        case SettingKind::CrdName: break;
        case SettingKind::Range: rons = "1-20,35,GROUP[CURBS],40-100"; break;
        }
    }
    ASSERT_EQ(write_settings_ini(), 0);
    reset_settings();
    rons = "";
    // The reader does not reset these three, so a value that no entry uses proves that they came
    // from the file.
    giRealZMode_Points = giRealZMode_Lines = bUseParenths = -5;
    // The result is 1 because a definition file was named, here the sample text for DefName.
    EXPECT_EQ(read_settings_ini(), 1);
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingKey& k = setting_keys()[i];
        switch (k.kind) {
        case SettingKind::Text: EXPECT_EQ(static_cast<char*>(k.value), sample_text(k, i)) << k.key; break;
        case SettingKind::Int:
            // start_codemode has a second effect: the reader also hands it to code_split_mode.
            if (k.value == &start_codemode) {
                EXPECT_EQ(code_split_mode, 100 + i);
            }
            EXPECT_EQ(*static_cast<int*>(k.value), 100 + i) << k.key;
            break;
        case SettingKind::Real: EXPECT_DOUBLE_EQ(*static_cast<double*>(k.value), 1000.0 + i + 0.25) << k.key; break;
        case SettingKind::CrdName: EXPECT_STREQ(CRDName, "c:\\jobs\\job1.crd"); break;
        case SettingKind::Range: EXPECT_STREQ(rons.buffer, "1-20,35,GROUP[CURBS],40-100"); break;
        }
    }
}

TEST_F(SettingsTest, WriterUsesTheFormatsAndWindowsLineEnds)
{
    reset_settings();
    // max_len is written with two decimals and max_dz with five, so 12.345 becomes 12.35 and 0.5
    // becomes 0.50000.
    max_len = 12.345;
    max_dz = 0.5;
    bounded_copy(DefName, "c:\\codes\\main.fld");
    ASSERT_EQ(write_settings_ini(), 0);
    std::string text = read_text(ini());
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with these lines.
    EXPECT_EQ(text.rfind("Field=Tarnex\r\nDefName=c:\\codes\\main.fld\r\nac=*\r\npc=+\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nmax_len=12.35\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nmax_dz=0.50000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\ndrawing_mode=15\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nrons=\r\n"), std::string::npos);
    // "is_code_note=0" and its line end are 16 characters; nothing may follow them.
    EXPECT_EQ(text.substr(text.size() - 16), "is_code_note=0\r\n");
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    // One header line and 77 settings.
    EXPECT_EQ(lines, 78u);
    struct stat st;
    // stat fails when the path does not exist, which is the wanted outcome.
    EXPECT_NE(stat((ini() + ".tmp").c_str(), &st), 0) << "no temporary file is left";
}

TEST_F(SettingsTest, OnlyTheHeaderGivesEveryDefault)
{
    write_file("fld2tnx.ini", "Field=Tarnex\n");
    // These globals are moved off their defaults first, otherwise a reader that resets nothing
    // would pass as well.
    bounded_copy(ac, "%");
    curve_mode = 2;
    layer_prefix[0] = 'X';
    layer_prefix[1] = '\0';
    // The result is 0 although the file was read, since it names no definition file.
    EXPECT_EQ(read_settings_ini(), 0);
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingKey& k = setting_keys()[i];
        // Entries without the reset flag keep their value when the file lacks them, so they have
        // no default to compare with.
        if (!k.reset) continue;
        if (k.kind == SettingKind::Text) {
            EXPECT_STREQ(static_cast<char*>(k.value), k.text) << k.key;
        } else if (k.kind == SettingKind::Int) {
            // The table holds the defaults of integers as doubles too, hence the cast.
            EXPECT_EQ(*static_cast<int*>(k.value), static_cast<int>(k.number)) << k.key;
        } else if (k.kind == SettingKind::Real) {
            EXPECT_DOUBLE_EQ(*static_cast<double*>(k.value), k.number) << k.key;
        }
    }
}

TEST_F(SettingsTest, KeysAreExactAndValuesAreCut)
{
    struct Case {
        const char* lines;
        const char* setting;
        const char* expect;
    };
    // Keys match in exact case, and a leading blank is part of the key, so " ac" is unknown.
    // Leading equals signs are skipped; after that the first one separates key and value, so
    // "layer_prefix=A=B" yields "A=B". Of two lines for one key the last holds. An empty value, or
    // a line without an equals sign, leaves the default.
    const Case cases[] = {
        {"AC=#\n", "ac", "*"},
        {"ac=#\n", "ac", "#"},
        {"ac=\n", "ac", "*"},
        {"ac=abc\n", "ac", "ab"},
        {"ac=#\nac=$\n", "ac", "$"},
        {"pc_str=PCX9\n", "pc_str", "PCX"},
        {"mult_str=MULTI\n", "mult_str", "MULT"},
        {"gszFace3D=F3D\n", "gszFace3D", "F3D"},
        {"layer_prefix=A=B\n", "layer_prefix", "A=B"},
        {"==ac=%\n", "ac", "%"},
        {"ac\n", "ac", "*"},
        {"ac=!\r\n", "ac", "!"},
        {" ac=!\n", "ac", "*"},
        {"gszJog=J\n", "gszJog", "J"},
    };
    for (const Case& c : cases) {
        write_file("fld2tnx.ini", std::string("Field=Tarnex\n") + c.lines);
        // Each read starts from the defaults again, so "ac=" gives "*" although the row before it
        // had set "#".
        read_settings_ini();
        EXPECT_STREQ(static_cast<char*>(key(c.setting).value), c.expect) << c.lines;
    }
}

// Regression: values without a cut were copied into the fixed settings without a bound.
// Texts are cut to their width; a path too long for its field is refused, never cut.
TEST_F(SettingsTest, LongValuesAreCutToTheWidth)
{
    std::string longText(600, 'x');
    write_file("fld2tnx.ini", "Field=Tarnex\nDefName=" + std::string(300, 'd') + "\ngszFace3D=" + std::string(40, 'f') +
                                  "\nlayer_prefix=" + std::string(50, 'l') + "\ngszEPParallelogram=" +
                                  std::string(20, 'p') + "\nelev_prefix=" + std::string(30, 'e') +
                                  "\npoint_groups_prefix=" + longText + "\nCRDName=" + longText + "\n");
    // The result is 0 because the only definition file named was refused.
    EXPECT_EQ(read_settings_ini(), 0) << "no definition file";
    EXPECT_STREQ(DefName, "");
    const std::string& said = cadhost::transcript();
    EXPECT_NE(said.find("Error: Setting 'DefName' in " + ini() + " is too long (300 characters, at most 259)"),
              std::string::npos)
        << said;
    // The count after the bracket is left out of the search, so the test does not fix it for this
    // key.
    EXPECT_NE(said.find("Error: Setting 'CRDName' in " + ini() + " is too long ("),
              std::string::npos)
        << "the stored coordinate file too";
    // 259 characters is the longest path accepted, so this is the last good length.
    write_file("fld2tnx.ini", "Field=Tarnex\nDefName=" + std::string(259, 'd') + "\n");
    EXPECT_EQ(read_settings_ini(), 1);
    EXPECT_EQ(std::string(DefName), std::string(259, 'd')) << "a path that fits is taken whole";

    write_file("fld2tnx.ini", "Field=Tarnex\nDefName=" + std::string(300, 'd') + "\ngszFace3D=" + std::string(40, 'f') +
                                  "\nlayer_prefix=" + std::string(50, 'l') + "\ngszEPParallelogram=" +
                                  std::string(20, 'p') + "\nelev_prefix=" + std::string(30, 'e') +
                                  "\npoint_groups_prefix=" + longText + "\n");
    read_settings_ini();
    // What remains is one less than the field's size, leaving room for the terminating null: 11 of
    // 40 here, 31 of 50 for the layer prefix, 7 of 20, 11 of 30 and 23 of 600 below.
    EXPECT_EQ(std::string(gszFace3D), std::string(11, 'f'));
    EXPECT_EQ(std::string(layer_prefix), std::string(31, 'l'));
    EXPECT_EQ(std::string(gszEPParallelogram), std::string(7, 'p'));
    EXPECT_EQ(std::string(elev_prefix), std::string(11, 'e'));
    EXPECT_EQ(std::string(point_groups_prefix), std::string(23, 'x'));
}

// A number that does not parse, or lies outside its type, keeps the default and is named with
// its file; good numbers beside it are still taken.
TEST_F(SettingsTest, BadNumbersKeepTheDefaultAndAreNamed)
{
    struct Case {
        const char* line;
        const char* key;
    };
    // The rows cover text, integers beyond the range of int on either side, trailing characters, a
    // real beyond the range of double, nan, and a fraction given for an integer setting.
    const Case bad[] = {
        {"max_len=abc", "max_len"},
        {"curve_mode=99999999999999999999", "curve_mode"},
        {"erase_old=-99999999999", "erase_old"},
        {"drawing_mode=7x", "drawing_mode"},
        {"max_dz=1e999", "max_dz"},
        {"max_len=nan", "max_len"},
        {"is_zoom=1.5", "is_zoom"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.line);
        cadhost::clear_transcript();
        // The bad line stands between two good ones: DefName makes the result 1, and label0 shows
        // that reading went on.
        write_file("fld2tnx.ini", std::string("Field=Tarnex\nDefName=a.fld\n") + c.line + "\nlabel0=0\n");
        EXPECT_EQ(read_settings_ini(), 1);
        EXPECT_EQ(curve_mode, 1);
        EXPECT_EQ(max_len, 5000.0);
        EXPECT_EQ(erase_old, 1);
        EXPECT_EQ(drawing_mode, 15);
        EXPECT_EQ(max_dz, 1000.0);
        EXPECT_EQ(is_zoom, 0);
        EXPECT_EQ(label0, 0) << "the next line is still read";
        // The value is all that follows the equals sign, which each row contains; the warning
        // quotes it unchanged.
        const std::string value = std::strchr(c.line, '=') + 1;
        EXPECT_NE(cadhost::transcript().find(std::string("Warning: Setting '") + c.key + "' in " + ini() +
                                             " ignored: \"" + value + "\" is not a valid number."),
                  std::string::npos)
            << cadhost::transcript();
    }

    cadhost::clear_transcript();
    write_file("fld2tnx.ini", "Field=Tarnex\nmax_len= 12.5 \ncurve_mode=-2147483648\nerase_old=2147483647\n");
    read_settings_ini();
    EXPECT_EQ(max_len, 12.5) << "blanks around a number are allowed";
    // The limits of int themselves are valid; only what lies beyond them is refused.
    EXPECT_EQ(curve_mode, INT_MIN);
    EXPECT_EQ(erase_old, INT_MAX);
    EXPECT_EQ(cadhost::transcript().find("Warning"), std::string::npos);

    // The positional layout names the setting of the line.
    write_file("settings.txt", "Field to Tarnex\nold.fld\n*,+,-,/\n2\n1e400\n");
    // With fld2tnx.ini gone the reader falls back to settings.txt, where the fourth line is
    // curve_mode and the fifth max_len. The warning has to name the file that was really read.
    std::remove(ini().c_str());
    read_settings_ini();
    EXPECT_EQ(max_len, 5000.0);
    EXPECT_EQ(curve_mode, 2);
    EXPECT_NE(cadhost::transcript().find("Warning: Setting 'max_len' in " + folder + "settings.txt ignored"),
              std::string::npos)
        << cadhost::transcript();
}

TEST_F(SettingsTest, StoredRangeOnlyForTheCurrentCoordinateFile)
{
    // The blanks at the line ends must be trimmed, or "a.crd  " would not match the current file
    // and the range would not compare equal to "1-9".
    write_file("fld2tnx.ini", "Field=Tarnex\nCRDName=a.crd  \nrons=1-9 \n");
    bounded_copy(CRDName, "b.crd");
    rons = "";
    read_settings_ini();
    EXPECT_STREQ(rons.buffer, "") << "another file's range";
    bounded_copy(CRDName, "a.crd");
    read_settings_ini();
    EXPECT_STREQ(rons.buffer, "1-9");
    EXPECT_STREQ(CRDName, "a.crd") << "the stored file only selects the range";

    write_file("fld2tnx.ini", "Field=Tarnex\nrons=3-4\n");
    // An empty current name and a missing stored one count as the same file, so the range is
    // taken.
    CRDName[0] = '\0';
    rons = "";
    read_settings_ini();
    EXPECT_STREQ(rons.buffer, "3-4") << "no current file and no stored one";
}

TEST_F(SettingsTest, StartCodeModeSetsTheSplitAnswer)
{
    write_file("fld2tnx.ini", "Field=Tarnex\nstart_codemode=-1\n");
    // Differs from the value in the file, so the -1 can only come from the reader.
    code_split_mode = 0;
    read_settings_ini();
    EXPECT_EQ(code_split_mode, -1);
}

// Unlike most settings these survive a read when the file has no line for them, so the caller's
// values must still stand.
TEST_F(SettingsTest, SomeSettingsAreNotReset)
{
    giRealZMode_Points = 0;
    giRealZMode_Lines = 1;
    bUseParenths = 1;
    rons = "5";
    bounded_copy(CRDName, "current.crd");  // the file stores none: its range is not taken
    write_file("fld2tnx.ini", "Field=Tarnex\n");
    read_settings_ini();
    EXPECT_EQ(giRealZMode_Points, 0);
    EXPECT_EQ(giRealZMode_Lines, 1);
    EXPECT_EQ(bUseParenths, 1);
    EXPECT_STREQ(rons.buffer, "5");
}

TEST_F(SettingsTest, FallbackToSettingsTxtAndNoFileAtAll)
{
    bounded_copy(ac, "%");
    // Having no file is no error: the defaults are set and the result is 0.
    EXPECT_EQ(read_settings_ini(), 0);
    EXPECT_STREQ(ac, "*") << "defaults in place";
    // The file name does not decide the layout; settings.txt may hold key=value lines as well, as
    // its header tells.
    write_file("settings.txt", "Field=Tarnex\nDefName=old.fld\nac=&\n");
    EXPECT_EQ(read_settings_ini(), 1);
    EXPECT_STREQ(DefName, "old.fld");
    EXPECT_STREQ(ac, "&");
}

// write_settings and read_settings take the path from the caller, while the _ini functions form it
// from usrdir.
TEST_F(SettingsTest, NamedCodeTableSettingsUseTheSameLayout)
{
    reset_settings();
    bounded_copy(DefName, "roads.fld");
    curve_mode = 2;
    std::string named = folder + "roads.tnx";
    ASSERT_EQ(write_settings(named.c_str()), 0);
    reset_settings();
    EXPECT_EQ(read_settings(named.c_str()), 1);
    EXPECT_STREQ(DefName, "roads.fld");
    EXPECT_EQ(curve_mode, 2);
}

TEST_F(SettingsTest, PositionalLayoutWithHeader)
{
    // Only the position says which setting a value belongs to, so a line or comma item added or
    // left out shifts those after it. The header is followed by the definition file, a comma list
    // of 29 special code texts, curve_mode and max_len; the other settings come one to a line.
    write_file("fld2tnx.ini",
               "Field to Tarnex\r\n"
               "c:\\codes\\old.fld\r\n"
               "#,p,m,d,PCC,PTT,u,B1,E1,CL,AZ,DST,RCT,N,H,V,S,R,3,SM,JP,;,?,~,@,&,$$,JG,2N\r\n"
               "2\r\n"
               "123.5\r\n1\r\n1\r\n0\r\n1\r\n1\r\n1\r\n0\r\n0\r\nPRE_\r\n1\r\n1\r\n1\r\n1\r\n0\r\n7.25\r\n0\r\n7\r\n"
               "job.crd\r\n1-5\r\n1\r\n0\r\n"
               "F3\r\nH3\r\nB3\r\nW3\r\n1\r\nNS\r\nCI\r\n1\r\n1\r\n1\r\nPG_\r\n0\r\n0\r\n0\r\n0\r\nE<\r\n>E\r\n##\r\n");
    // Equals the coordinate file stored in the text, without which the range 1-5 would be dropped.
    bounded_copy(CRDName, "job.crd");
    EXPECT_EQ(read_settings_ini(), 1);
    EXPECT_STREQ(DefName, "c:\\codes\\old.fld");
    EXPECT_STREQ(ac, "#");
    EXPECT_STREQ(pc_str, "PCC");
    EXPECT_STREQ(str7a, "B1");
    EXPECT_STREQ(dist_str, "DST");
    EXPECT_STREQ(jpn_str, "JP");
    EXPECT_STREQ(gszEPCode, ";");
    EXPECT_STREQ(gszEPParallelogram, "$$");
    EXPECT_STREQ(gszJog, "JG");
    EXPECT_STREQ(second_point_str, "2N");
    EXPECT_STREQ(ofl_str, "OFL") << "no place in this layout";
    EXPECT_EQ(curve_mode, 2);
    EXPECT_DOUBLE_EQ(max_len, 123.5);
    EXPECT_EQ(notes_on, 1);
    EXPECT_EQ(erase_old, 0);
    EXPECT_EQ(giRealZMode_Points, 1);
    EXPECT_STREQ(layer_prefix, "PRE_");
    EXPECT_EQ(giRealZMode_Lines, 0);
    EXPECT_DOUBLE_EQ(max_dz, 7.25);
    EXPECT_EQ(drawing_mode, 7);
    EXPECT_STREQ(rons.buffer, "1-5");
    EXPECT_EQ(start_codemode, 1);
    EXPECT_EQ(erase_old_in_range, 0);
    EXPECT_STREQ(gszFace3D, "F3");
    EXPECT_STREQ(gszWall3D, "W3");
    EXPECT_EQ(fix_overlaps, 1);
    EXPECT_STREQ(ns_str, "NS");
    EXPECT_STREQ(cir_str, "CI");
    EXPECT_STREQ(point_groups_prefix, "PG_");
    EXPECT_EQ(bPrntElev, 0);
    EXPECT_STREQ(elev_prefix, "E<");
    EXPECT_STREQ(elev_suffix, ">E");
    EXPECT_STREQ(addFieldCodeDesc, "##");
}

TEST_F(SettingsTest, PositionalLayoutWithoutHeaderAndMissing3DLines)
{
    // This file has no header and ends after the line that is dropped, so the settings further
    // down must come out as defaults. The run of commas near the end of the list stands for empty
    // designators.
    write_file("fld2tnx.ini", "old.fld\n*,+,-,/,PC,PT,_,BEG,END,CLO,AZI,DIST,RECT,NE,OH,OV,SZ,ROT,3RD,SMO,JPN,,,,,,,,2ND\ndropped\n");
    EXPECT_EQ(read_settings_ini(), 1);
    EXPECT_STREQ(DefName, "old.fld");
    EXPECT_EQ(curve_mode, 1) << "line X is dropped without a header";
    // 15 already contains the bit 8, so the expected value is the plain default.
    EXPECT_EQ(drawing_mode, 15 | 8);
    EXPECT_STREQ(gszFace3D, "FACE3D");
    EXPECT_STREQ(gszEPCode, ".") << "empty designators keep their defaults";
    EXPECT_STREQ(addFieldCodeDesc, "//") << "dc twice";

    write_file("fld2tnx.ini", "Field to Tarnex\nx.fld\n");
    // Here even the list of special code texts is absent, and reading must stop at the end of the
    // file with the defaults in place.
    read_settings_ini();
    EXPECT_EQ(drawing_mode, 15 | 8);
    EXPECT_STREQ(pc_str, "PC");
}

TEST_F(SettingsTest, EmptySpecialCodeTextsGetTheirSecondDefault)
{
    // The empty items first replace the defaults with empty texts; afterwards word codes such as
    // PC get a text again, because an empty one could not be recognized in a description.
    write_file("fld2tnx.ini", "x.fld\n,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n");
    read_settings_ini();
    EXPECT_STREQ(pc_str, "PC");
    EXPECT_STREQ(ne_str, "NE");
    EXPECT_STREQ(dist_str, "DIST");
    EXPECT_STREQ(str7a, "-7");
    EXPECT_STREQ(str7b, "+7");
    EXPECT_STREQ(ac, "") << "characters get no second default";
    EXPECT_STREQ(addFieldCodeDesc, "//");
}

// While def_name_pending is set, the name behind pending_def_name is written in place of DefName,
// so a newly chosen file is stored before it becomes the current one.
TEST_F(SettingsTest, PendingDefinitionFileIsWritten)
{
    bounded_copy(DefName, "current.fld");
    char chosen[] = "chosen.fld";
    pending_def_name = chosen;
    def_name_pending = 1;
    ASSERT_EQ(write_settings_ini(), 0);
    EXPECT_NE(read_text(ini()).find("\r\nDefName=chosen.fld\r\n"), std::string::npos);
    def_name_pending = 0;
    ASSERT_EQ(write_settings_ini(), 0);
    EXPECT_NE(read_text(ini()).find("\r\nDefName=current.fld\r\n"), std::string::npos);
    // Compares addresses, not texts: with nothing pending the writer points pending_def_name at
    // DefName itself.
    EXPECT_EQ(pending_def_name, DefName);
}

// Regression: a failed write emptied the old settings file.
TEST_F(SettingsTest, FailedWriteKeepsTheOldFileAndSaysSo)
{
    write_file("fld2tnx.ini", "Field=Tarnex\nDefName=keep.fld\n");
    // A folder under the temporary file's name makes opening that file fail, whatever rights the
    // user has.
    mkdir((ini() + ".tmp").c_str(), 0755);  // the temporary file cannot be made
    EXPECT_NE(write_settings_ini(), 0);
    // The old file may be replaced only after the new text is complete, so a failure at the first
    // step leaves it as it was.
    EXPECT_EQ(read_text(ini()), "Field=Tarnex\nDefName=keep.fld\n");
    EXPECT_NE(cadhost::transcript().find("Could not write to 'fld2tnx.ini'."), std::string::npos);
    rmdir((ini() + ".tmp").c_str());
    // The second way to fail: the target folder does not exist.
    bounded_copy(usrdir, (folder + "no/such/folder/").c_str());
    EXPECT_NE(write_settings_ini(), 0);
}

TEST_F(SettingsTest, ReadSettingLineSizes)
{
    write_file("lines.txt", "abcdef\r\n\nxyz");
    FILE* fp = std::fopen((folder + "lines.txt").c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    char buf[8];
    // A known filler shows writes beyond the given size.
    std::memset(buf, 'Z', sizeof buf);
    // A size of 4 keeps three characters and the null. The rest of the line is read and thrown
    // away, which is why the next call finds the empty line and not "def".
    EXPECT_EQ(read_setting_line(fp, buf, 4), 1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'Z');
    EXPECT_EQ(read_setting_line(fp, buf, 8), 1);
    EXPECT_STREQ(buf, "");
    // A size of 1 has room for the null alone, yet the line "xyz" is used up and counts as read.
    EXPECT_EQ(read_setting_line(fp, buf, 1), 1);
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "same");
    // At the end of the file the result is 0 and the buffer keeps its old content.
    EXPECT_EQ(read_setting_line(fp, buf, 8), 0);
    EXPECT_STREQ(buf, "same");
    std::fclose(fp);
}

}  // namespace

// A file that is no settings file is named and not read; the layouts of real files are read.
TEST_F(SettingsTest, FilesThatAreNoSettingsFileAreRefused)
{
    struct Case {
        const char* name;
        // A std::string and not a pointer, because one row holds a NUL in the middle of its text.
        std::string text;
        const char* refusal;  // null: read
    } cases[] = {
        {"key=value", "Field=Tarnex\r\nDefName=codes.fld\r\nmax_len=100.00\r\n", nullptr},
        {"positional with header", "Field to Tarnex 2.0\ncodes.fld\n", nullptr},
        {"positional without header", "codes.fld\n*,+,-,/\n", nullptr},
        {"binary", "Field=Tarnex\nDefName=codes.fld\n\x01\x02\x03\n", "line 3 holds binary data."},
        {"NUL", "Field=Tarnex\nDefName=co" + std::string(1, '\0') + "des.fld\n", "line 2 holds binary data."},
        {"a definition file", "### Code | Full Name| Symbol\nEP|Edge||0.1|V-EP|2|1|dashed\n",
         "line 1 is neither a header nor a file name."},
    };
    for (const Case& c : cases) {
        write_file("fld2tnx.ini", c.text);
        cadhost::clear_transcript();
        EXPECT_EQ(read_settings_ini(), c.refusal ? 0 : 1) << c.name;
        // The result 0 alone cannot tell a refused file from one that names no definition file;
        // this flag does.
        EXPECT_EQ(settings_file_refused, c.refusal ? 1 : 0) << c.name;
        if (c.refusal) {
            EXPECT_NE(cadhost::transcript().find("Error: " + ini() + " is not a settings file: " + c.refusal),
                      std::string::npos)
                << c.name << "\n" << cadhost::transcript();
            // In the binary row a good DefName line comes before the bad one. It must not take
            // effect, so a refused file is refused as a whole.
            EXPECT_STREQ(DefName, "") << c.name;
            EXPECT_DOUBLE_EQ(max_len, 5000.0) << c.name << ": the defaults hold";
        } else {
            EXPECT_STREQ(DefName, "codes.fld") << c.name;
        }
    }
}

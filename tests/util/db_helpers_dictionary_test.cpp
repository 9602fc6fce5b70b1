// The "MOLT_XML" dictionary: records written and read back through the drawing and a DXF file.
#include "util/db_helpers.h"

#include "cadhost/dbobjects.h"
#include "cadhost/dxf.h"
#include "db_helpers_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using DictionaryHelperTest = DrawingHelperTest;

// The buffer starts full of 'x', so leftovers would show if the call failed to store an empty
// string for a missing entry. It holds 256 bytes, which is also the upper limit for size.
std::string read_string(const char* path, const char* top = nullptr, int size = 256)
{
    char out[256];
    std::memset(out, 'x', sizeof out);
    get_dictionary_string(path, out, size, top);
    return out;
}

// Whether the named-object dictionary holds the chain of dictionaries names[0] \ names[1] ...
bool dictionary_chain_exists(std::initializer_list<const char*> names)
{
    AcDbDictionary* current = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(current, AcDb::kForRead) !=
        Acad::eOk)
        return false;
    for (const char* name : names) {
        AcDbObject* entry = nullptr;
        // The entry is opened before its parent is closed, and from then on just one object is
        // open. Each way out of the loop has to close what it still holds, or later writes in the
        // test would find the object open.
        Acad::ErrorStatus es = current->getAt(name, entry, AcDb::kForRead);
        current->close();
        if (es != Acad::eOk) return false;
        current = AcDbDictionary::cast(entry);
        // The entry exists but is no dictionary. The cast gave null, so it has to be closed
        // through entry.
        if (current == nullptr) {
            entry->close();
            return false;
        }
    }
    current->close();
    return true;
}

// The process id keeps test programs that run at the same time from sharing a file.
std::string temp_dxf(const char* test)
{
    return "/tmp/tarnex_" + std::string(test) + "_" + std::to_string(getpid()) + ".dxf";
}

}  // namespace

TEST_F(DictionaryHelperTest, WritingAPathCreatesItsDictionaries)
{
    EXPECT_FALSE(dictionary_chain_exists({"MOLT_XML"}));
    set_dictionary_string("CrdFiles\\2\\name", "C:\\jobs\\site.crd", nullptr);
    // The last part of a path is the key of the record, not a folder, so the dictionaries end at
    // "2".
    EXPECT_TRUE(dictionary_chain_exists({"MOLT_XML", "CrdFiles", "2"}));
    EXPECT_EQ(read_string("CrdFiles\\2\\name"), "C:\\jobs\\site.crd");
    EXPECT_EQ(cadhost::check_drawing(), "");
}

TEST_F(DictionaryHelperTest, ReadingAMissingPathCreatesNothing)
{
    EXPECT_EQ(read_string("CrdFiles\\2\\name"), "");
    EXPECT_FALSE(dictionary_chain_exists({"MOLT_XML"}));
    set_dictionary_string("CrdFiles\\1\\name", "a", nullptr);
    // Now the tree exists but the folder "9" does not, and reading must not create the missing
    // part either.
    EXPECT_EQ(read_string("CrdFiles\\9\\name"), "");
    EXPECT_EQ(read_string("CrdFiles\\1\\other"), "");
    EXPECT_FALSE(dictionary_chain_exists({"MOLT_XML", "CrdFiles", "9"}));
    EXPECT_EQ(get_dictionary_record("Other\\x", nullptr), nullptr);
}

TEST_F(DictionaryHelperTest, RewritingARecordReplacesIt)
{
    set_dictionary_string("CrdFiles\\1\\name", "first", nullptr);
    set_dictionary_string("CrdFiles\\1\\name", "second", nullptr);
    EXPECT_EQ(read_string("CrdFiles\\1\\name"), "second");
    // Opens the folder that holds the record, as the last part of the path is left out. The final
    // argument 1 means read only, without creating anything. One entry shows that the second write
    // replaced the first instead of adding to it.
    AcDbDictionary* folder = open_dictionary_path("CrdFiles\\1\\name", nullptr, 1);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->numEntries(), 1);
    folder->close();
}

TEST_F(DictionaryHelperTest, TopNameAndShallowPaths)
{
    // The third argument names another top dictionary, which forms a separate tree: the same path
    // under the default top stays empty.
    set_dictionary_string("Settings\\mode", "7", "OTHER_TOP");
    EXPECT_TRUE(dictionary_chain_exists({"OTHER_TOP", "Settings"}));
    EXPECT_FALSE(dictionary_chain_exists({"MOLT_XML"}));
    EXPECT_EQ(read_string("Settings\\mode", "OTHER_TOP"), "7");
    EXPECT_EQ(read_string("Settings\\mode"), "");
    // A record right under the top: the folder part is empty.
    set_dictionary_string("\\version", "3", nullptr);
    EXPECT_EQ(read_string("\\version"), "3");
}

TEST_F(DictionaryHelperTest, RecordsOfSeveralValueTypes)
{
    ads_point p = {1, 2, 3};
    ads_name ent;
    make_point(5, 5, ent);
    // Result type codes are turned into the group codes a record stores: text becomes 1, the real
    // 40, the point 10 and the entity name 330. This changes the caller's own chain, which the
    // caller still has to release.
    resbuf* chain = acutBuildList(RTSTR, "text", RTREAL, 2.5, RTSHORT, 7, RTLONG, 70000, RT3DPOINT, p, RTENAME, ent, 0);
    set_dictionary_record("Data\\mixed", chain, nullptr);
    EXPECT_EQ(chain->restype, 1);  // converted in place
    acutRelRb(chain);
    Chain got(get_dictionary_record("Data\\mixed", nullptr));
    ASSERT_NE(got.rb, nullptr);
    EXPECT_EQ(got.str(1), "text");
    ASSERT_NE(got.find(40), nullptr);
    EXPECT_EQ(got.find(40)->resval.rreal, 2.5);
    ASSERT_NE(got.find(10), nullptr);
    EXPECT_EQ(got.find(10)->resval.rpoint[2], 3.0);
    ASSERT_NE(got.find(330), nullptr);
    EXPECT_FALSE(printed("Set Dictionary Record Failed"));
}

TEST_F(DictionaryHelperTest, ARefusedChainKeepsTheOldRecord)
{
    set_dictionary_string("Data\\keep", "old", nullptr);
    resbuf* bad = acutBuildList(RTLB, RTLE, 0);  // no Xrecord takes list marks
    // The failure must be noticed before the old record is lost, as the text stored above has to
    // be readable afterwards.
    set_dictionary_record("Data\\keep", bad, nullptr);
    acutRelRb(bad);
    EXPECT_TRUE(printed("Error: Set Dictionary Record Failed!"));
    EXPECT_EQ(read_string("Data\\keep"), "old");
    EXPECT_EQ(cadhost::check_drawing(), "");
}

// The size includes the terminator: 5 gives four characters, 1 gives an empty string, and the ten
// digits need 11 to come back whole.
TEST_F(DictionaryHelperTest, GetDictionaryStringCutsToTheBuffer)
{
    set_dictionary_string("T\\ten", "0123456789", nullptr);
    EXPECT_EQ(read_string("T\\ten", nullptr, 5), "0123");
    EXPECT_EQ(read_string("T\\ten", nullptr, 1), "");
    EXPECT_EQ(read_string("T\\ten", nullptr, 10), "012345678");
    EXPECT_EQ(read_string("T\\ten", nullptr, 11), "0123456789");
}

TEST_F(DictionaryHelperTest, GetDictionaryStringOfTheWrongType)
{
    resbuf* number = acutBuildList(RTREAL, 1.5, 0);
    set_dictionary_record("T\\number", number, nullptr);
    acutRelRb(number);
    EXPECT_EQ(read_string("T\\number"), "");
    // The type in the warning is the stored group code, 40 for a real, not the RTREAL that was
    // passed in.
    EXPECT_TRUE(printed("\nWarning 2: dictionary entry T\\number wrong type 40"));

    // Group 102 counts as group 1.
    resbuf* marked = acutBuildList(102, "{ACAD", 0);
    set_dictionary_record("T\\marked", marked, nullptr);
    acutRelRb(marked);
    Chain stored(get_dictionary_record("T\\marked", nullptr));
    ASSERT_NE(stored.rb, nullptr);
    // A code that is already a group code is stored unchanged.
    EXPECT_EQ(stored.rb->restype, 102);
    EXPECT_EQ(read_string("T\\marked"), "{ACAD");
}

// The index is the middle part of the path, as in "CrdFiles\2\name", and counting starts at 1.
// With 1 to 3 in use the answer is 4; once the text at 2 is blank, the gap is found first and the
// answer is 2. An index is free for one key even when another key under it is used.
TEST_F(DictionaryHelperTest, XmlNextFreeIndex)
{
    EXPECT_EQ(xml_next_free_index("CrdFiles", "name"), 1);
    for (int i = 1; i <= 3; ++i) {
        std::string path = "CrdFiles\\" + std::to_string(i) + "\\name";
        set_dictionary_string(path.c_str(), ("file" + std::to_string(i)).c_str(), nullptr);
    }
    EXPECT_EQ(xml_next_free_index("CrdFiles", "name"), 4);
    set_dictionary_string("CrdFiles\\2\\name", "   ", nullptr);  // blanks only count as free
    EXPECT_EQ(xml_next_free_index("CrdFiles", "name"), 2);
    EXPECT_EQ(xml_next_free_index("CrdFiles", "other"), 1);
}

// With 1 to 98 taken, the search has to run through all of them and gives 99.
TEST_F(DictionaryHelperTest, XmlNextFreeIndexWhenAllAreUsed)
{
    for (int i = 1; i <= 98; ++i) {
        std::string path = "Full\\" + std::to_string(i) + "\\n";
        set_dictionary_string(path.c_str(), "x", nullptr);
    }
    EXPECT_EQ(xml_next_free_index("Full", "n"), 99);
}

TEST_F(DictionaryHelperTest, OpenDictionaryPath)
{
    EXPECT_EQ(open_dictionary_path("A\\B\\c", nullptr, 1), nullptr);
    // With 0 as the last argument the missing folders A and B are created. The "c" is only the
    // record's key, so the folder that comes back is empty. The caller has to close it.
    AcDbDictionary* created = open_dictionary_path("A\\B\\c", nullptr, 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->numEntries(), 0);
    created->close();
    AcDbDictionary* read = open_dictionary_path("A\\B\\c", nullptr, 1);
    ASSERT_NE(read, nullptr);
    read->close();
    EXPECT_TRUE(dictionary_chain_exists({"MOLT_XML", "A", "B"}));
    // A record where a folder is wanted blocks the path.
    set_dictionary_string("X\\leaf", "v", nullptr);
    // "leaf" is a record, so even the creating mode must give null and leave it in place instead
    // of turning it into a folder.
    EXPECT_EQ(open_dictionary_path("X\\leaf\\deeper", nullptr, 0), nullptr);
    EXPECT_EQ(read_string("X\\leaf"), "v");
    EXPECT_EQ(cadhost::check_drawing(), "");
}

TEST_F(DictionaryHelperTest, RecordsSurviveADxfRoundTrip)
{
    set_dictionary_string("CrdFiles\\1\\name", "C:\\jobs\\site.crd", nullptr);
    set_dictionary_string("CrdFiles\\2\\name", "D:\\other job\\b.crd", nullptr);
    set_dictionary_string("Settings\\mode", "7", "OTHER_TOP");
    ads_point p = {10, 20, 30};
    // 0.125 has an exact binary form and survives being written as text, so it can be compared for
    // equality after loading.
    resbuf* mixed = acutBuildList(RTSTR, "m", RTREAL, 0.125, RTSHORT, -3, RT3DPOINT, p, 0);
    set_dictionary_record("Data\\mixed", mixed, nullptr);
    acutRelRb(mixed);

    std::string path = temp_dxf("RecordsSurviveADxfRoundTrip");
    std::string error;
    ASSERT_TRUE(cadhost::save_dxf(path, &error)) << error;
    cadhost::reset_drawing();
    // Proves that the reset emptied the drawing, so the values read below can only come from the
    // file.
    EXPECT_EQ(read_string("CrdFiles\\1\\name"), "");
    ASSERT_TRUE(cadhost::load_dxf(path, &error)) << error;
    // Deleted before the remaining checks, since a fatal assertion among them would leave the file
    // behind.
    std::remove(path.c_str());

    EXPECT_EQ(read_string("CrdFiles\\1\\name"), "C:\\jobs\\site.crd");
    EXPECT_EQ(read_string("CrdFiles\\2\\name"), "D:\\other job\\b.crd");
    EXPECT_EQ(read_string("Settings\\mode", "OTHER_TOP"), "7");
    // The search for a free index also works on loaded records: 1 and 2 are taken, so 3 is next.
    EXPECT_EQ(xml_next_free_index("CrdFiles", "name"), 3);
    Chain got(get_dictionary_record("Data\\mixed", nullptr));
    EXPECT_EQ(got.str(1), "m");
    ASSERT_NE(got.find(40), nullptr);
    EXPECT_EQ(got.find(40)->resval.rreal, 0.125);
    ASSERT_NE(got.find(70), nullptr);
    // The short comes back under group 70 with its sign intact.
    EXPECT_EQ(got.find(70)->resval.rint, -3);
    ASSERT_NE(got.find(10), nullptr);
    EXPECT_EQ(got.find(10)->resval.rpoint[1], 20.0);
    // The loaded drawing takes further records in the same tree.
    set_dictionary_string("CrdFiles\\3\\name", "c.crd", nullptr);
    EXPECT_EQ(read_string("CrdFiles\\3\\name"), "c.crd");
}

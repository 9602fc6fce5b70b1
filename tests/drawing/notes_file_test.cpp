/*
 * Checks the notes kept beside a coordinate file: a linked list of records, one per point id,
 * holding text lines. The tests build lists by reading a file or by adding notes, then search,
 * extend, remove from and write them. Functions that change a list return its head, which may be
 * new, so callers must store the result and free the list once at the end. Two further groups
 * delete notes through a coordinate file object and hold PointNoteIndex to the same answers as the
 * plain list search.
 */
#include "drawing/notes_file.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The process id keeps test runs going on at the same time from sharing a file. The name ends in a
// four-character extension, which the coordinate file test swaps.
std::string temp_name(const char* tag)
{
    return std::string(TEST_BIN_DIR) + "/notes_" + tag + "_" + std::to_string(::getpid()) + ".not";
}

// Copies the texts, so the result can be compared after the list is freed. The record must not be
// null.
std::vector<std::string> lines_of(const PointNote* rec)
{
    std::vector<std::string> out;
    for (const NoteLine* l = rec->notes; l; l = l->next) out.push_back(l->text);
    return out;
}

// Adding a note needs a writable buffer because a text that is too long is cut in place, so the
// string must be a variable and not a literal.
char* text_of(std::string& s) { return s.data(); }

TEST(NotesFilePath, LastFourCharactersReplaced)
{
    char out[64];
    notes_file_path(out, sizeof out, "a.crd");
    EXPECT_STREQ(out, "a.not");
    notes_file_path(out, sizeof out, "/x/job.CRD");
    EXPECT_STREQ(out, "/x/job.not");
    // A name with fewer than four characters has no ending to replace, and the result is empty.
    notes_file_path(out, sizeof out, "abc");
    EXPECT_STREQ(out, "");
}

TEST(NotesRead, RecordsLinesRepeatsAndLeadingLines)
{
    std::string path = temp_name("read");
    // Both line endings are mixed here on purpose, and the line ahead of the first PT_ID belongs
    // to no record and is dropped.
    write_text(path,
               "stray line\r\n"
               "PT_ID:17  GIS_FILE:pole.shp\r\n"
               "CODE,TREE\r\n"
               "SIZE,12\n"
               "PT_ID:9\r\n"
               "CODE,MH\r\n");
    PointNote* list = read_point_notes(path.c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->id, "9");  // the last record met comes first
    PointNote* rec = find_point_note(list, "17");
    ASSERT_NE(rec, nullptr);
    // A record read from a file carries flag '0', while one made by add_point_note carries '1', as
    // the test of adding shows.
    EXPECT_EQ(rec->flag, '0');
    EXPECT_EQ(rec->number, 17);
    EXPECT_STREQ(rec->gisFile, "pole.shp");
    EXPECT_EQ(lines_of(rec), (std::vector<std::string>{"CODE,TREE", "SIZE,12"}));
    free_point_notes(list);

    // A repeated id makes no second record. The first GIS file name stays, but the note with the
    // same key takes the later value.
    write_text(path, "PT_ID:17  GIS_FILE:pole.shp\nCODE,TREE\nPT_ID:17  GIS_FILE:other.shp\nCODE,OAK\n");
    list = read_point_notes(path.c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_STREQ(list->gisFile, "pole.shp");
    EXPECT_EQ(lines_of(list), (std::vector<std::string>{"CODE,OAK"}));
    free_point_notes(list);
    std::remove(path.c_str());

    EXPECT_EQ(read_point_notes(path.c_str()), nullptr);  // missing file
    write_text(path, "no record here\n");
    EXPECT_EQ(read_point_notes(path.c_str()), nullptr);
    std::remove(path.c_str());
}

TEST(NotesAdd, KeyReplacesPlainTextAppendsLongTextIsCut)
{
    std::string a = "CODE,TREE", b = "SIZE,12", c = "CODE,OAK", d = "free text", e = "CODE", f = "CODE";
    // The part before the comma is the key. CODE,OAK therefore takes the place of CODE,TREE at the
    // front, and SIZE,12 keeps its position.
    PointNote* list = add_point_note(nullptr, "17", text_of(a));
    list = add_point_note(list, "17", text_of(b));
    list = add_point_note(list, "17", text_of(c));
    list = add_point_note(list, "17", text_of(d));
    list = add_point_note(list, "17", text_of(e));
    list = add_point_note(list, "17", text_of(f));  // no comma: never matches, appended again
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->flag, '1');
    EXPECT_EQ(lines_of(list), (std::vector<std::string>{"CODE,OAK", "SIZE,12", "free text", "CODE", "CODE"}));

    // The text is 9 + 200 = 209 characters long and is cut to 119.
    std::string longText = "DWG_DESC," + std::string(200, 'x');
    list = add_point_note(list, "18", text_of(longText));
    EXPECT_STREQ(list->id, "18");
    // Measured through c_str() because the cut puts a terminator inside the caller's string, whose
    // own size() does not change.
    EXPECT_EQ(std::string(longText.c_str()).size(), 119u);
    EXPECT_EQ(std::string(list->notes->text).size(), 119u);
    free_point_notes(list);
}

// A point name longer than nine characters keeps its notes through a write and a read, and adding
// to it again finds the same record instead of making a second one.
TEST(NotesFile, WrittenReadAndExtendedWithLongIds)
{
    std::string path = temp_name("roundtrip");
    const char* longId = "STATION-0001234";
    std::string a = "CODE,TREE", b = "FULL_NAME,Oak tree", c = "CODE,MH";
    PointNote* list = add_point_note(nullptr, longId, text_of(a));
    list = add_point_note(list, longId, text_of(b));
    list = add_point_note(list, "5", text_of(c));
    // Set directly in the record, as add_point_note has no argument for it. The write is bounded
    // by the size of the field.
    std::snprintf(find_point_note(list, "5")->gisFile, kNoteGisFileSize, "%s", "mh.shp");
    write_point_notes(path.c_str(), list);
    free_point_notes(list);

    // Records are written from the head of the list, so 5, added last, comes first. The GIS_FILE
    // part is left out where the name is empty.
    EXPECT_EQ(read_text(path),
              "PT_ID:5  GIS_FILE:mh.shp\r\nCODE,MH\r\n"
              "PT_ID:STATION-0001234\r\nCODE,TREE\r\nFULL_NAME,Oak tree\r\n");

    // Reading puts the last record met at the head, so a round trip reverses the order. The checks
    // below therefore search by id.
    list = read_point_notes(path.c_str());
    ASSERT_NE(find_point_note(list, longId), nullptr);
    std::string d = "CODE,OAK", e = "DWG_DESC,big";
    list = add_point_note(list, longId, text_of(d));
    list = add_point_note(list, longId, text_of(e));
    int records = 0;
    for (PointNote* r = list; r; r = r->next) ++records;
    EXPECT_EQ(records, 2);
    EXPECT_EQ(lines_of(find_point_note(list, longId)),
              (std::vector<std::string>{"CODE,OAK", "FULL_NAME,Oak tree", "DWG_DESC,big"}));
    write_point_notes(path.c_str(), list);
    free_point_notes(list);

    list = read_point_notes(path.c_str());
    EXPECT_EQ(lines_of(find_point_note(list, longId)).size(), 3u);
    free_point_notes(list);

    // Writing an empty list removes the file instead of leaving an empty one.
    write_point_notes(path.c_str(), nullptr);
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST(NotesRemove, DropsTheChosenRecords)
{
    std::string a = "X,1", b = "Y,2", c = "Z,3";
    PointNote* list = add_point_note(nullptr, "1", text_of(a));
    list = add_point_note(list, "2", text_of(b));
    list = add_point_note(list, "3", text_of(c));
    // A nonzero result from the callback drops the record. Here both the head, 3, and the tail, 1,
    // go, so the returned head differs from the one passed in.
    list = remove_point_notes_if(
        list, [](const char* id, void*) { return id[0] != '2' ? 1 : 0; }, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->id, "2");
    EXPECT_EQ(list->next, nullptr);
    free_point_notes(list);
}

}  // namespace

#include "coordfiles/crd_own_format.h"

namespace {

TEST(NotesOfACoordinateFile, RemovingARangeRemovesItsNotes)
{
    std::string crd = temp_name("range");
    // The coordinate file and its notes file must share everything but the last four characters,
    // since the notes are found through the name of the coordinate file.
    crd.replace(crd.size() - 4, 4, ".crd");
    std::string notes = crd.substr(0, crd.size() - 4) + ".not";
    CrdIOMoltrane io(1);
    ASSERT_EQ(io.Create(crd.c_str(), 0), 1);
    write_text(notes, "PT_ID:2\r\nCODE,A\r\nPT_ID:7\r\nCODE,B\r\nPT_ID:LONGNAME12\r\nCODE,C\r\n");
    // The range takes 2 and leaves 7, which is outside it, and LONGNAME12, which is not a number.
    io.DeleteNotesInRange("1-5");
    PointNote* list = read_point_notes(notes.c_str());
    EXPECT_EQ(find_point_note(list, "2"), nullptr);
    EXPECT_NE(find_point_note(list, "7"), nullptr);
    EXPECT_NE(find_point_note(list, "LONGNAME12"), nullptr);
    free_point_notes(list);
    // Ids are separated by commas, and names work as well as numbers.
    io.DeleteNotes("7,LONGNAME12");
    EXPECT_FALSE(std::ifstream(notes).good()) << "an empty rest deletes the notes file";
    io.DeleteFile();
    std::remove(crd.c_str());
}

}  // namespace

namespace {

// The index finds what the list search finds, also for records added through it afterwards, and
// adding through it changes the list as add_point_note does.
TEST(NotesIndex, FindsAsTheListDoesAndFollowsAdds)
{
    std::string path = temp_name("index");
    write_text(path, "PT_ID:17\r\nCODE,TREE\r\nPT_ID:9\r\nCODE,MH\r\nPT_ID:17\r\nCODE,OAK\r\n");
    PointNote* list = read_point_notes(path.c_str());
    std::remove(path.c_str());
    ASSERT_NE(list, nullptr);
    PointNoteIndex index;
    index.Build(list);
    // Compares record pointers, so the index must return the list's own nodes. The ids 4, 1 and
    // the empty one are absent, and both searches must give null for them.
    for (const char* id : {"17", "9", "4", "1", ""}) EXPECT_EQ(index.Find(id), find_point_note(list, id)) << id;

    PointNote* plain = nullptr;
    std::vector<std::string> texts = {"CODE,ASH", "RIM,100.2", "CODE,ELM"};
    // A second set of strings, because adding may change the text it is given and the two lists
    // must not affect each other.
    std::vector<std::string> copies = texts;
    const char* ids[] = {"17", "4", "4"};
    for (size_t i = 0; i < texts.size(); ++i) {
        list = index.Add(list, ids[i], text_of(texts[i]));
        plain = add_point_note(plain, ids[i], text_of(copies[i]));
    }
    ASSERT_NE(index.Find("4"), nullptr);
    EXPECT_EQ(index.Find("4"), list) << "a new record is the new head";
    EXPECT_EQ(index.Find("4"), find_point_note(list, "4"));
    EXPECT_EQ(lines_of(index.Find("4")), lines_of(plain));
    // The note read from the file under the same key, CODE,OAK, was replaced through the index.
    EXPECT_EQ(lines_of(index.Find("17")), (std::vector<std::string>{"CODE,ASH"}));
    free_point_notes(list);
    free_point_notes(plain);
}

// Past the room of a small index (many ids, each twice in the file, then more added through it)
// the index still finds the first record of every id as the list does, and no other id.
TEST(NotesIndex, FindsAsTheListDoesWhenItGrows)
{
    std::string path = temp_name("grow");
    std::string file;
    // The 300 ids each appear twice, and 200 more are added below, which makes 500 distinct ids to
    // hold.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 300; ++i) file += "PT_ID:P" + std::to_string(i) + "\r\nCODE,V" + std::to_string(pass) + "\r\n";
    write_text(path, file);
    PointNote* list = read_point_notes(path.c_str());
    std::remove(path.c_str());
    ASSERT_NE(list, nullptr);
    PointNoteIndex index;
    index.Build(list);
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) texts.push_back("CODE,NEW" + std::to_string(i));
    for (int i = 0; i < 200; ++i) list = index.Add(list, ("Q" + std::to_string(i)).c_str(), text_of(texts[static_cast<size_t>(i)]));
    // The search runs past what was stored: P300 to P319, Q200 to Q319 and every R id are absent,
    // so wrong matches would show up too.
    for (const char* prefix : {"P", "Q", "R"})
        for (int i = 0; i < 320; ++i) {
            std::string id = prefix + std::to_string(i);
            EXPECT_EQ(index.Find(id.c_str()), find_point_note(list, id.c_str())) << id;
        }
    free_point_notes(list);
}

}  // namespace

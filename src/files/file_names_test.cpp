// File-name syntax, devices, paths, masks, directory entries and the printer test.

#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/files_test_util.h"
#include "platform/filesys.h"
#include "platform/printer.h"

using files_test::read_file;
using files_test::ScratchDir;
using files_test::write_file;

namespace {

std::string parent_of(const std::string& path)
{
    // Expects an absolute path. For "/tmp" the last slash is at 0 and cutting there would leave
    // nothing, so the root is returned as "/".
    std::size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A killed process whose new parent has not reaped it yet.
bool process_is_zombie(pid_t pid)
{
    // The command name stands in parentheses in this /proc line and may itself contain spaces or
    // ")", so the search runs from the right. The state letter comes two characters after the last
    // ")", as in "12 (sleep) Z". Text without a ")" gives false.
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

}  // namespace

// ---- file-name syntax -------------------------------------------------------------

TEST(FileNameCheck, MessagesAndAcceptedNames)
{
    struct Case {
        std::string name;
        std::string message;  // empty: accepted
    };
    // Several cases set a limit beside the first value past it, such as DATAFILE and DATAFILE9
    // with eight and nine characters. Others fix which message wins when a name has more than one
    // fault: characters, then extension, then base name. Long or dotted directory names must not
    // count towards the lengths.
    const Case cases[] = {
        {"", "NO FILENAME"},
        {"C:", "NO FILENAME"},
        {"C:\\DATA\\", "NO FILENAME"},
        {"data/", "NO FILENAME"},
        {"MY DATA.DAT", "CHARACTER   NOT ALLOWED IN FILENAME MY DATA.DAT"},
        {"A*.DAT", "CHARACTER * NOT ALLOWED IN FILENAME A*.DAT"},
        // The character check comes before the length checks.
        {"MY DATAFILE1.TEXT", "CHARACTER   NOT ALLOWED IN FILENAME MY DATAFILE1.TEXT"},
        {"DATAFILE.DAT", ""},
        {"DATAFILE1.DAT", "FILENAME DATAFILE1.DAT TOO LONG"},
        {"DATA.TEXT", "EXTENSION MUST NOT EXCEED THREE CHARACTERS"},
        {"DATAFILE1.TEXT", "EXTENSION MUST NOT EXCEED THREE CHARACTERS"},
        {"DATAFILE", ""},
        {"DATAFILE9", "FILENAME DATAFILE9 TOO LONG"},
        {"C:\\LONGDIRECTORYNAME\\A.DAT", ""},
        {"C:\\V1.0\\DATAFILE12", "FILENAME C:\\V1.0\\DATAFILE12 TOO LONG"},
        {"/home/long.directory.name/A.DAT", ""},
        {"sub/DATAFILE12", "FILENAME sub/DATAFILE12 TOO LONG"},
        {"A:DATAFILE12", "FILENAME A:DATAFILE12 TOO LONG"},
        {"A.B.C", ""},
        {".DAT", ""},
        {"clock$", "FILENAME clock$ ILLEGAL"},
        {"CLOCK$", "FILENAME CLOCK$ ILLEGAL"},
        {"Clock$", "FILENAME Clock$ ILLEGAL"},
        {"C:\\CLOCK$", ""},
        {".", "FILENAME . ILLEGAL"},
        {"..", "FILENAME .. ILLEGAL"},
        {"PRN", ""},
        {"con", ""},
        {"\x8E\x99.DAT", ""},  // national letters of the code page
        // Names are UTF-8: every character beyond ASCII is allowed, lengths count
        // characters, and a refusal quotes the character as typed.
        {"\u0142x.dat", ""},
        {"\u03b4\u03b5\u03b4\u03bf\u03bc\u03ad\u03bd\u03b1.dat", ""},
        {"\u03b4\u03b5\u03b4\u03bf\u03bc\u03ad\u03bd\u03b1\u03c2.dat",
         "FILENAME \u03b4\u03b5\u03b4\u03bf\u03bc\u03ad\u03bd\u03b1\u03c2.dat TOO LONG"},
        {"\u6570\u636e.\u20ac\u20ac\u20ac", ""},
        {"x.\u20ac\u20ac\u20ac\u20ac", "EXTENSION MUST NOT EXCEED THREE CHARACTERS"},
        {"\u0434\u0430\u043d/\u0434\u0430\u043d\u043d\u044b\u0435.dat", ""},
        {"\u0142x*.dat", "CHARACTER * NOT ALLOWED IN FILENAME \u0142x*.dat"},
        {"a\u00a0b.dat",
         "CHARACTER \u00a0 NOT ALLOWED IN FILENAME a\u00a0b.dat"},  // the no-break space
        {"a\u0085b.dat",
         "CHARACTER \u0085 NOT ALLOWED IN FILENAME a\u0085b.dat"},  // a control code
        // A byte that is not UTF-8 is its code-page-437 character: 255 is the no-break space.
        {"\xe4x.dat", ""},
        {"\xffx.dat", "CHARACTER \xff NOT ALLOWED IN FILENAME \xffx.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_name_problem(c.name), c.message) << "name: " << c.name;
    }
}

TEST(FileNameCheck, CharacterSet)
{
    // The dot, the colon and both slashes belong in this list because a path is checked as a
    // whole. An ASCII character not in it, such as the space, must be refused.
    const std::string allowed_ascii =
        "!#$%&'()-.0123456789:@ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_`abcdefghijklmnopqrstuvwxyz{}~/";
    for (int code = 0; code < 256; ++code) {
        char c = static_cast<char>(code);
        // The character stands before the name part, so only the character check can refuse.
        std::string name = std::string("D") + c + "\\A.DAT";
        // The byte under test is followed by a backslash, which cannot continue a UTF-8 sequence,
        // so from 128 on each one is read as its code-page-437 character and only 255 is refused.
        bool allowed = code >= 128 ? code != 255 : allowed_ascii.find(c) != std::string::npos;
        std::string expected =
            allowed ? "" : "CHARACTER " + std::string(1, c) + " NOT ALLOWED IN FILENAME " + name;
        EXPECT_EQ(file_name_problem(name), expected) << "code " << code;
    }
}

TEST(FileNames, LowerCaseTouchesOnlyAsciiLetters)
{
    // In ASCII "@" comes just before A and "[" just after Z, so a range one too wide would change
    // them. The two bytes above 127 must come through untouched.
    EXPECT_EQ(lower_case_text("DATA.Dat \x8E\x99 Z[@"), "data.dat \x8E\x99 z[@");
}

TEST(FileNames, DevicesPrintersAndConsole)
{
    struct Case {
        std::string name;
        bool console, device, printer, device_file;
        std::string system_path;
    };
    // Real device names stand beside close ones that must be plain files: lpt5, com5, com and
    // con.txt. The printers and clock$ have no device file, so system_path returns them as typed.
    // "C:\con" is no device, because names are compared whole, before a drive is removed.
    const Case cases[] = {
        {"con", true, true, false, false, "/dev/tty"},
        {"Con", true, true, false, false, "/dev/tty"},
        {"CON", true, true, false, false, "/dev/tty"},
        {"prn", false, true, true, false, "prn"},
        {"LPT1", false, true, true, false, "LPT1"},
        {"lpt4", false, true, true, false, "lpt4"},
        {"lpt5", false, false, false, false, "lpt5"},
        {"nul", false, true, false, true, "/dev/null"},
        {"NUL", false, true, false, true, "/dev/null"},
        {"aux", false, true, false, true, "/dev/ttyS0"},
        {"COM1", false, true, false, true, "/dev/ttyS0"},
        {"com3", false, true, false, true, "/dev/ttyS2"},
        {"Com4", false, true, false, true, "/dev/ttyS3"},
        {"com5", false, false, false, false, "com5"},
        {"com", false, false, false, false, "com"},
        {"clock$", false, true, false, false, "clock$"},
        {"con.txt", false, false, false, false, "con.txt"},
        {"C:\\con", false, false, false, false, "/con"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_console_name(c.name), c.console) << c.name;
        EXPECT_EQ(is_device_name(c.name), c.device) << c.name;
        EXPECT_EQ(is_printer_name(c.name), c.printer) << c.name;
        EXPECT_EQ(is_device_with_file(c.name), c.device_file) << c.name;
        EXPECT_EQ(system_path(c.name), c.system_path) << c.name;
    }
}

TEST(FileNames, SystemPathOfFiles)
{
    // The drive goes and the backslashes turn, but the case stays, and a name without a leading
    // separator remains relative: the current directory is not added here.
    EXPECT_EQ(system_path("C:\\work\\data.dat"), "/work/data.dat");
    EXPECT_EQ(system_path("c:data.dat"), "data.dat");
    EXPECT_EQ(system_path("sub\\Data.Dat"), "sub/Data.Dat");
    // A name reaches the file system as it is spelled: UTF-8 with any
    // character, and a byte that is not UTF-8 as it is.
    EXPECT_EQ(system_path("/tmp/\xC3\xA4t\xC3\xB6.dat"), "/tmp/\xC3\xA4t\xC3\xB6.dat");
    EXPECT_EQ(system_path("\xC5\x82x.dat"), "\xC5\x82x.dat");
    EXPECT_EQ(system_path("\xe4x.dat"), "\xe4x.dat");
}

// ---- expansion ----------------------------------------------------------------------

TEST(ExpandPath, RelativeNamesDotsSeparatorsAndCase)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The expected values hold only while the scratch directory is the current one, since
    // expand_path puts the current directory before relative names.
    const std::string cwd = dir.path;
    const std::string parent = parent_of(cwd);
    struct Case {
        std::string name;
        std::string expanded;
    };
    // ".." is tried inside a path, above the current directory and at the root, where it has no
    // effect. The empty name must give the current directory without a slash at its end.
    const Case cases[] = {
        {"data.dat", cwd + "/data.dat"},
        {"DATA.Dat", cwd + "/DATA.Dat"},
        {"C:data.dat", cwd + "/data.dat"},
        {"c:\\work\\..\\data.dat", "/data.dat"},
        {"./a//b/./c", cwd + "/a/b/c"},
        {"sub\\..\\x.dat", cwd + "/x.dat"},
        {"../x", parent + "/x"},
        {"/../../x", "/x"},
        {"/", "/"},
        {"C:\\", "/"},
        {"", cwd},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expand_path(c.name), c.expanded) << "name: " << c.name;
    }
}

TEST(ExpandPath, LinksAreNotFollowedAndNothingNeedExist)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    ASSERT_EQ(mkdir(dir.at("deep").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.at("deep/er").c_str(), 0755), 0);
    // The link leads to deep/er, so following it would make "link/.." mean deep and the result
    // deep/f.dat.
    ASSERT_EQ(symlink(dir.at("deep/er").c_str(), dir.at("link").c_str()), 0);
    // Resolved as text: "link/.." is the scratch directory, not deep.
    EXPECT_EQ(expand_path("link/../f.dat"), dir.at("f.dat"));
    EXPECT_EQ(expand_path("missing/dir/../f.dat"), dir.at("missing/f.dat"));
}

// ---- masks ---------------------------------------------------------------------------

TEST(DirectoryMask, SplitIntoDirectoryAndNamePart)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string cwd = dir.path + "/";
    const std::string parent = parent_of(dir.path);
    struct Case {
        std::string mask;
        std::string directory;
        std::string name_part;
    };
    // The directories sub, Sub, d1 and D1 are not created, because the split depends on the text
    // alone. So "d1" is a name part, while "sub/" with its slash is a directory and gets the mask
    // "*.*". A parent that is already the root must not receive a second slash.
    const Case cases[] = {
        {"", cwd, "*.*"},
        {"*.dat", cwd, "*.dat"},
        {"*.*", cwd, "*.*"},
        {"sub/", cwd + "sub/", "*.*"},
        {"Sub\\x?.txt", cwd + "Sub/", "x?.txt"},
        {"C:\\", "/", "*.*"},
        {"/", "/", "*.*"},
        {"..\\*.*", (parent == "/" ? std::string("/") : parent + "/"), "*.*"},
        {"C:data", cwd, "data"},
        {"d1", cwd, "d1"},
        {"d1/*.dat", cwd + "d1/", "*.dat"},
        {"D1/*.Dat", cwd + "D1/", "*.Dat"},
    };
    for (const Case& c : cases) {
        MaskParts p = split_mask(c.mask);
        EXPECT_EQ(p.directory, c.directory) << "mask: " << c.mask;
        EXPECT_EQ(p.name_part, c.name_part) << "mask: " << c.mask;
    }
}

TEST(DirectoryMask, DosStyleMatching)
{
    struct Case {
        std::string mask;
        std::string entry;
        bool matches;
    };
    // Each side of the last dot is matched by itself. "*.TAR.GZ" becomes "*.TAR" and "GZ" and so
    // fits "a.tar.gz"; "*.DAT" fails on "data.data" because one letter is left over. "DATA?.DAT"
    // takes data and data1 but not data12, as one "?" covers at most one character.
    const Case cases[] = {
        {"*.*", "readme", true},
        {"*.*", ".hidden", true},
        {"*.*", "a.b.c", true},
        {"*.DAT", "data.dat", true},
        {"*.DAT", "DATA.DAT", true},
        {"*.dat", "Data.Dat", true},
        {"*.DAT", "data.txt", false},
        {"*.DAT", "data.data", false},
        {"*", "readme", true},
        {"*", "data.dat", false},
        {"DATA", "data", true},
        {"DATA", "data.dat", false},
        {"DATA?.DAT", "data.dat", true},
        {"DATA?.DAT", "data1.dat", true},
        {"DATA?.DAT", "data12.dat", false},
        {"?.*", "ab.c", false},
        {"A*B.*", "axxb.c", true},
        {"A*B.*", "axxc.c", false},
        {"*.D?T", "x.dot", true},
        {"*.TAR.GZ", "a.tar.gz", true},
        {"*.GZ", "a.tar.gz", true},
        {"\x8E*.*",
         "\x8E"
         "ppel.txt",
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_mask_matches(c.mask, c.entry), c.matches) << c.mask << " vs " << c.entry;
    }
}

// ---- directory entries ------------------------------------------------------------------

class DirectoryEntries : public ::testing::Test {
protected:
    // A failed ASSERT in the set-up makes the framework skip the test body, so no test runs on a
    // half-filled directory.
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        write_file(dir.at("data.dat"), "X1 X2\n1 2\n");
        write_file(dir.at("notes.txt"), "n");
        write_file(dir.at("readonly.dat"), "r");
        write_file(dir.at(".hidden.sys"), "h");
        write_file(dir.at("\xC3\xA4pfel.dat"), "u");  // a UTF-8 name
        // Mode 0444 is what earns the letter r in the listing. It is set after the writing, since
        // it would keep an ordinary user from filling the file.
        ASSERT_EQ(chmod(dir.at("readonly.dat").c_str(), 0444), 0);
        ASSERT_EQ(chmod(dir.at(".hidden.sys").c_str(), 0444), 0);
        ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
        // This file lies one level down and is in no expected list: a listing does not descend
        // into sub.
        write_file(dir.at("sub/inner.dat"), "i");
    }
    ScratchDir dir;
};

TEST_F(DirectoryEntries, LettersOrderAndMask)
{
    struct Case {
        std::string name_part;
        std::vector<std::string> texts;
    };
    // The expected order is that of the raw bytes: "." comes before the letters, and the UTF-8
    // name, which starts with byte 0xC3, comes last. matching_entries does not sort, so the order
    // is the one fs_read_directory delivers. "*" finds only sub, the one entry without an
    // extension, and "?pfel.*" shows that "?" takes a two-byte letter as one character.
    const Case cases[] = {
        {"*.*",
         {".hidden.syshr", "data.dat", "notes.txt", "readonly.datr", "subd", "\xC3\xA4pfel.dat"}},
        {"*.DAT", {"data.dat", "readonly.datr", "\xC3\xA4pfel.dat"}},
        {"?pfel.*", {"\xC3\xA4pfel.dat"}},
        {"*", {"subd"}},
        {"NOTHING.*", {}},
    };
    for (const Case& c : cases) {
        std::vector<ListedEntry> listed = matching_entries(dir.path + "/", c.name_part);
        std::vector<std::string> texts;
        for (const ListedEntry& e : listed) texts.push_back(e.text);
        EXPECT_EQ(texts, c.texts) << c.name_part;
        for (const ListedEntry& e : listed) {
            EXPECT_EQ(e.directory, e.text == "subd") << e.text;
        }
    }
}

TEST_F(DirectoryEntries, MissingDirectoryListsNothing)
{
    // The failed read shows up only as an empty list, so a caller cannot tell it from a mask
    // without matches.
    EXPECT_TRUE(matching_entries(dir.at("no-such-dir/"), "*.*").empty());
}

TEST(DirectoryCountLine, WithAndWithoutSpace)
{
    // With space_known false, the zeros and the empty mount point must leave no trace in the line.
    EXPECT_EQ(directory_count_line(3, 1, false, 0, 0, ""), "   3 files, 1 directories");
    EXPECT_EQ(directory_count_line(0, 0, true, 1024, 4096, "/tmp"),
              "   0 files, 0 directories, 1024 bytes free of 4096 bytes on /tmp");
    EXPECT_EQ(directory_count_line(12345, 20, false, 0, 0, ""), "12345 files, 20 directories");
}

TEST(FileSystemSpace, SpaceAndMountPointOfExistingAndMissingPaths)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    FsSpace here = fs_space(dir.path);
    ASSERT_TRUE(here.known);
    EXPECT_LE(here.free_bytes, here.total_bytes);
    EXPECT_GT(here.total_bytes, 0u);
    ASSERT_FALSE(here.mount_point.empty());
    // Comparing from position 0 over the length of the mount point tests that it is a prefix of
    // the path.
    EXPECT_EQ(dir.path.compare(0, here.mount_point.size(), here.mount_point), 0)
        << here.mount_point << " does not hold " << dir.path;

    // A directory that does not exist is measured on the file system that would hold it.
    FsSpace missing = fs_space(dir.at("no/such/dir"));
    ASSERT_TRUE(missing.known);
    EXPECT_EQ(missing.mount_point, here.mount_point);
    // The free bytes are not compared, because other processes may write to the file system
    // between the two calls.
    EXPECT_EQ(missing.total_bytes, here.total_bytes);
}

TEST(FileSystemWriteBits, PrivilegesOfRootAreNotCounted)
{
    struct Case {
        unsigned mode, file_uid, file_gid, uid, gid;
        std::vector<unsigned> groups;
        bool writable;
    };
    // The owner digit alone decides for the owner: 0206 lets user 10 write, while 0066 refuses the
    // same user although the group and others may. Someone else is judged by the group digit when
    // either the primary or a supplementary group fits, otherwise by the last digit. User 0 gets
    // no exception, so 0444 stays read-only for root.
    const Case cases[] = {
        {0644, 10, 20, 10, 99, {}, true},
        {0444, 10, 20, 10, 99, {}, false},
        {0464, 10, 20, 11, 20, {}, true},       // group member by primary group
        {0464, 10, 20, 11, 21, {5, 20}, true},  // by a supplementary group
        {0446, 10, 20, 11, 21, {5}, true},      // others
        {0664, 10, 20, 11, 21, {5}, false},
        {0206, 10, 20, 10, 20, {}, true},  // owner bits decide for the owner
        {0066, 10, 20, 10, 20, {}, false},
        {0444, 0, 0, 0, 0, {}, false},  // root's own read-only file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs_mode_allows_write(c.mode, c.file_uid, c.file_gid, c.uid, c.gid, c.groups),
                  c.writable)
            << std::oct << c.mode;
    }
}

// ---- existence and same file --------------------------------------------------------------

TEST(FileServices, ExistenceOfFilesDirectoriesDevicesAndLinks)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    write_file(dir.at("data.dat"), "1 2\n");
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    // The target "gone" is never created. Reading through the link fails, yet its name is taken,
    // and that is where the two functions give different answers.
    ASSERT_EQ(symlink(dir.at("gone").c_str(), dir.at("dangling").c_str()), 0);
    struct Case {
        std::string name;
        bool exists;         // file_exists: can be read as a file
        bool output_exists;  // something would be overwritten
    };
    // prn and Con exist by name alone, without a question to the spooler or the terminal, while
    // nul is looked up as /dev/null.
    const Case cases[] = {
        {dir.at("data.dat"), true, true},
        {"data.dat", true, true},
        {dir.at("sub"), false, false},
        {dir.at("missing.dat"), false, false},
        {dir.at("dangling"), false, true},
        {"nul", true, true},
        {"NUL", true, true},
        {"prn", true, true},
        {"Con", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_exists(c.name), c.exists) << c.name;
        EXPECT_EQ(output_target_exists(c.name), c.output_exists) << c.name;
    }
}

TEST(FileServices, SizesOfFilesDevicesAndMissingNames)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    write_file(dir.at("empty.lis"), "");
    write_file(dir.at("out.lis"), std::string(2345, 'x'));
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    struct Case {
        std::string name;
        long long size;
    };
    // Zero and -1 must stay distinct: an empty file and nul have size 0, a missing name and a
    // directory give -1.
    const Case cases[] = {
        {dir.at("out.lis"), 2345}, {"out.lis", 2345},   {dir.at("empty.lis"), 0}, {"nul", 0},
        {dir.at("missing"), -1},   {dir.at("sub"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_size(c.name), c.size) << c.name;
    }
}

TEST(FileServices, ExaminingAFileLeavesItUnchanged)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.at("data.dat");
    const std::string content = "X1 X2\n1 2\n3 4\n";
    write_file(path, content);
    // The mode is changed before the first stat, so both records contain it and a difference can
    // only come from what happens in between.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The word struct is needed, since the function stat hides the type of the same name.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_TRUE(file_exists(path));
    EXPECT_TRUE(output_target_exists(path));
    EXPECT_EQ(file_size(path), static_cast<long long>(content.size()));
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(read_file(path), content);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // A change within the same second would not show in the seconds, so the nanoseconds are
    // compared too. The access time is left out, as mere reading may move it.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST(FileServices, OutputReachingTheInputFile)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string input = dir.at("data.dat");
    write_file(input, "1\n");
    write_file(dir.at("other.dat"), "1\n");
    // sub has to exist: system_path leaves ".." in place, and the system resolves "sub/.." only
    // through a real directory.
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink(input.c_str(), dir.at("soft.dat").c_str()), 0);
    // A hard link is a second name for the same file with no target path to follow, so only the
    // identity of the file can reveal it.
    ASSERT_EQ(link(input.c_str(), dir.at("hard.dat").c_str()), 0);
    struct Case {
        std::string output;
        bool duplicate;
    };
    const Case cases[] = {
        {input, true},
        {dir.at("sub/../data.dat"), true},
        {dir.at("soft.dat"), true},
        {dir.at("hard.dat"), true},
        {dir.at("other.dat"), false},
        {dir.at("new.dat"), false},
        {dir.at("DATA.DAT"), false},  // another file where case counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_input_file(c.output, input), c.duplicate) << c.output;
    }
    // An empty input name means that there is no input file, so no output can reach it.
    EXPECT_FALSE(is_input_file(input, ""));
}

// ---- the printer test ------------------------------------------------------------------------

class PrinterReady : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        ASSERT_EQ(mkdir(dir.at("bin").c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        // The value is copied before setenv runs, because the pointer from getenv may not stay
        // valid after that. An unset PATH gives a null pointer, from which no string may be built.
        saved_path = path != nullptr ? path : "";
        // The fake spooler first; the scripts need the ordinary tools too.
        setenv("PATH", (dir.at("bin") + ":" + saved_path).c_str(), 1);
    }
    // The environment belongs to the whole process, so without this the fake spooler's directory
    // would stay in the search path of later tests.
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }

    // A failing ASSERT in here leaves only this helper, not the test that called it. The body
    // brings its own line ends.
    void fake_lpstat(const std::string& body)
    {
        const std::string script = dir.at("bin/lpstat");
        write_file(script, "#!/bin/sh\n" + body);
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    }

    ScratchDir dir;
    std::string saved_path;
};

TEST_F(PrinterReady, AnswersOfTheSpooler)
{
    struct Case {
        const char* what;
        std::string script;
        bool ready;
    };
    // The fake answers "-d" and exits at once; a call with other arguments runs on into the lines
    // that a case appends.
    const std::string default_fake =
        "if [ \"$1\" = -d ]; then echo 'system default destination: fake'; exit 0; fi\n";
    // The first case accepts only "-p fake" as its second question, which proves that the printer
    // named in the first answer is the one asked about. The last case exits with 1 unless LC_ALL
    // is C, since the wording of the answer could otherwise depend on the user's language.
    const Case cases[] = {
        {"enabled default printer",
         default_fake + "[ \"$1 $2\" = '-p fake' ] || exit 1\n"
                        "echo 'printer fake is idle.  enabled since Mon 01 Jan 2024'\n",
         true},
        {"disabled default printer",
         default_fake + "echo 'printer fake disabled since Mon 01 Jan 2024 -'\n", false},
        {"no default printer", "echo 'no system default destination'\n", false},
        {"spooler failing", "echo 'lpstat: Bad file descriptor' >&2; exit 1\n", false},
        {"messages asked in the C locale",
         default_fake + "[ \"$LC_ALL\" = C ] || exit 1\n"
                        "echo 'printer fake is idle.  enabled since Mon 01 Jan 2024'\n",
         true},
    };
    for (const Case& c : cases) {
        // The script is replaced in each round while the process lives on, so an answer remembered
        // from the first case, which is ready, would make the second one fail.
        fake_lpstat(c.script);
        EXPECT_EQ(spooler_printer_ready(), c.ready) << c.what;
        // Names that are not printers are always ready; printer names ask the spooler.
        EXPECT_TRUE(printer_ready(dir.at("report.lis")));
        // printer_ready hands no printer name on, so lpt2 must get the same answer as the direct
        // call above.
        EXPECT_EQ(printer_ready("lpt2"), c.ready) << c.what;
    }
}

TEST_F(PrinterReady, NoSpoolerCommand)
{
    // This test writes no lpstat into bin and cuts off the rest of the search path, so a real
    // spooler on the machine cannot answer either.
    setenv("PATH", dir.at("bin").c_str(), 1);
    EXPECT_FALSE(spooler_printer_ready());
    EXPECT_FALSE(printer_ready("PRN"));
}

TEST_F(PrinterReady, SpoolerThatDoesNotAnswerIsStopped)
{
    // The script leaves a child behind that would hold the answer pipe open.
    fake_lpstat("sleep 60 &\necho $! > " + dir.at("child.pid") + "\nexec sleep 60\n");
    // The script notes the process number of its background sleep and then becomes a second sleep
    // through exec, so the command itself stays silent for 60 seconds. The call has to give up and
    // return false.
    EXPECT_FALSE(spooler_printer_ready(300));
    // Everything it started is gone: the background child no longer runs.
    std::string pid_text = read_file(dir.at("child.pid"));
    // Empty text would become process number 0, and kill(0, 0) asks about the test's own process
    // group, which exists, so the wait below could not succeed.
    ASSERT_FALSE(pid_text.empty());
    pid_t child = static_cast<pid_t>(std::atol(pid_text.c_str()));
    bool gone = false;
    // Up to 200 tries with 10 milliseconds between them, about two seconds in all, because a
    // killed process need not vanish at once.
    for (int i = 0; i < 200 && !gone; ++i) {
        // Signal 0 delivers nothing and only tests whether the process exists. A zombie still
        // exists for kill, hence the second test.
        gone = kill(child, 0) != 0 || process_is_zombie(child);
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "the spooler's child " << child << " still runs";
}

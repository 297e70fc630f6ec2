/*
 * Checks the path from a folder on disk to the name of a chosen file. ListFolder reads one folder
 * level into a FolderListing, and ListItemsFor turns that into the rows of the list, filtered by
 * extension. ChildDir and ParentDir move through the folders, and ComposeChosenPath joins folder,
 * name and extension. Apart from the test of ListFolder, the tests work on plain strings, so the
 * paths in them need not exist. The rest covers the default file name and the captions in two
 * languages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/FileNames.h"

using namespace appcore;

namespace {

// Picks the texts of one kind, folders or files, and keeps the order of the list.
std::vector<std::string> Texts(const std::vector<ListItem>& items, bool folders) {
    std::vector<std::string> out;
    for (const ListItem& i : items)
        if (i.folder == folders) out.push_back(i.text);
    return out;
}

// A file is listed when the text after its last point equals the extension exactly. That leaves
// out e, b.TAB and c.tab.bak but keeps d.bak.tab. Folders are not filtered, so x.tab stays among
// them, and nothing is sorted: zeta comes before alpha as in the listing.
TEST(FileList, FilesByExactExtensionThenFoldersInListingOrder) {
    FolderListing listing;
    listing.files = {"/data/e", "/data/d.bak.tab", "/data/b.TAB", "/data/a.tab",
                     "/data/c.tab.bak", "/data/.tab"};
    listing.subDirs = {"/data/zeta", "/data/x.tab", "/data/alpha"};
    std::vector<ListItem> items = ListItemsFor(listing, "tab");
    // ".tab" is a hidden file whose whole name is the extension: its text after the last
    // point is "tab", so it is listed as the rule says.
    std::vector<ListItem> want = {{"d.bak.tab", false}, {"a.tab", false}, {".tab", false},
                                  {"zeta", true},       {"x.tab", true},  {"alpha", true}};
    // The sizes must agree before the loop, which indexes both lists.
    ASSERT_EQ(items.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(items[i].text, want[i].text) << i;
        EXPECT_EQ(items[i].folder, want[i].folder) << i;
    }
}

// For readme the last point of the whole path lies in the folder's name, so only the part after
// the last delimiter may be searched for an extension.
TEST(FileList, APointInTheFolderPathIsNoExtensionOfAFile) {
    FolderListing listing;
    listing.files = {"/my.log/readme", "/my.log/x.log"};
    EXPECT_EQ(Texts(ListItemsFor(listing, "log"), false), std::vector<std::string>{"x.log"});
}

TEST(FileList, ListsAFolderLevelAndReportsAMissingFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time apart. An id can come back later, so
    // anything left under this name is removed first.
    fs::path dir = fs::temp_directory_path() / ("filenames-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub" / "deeper");
    fs::create_directories(dir / ".hidden");
    std::ofstream(dir / "a.tab") << "x";
    // Lies one level down and must not appear, since ListFolder doesn't descend.
    std::ofstream(dir / "sub" / "inner.tab") << "x";
    FolderListing l = ListFolder(dir.string());
    // The order in which a directory is read is not specified, so the paths are compared as sets.
    std::set<std::string> files(l.files.begin(), l.files.end());
    std::set<std::string> subs(l.subDirs.begin(), l.subDirs.end());
    EXPECT_EQ(files, std::set<std::string>{(dir / "a.tab").string()});
    EXPECT_EQ(subs, (std::set<std::string>{(dir / "sub").string(), (dir / ".hidden").string()}));

    // Created after the first listing, or it would turn up among the expected subfolders.
    fs::create_directories(dir / "empty");
    FolderListing empty = ListFolder((dir / "empty").string());
    EXPECT_TRUE(empty.files.empty());
    EXPECT_TRUE(empty.subDirs.empty());

    // A missing folder and a path that names a file both throw, which sets them apart from an
    // empty folder with its two empty lists.
    EXPECT_THROW(ListFolder((dir / "gone").string()), std::runtime_error);
    EXPECT_THROW(ListFolder((dir / "a.tab").string()), std::runtime_error);
    fs::remove_all(dir);

    // The root's entries are joined without a doubled delimiter.
    for (const std::string& s : ListFolder("/").subDirs) EXPECT_NE(s.rfind("//", 0), 0u) << s;
}

TEST(FileNavigation, RootFoldersAndBack) {
    EXPECT_EQ(RootOf("/home/user"), "/");
    EXPECT_EQ(RootOf("/"), "/");
    // A relative path has no root, and the result is an empty string.
    EXPECT_EQ(RootOf("relative/dir"), "");

    struct Case {
        const char* from;
        const char* name;  // nullptr: Back
        const char* to;
    };
    const Case cases[] = {
        {"/", "Data", "/Data"},  // no doubled delimiter at the root
        {"/Data", "Logs", "/Data/Logs"},
        {"/Data/Logs", nullptr, "/Data"},
        {"/Data", nullptr, "/"},
        {"/", nullptr, "/"},
        {"/my.logs/a b", nullptr, "/my.logs"},
    };
    for (const Case& c : cases) {
        // A null name stands for Back. At the root Back stays at the root, and from /Data it gives
        // "/" and not an empty string.
        std::string got = c.name ? ChildDir(c.from, "/", c.name) : ParentDir(c.from, "/");
        EXPECT_EQ(got, c.to) << c.from << " " << (c.name ? c.name : "<back>");
    }
}

// The extension is added unless the character after the last point of the joined path equals the
// extension's first character. So abc.lx counts as having log, while abc.tab becomes abc.tab.log.
// The folder takes part too: in /my.logs/abc the last point is followed by l, so nothing is added,
// but in /my.tabs/abc it is followed by t and the name becomes abc.log.
TEST(FileNavigation, ChosenPathWithTheOneCharacterExtensionRule) {
    struct Case {
        const char* folder;
        const char* name;
        const char* ext;
        const char* path;
    };
    const Case cases[] = {
        {"/Data", "abc", "log", "/Data/abc.log"},
        {"/Data", "abc.log", "log", "/Data/abc.log"},
        {"/Data", "abc.l", "log", "/Data/abc.l"},       // only one character is compared
        {"/Data", "abc.lx", "log", "/Data/abc.lx"},
        {"/Data", "abc.tab", "log", "/Data/abc.tab.log"},
        {"/Data", "abc.", "log", "/Data/abc..log"},     // nothing after the point
        {"/my.logs", "abc", "log", "/my.logs/abc"},     // the folder's point counts
        {"/my.tabs", "abc", "log", "/my.tabs/abc.log"},
        {"/", "x", "tab", "/x.tab"},
        {"/", "x.t", "tab", "/x.t"},
        {"/Data", "D16122026T20_13_46.tab", "tab", "/Data/D16122026T20_13_46.tab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeChosenPath(c.folder, "/", c.name, c.ext), c.path)
            << c.folder << " + " << c.name;
}

// The name is a D followed by the text with some characters replaced. Points are dropped, colons,
// slashes and backslashes become underscores, blanks become T, and hyphens stay. So "12/16/26
// 8:13:46 PM" gives D12_16_26T8_13_46TPM, where the blank before PM also turned into a T.
TEST(FileNames, DefaultNameFromTheLocaleText) {
    struct Case {
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {"16.12.2026 20:13:46", "D16122026T20_13_46"},
        {"12/16/26 8:13:46 PM", "D12_16_26T8_13_46TPM"},
        {"2026-12-16 20:13:46", "D2026-12-16T20_13_46"},
        {"16\\12\\2026 20.13.46", "D16_12_2026T201346"},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultFileNameFrom(c.text), c.name) << c.text;
}

// Language 1 is English. Both 0 and 2 give the Russian texts, so a value outside the known ones
// still gets captions.
TEST(FileNames, CaptionsByLanguage) {
    struct Case {
        uint8_t language;
        const char* save;
        const char* open;
        const char* cancel;
    };
    const Case cases[] = {
        {1, "Save File:", "Open File:", "Cancel"},
        {0, "Сохранить файл:", "Открыть файл:", "Отмена"},
        {2, "Сохранить файл:", "Открыть файл:", "Отмена"},
    };
    for (const Case& c : cases) {
        FileFormTexts t = FileFormTextsFor(c.language);
        EXPECT_EQ(t.saveCaption, c.save);
        EXPECT_EQ(t.openCaption, c.open);
        EXPECT_EQ(t.cancelCaption, c.cancel);
    }
}

}  // namespace

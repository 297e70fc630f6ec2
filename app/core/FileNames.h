// The file browser's rules over plain paths (Qt-free, UTF-8).
//
// Paths are Linux paths: the delimiter is '/', the root of every absolute path is "/".
// The root already ends with the delimiter, so a name is joined to it without another.
//
// The list: file items first, then folder items, each in the order the folder listing
// gave them (nothing sorts). A file is listed when its full path has a '.' and the text
// after the last '.' equals the filter exactly (case-sensitive): with "tab", a.tab and
// d.bak.tab are listed, b.TAB, c.tab.bak and e are not.
//
// The chosen path: the name counts as carrying the extension when the folder text and
// the name, joined without a delimiter, have a '.' and the one character after the last
// '.' is the filter's first character; otherwise "." + filter is appended. Only that one
// character is compared, and the folder's own points count: in /my.logs with "log" the
// name abc stays abc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace appcore {

inline constexpr char kPathDelim = '/';
inline constexpr std::string_view kRootDir = "/";

// The root of a path: "/" for an absolute path, empty for a relative one.
std::string RootOf(std::string_view path);

// One folder level as the platform lists it, in listing order, as full paths.
struct FolderListing {
    std::vector<std::string> subDirs;
    std::vector<std::string> files;
};
// Throws std::runtime_error when `folder` does not exist or cannot be listed (a missing
// folder is reported, not shown as an empty one). Hidden entries are listed too.
FolderListing ListFolder(const std::string& folder);

// The text after the last delimiter (the whole path when it has none).
std::string_view LastPart(std::string_view path);

struct ListItem {
    std::string text;  // file name with its extension, or folder name
    bool folder = false;
};
std::vector<ListItem> ListItemsFor(const FolderListing& listing, std::string_view ext);

// The folder a folder item leads to, and the parent that Back goes to (the root when the
// parent would be the root without its delimiter).
std::string ChildDir(std::string_view current, std::string_view root, std::string_view name);
std::string ParentDir(std::string_view current, std::string_view root);

// The full path of `name` in `folder` (the text the path bar shows) for the filter `ext`.
// `name` must not be empty: with an empty name box OK and Delete do nothing.
std::string ComposeChosenPath(std::string_view folder, std::string_view root,
                              std::string_view name, std::string_view ext);

// The default file name from the locale's "short date, blank, long time" text: "D" + the
// text with ':', '/' and '\' replaced by '_', every '.' removed and every blank replaced
// by 'T'. 16.12.2026 20:13:46 gives D16122026T20_13_46; 12/16/26 8:13:46 PM gives
// D12_16_26T8_13_46TPM.
std::string DefaultFileNameFrom(std::string_view dateTimeText);

// The file browser's texts.
struct FileFormTexts {
    std::string_view saveCaption;
    std::string_view openCaption;
    std::string_view cancelCaption;
};
// Language 1 English, any other value Russian.
FileFormTexts FileFormTextsFor(uint8_t language);

inline constexpr std::string_view kFileFormCaption = "File";
inline constexpr std::string_view kDeleteConfirmText = "Delete/Удалить?";
inline constexpr std::string_view kDeleteFailedText = "DeleteFile_Error";

}  // namespace appcore

/*
 * Lists folders and builds paths for a file chooser, working on plain strings; only ListFolder
 * touches the disk. Its full paths pass through ListItemsFor, which keeps bare names, and ChildDir
 * or ComposeChosenPath joins a picked name to the current folder again. A root is taken to end in
 * the delimiter already and other folders not to, so the joining code compares with the root
 * first. ListFolder reports failure by throwing.
 */
#include "app/core/FileNames.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/core/FormTexts.h"

namespace appcore {

namespace fs = std::filesystem;

// A relative or empty path has no root and gives an empty string.
std::string RootOf(std::string_view path) {
    return !path.empty() && path.front() == kPathDelim ? std::string(kRootDir) : std::string();
}

FolderListing ListFolder(const std::string& folder) {
    std::error_code ec;
    // With the error code passed in, a missing folder, a plain file and a failed query all give
    // false and end in the same exception.
    if (!fs::is_directory(fs::path(folder), ec)) {
        throw std::runtime_error("Folder not found: " + folder);
    }
    FolderListing listing;
    fs::directory_iterator it(fs::path(folder), ec);
    if (ec) throw std::runtime_error("Cannot list the folder " + folder + ": " + ec.message());
    for (const fs::directory_entry& entry : it) {
        std::string name = entry.path().filename().string();
        std::string full = folder == kRootDir ? folder + name : folder + kPathDelim + name;
        std::error_code typeEc;
        // An entry whose type cannot be read, or that is neither a folder nor a regular file, is
        // left out without stopping the listing.
        if (entry.is_directory(typeEc)) {
            listing.subDirs.push_back(std::move(full));
        } else if (entry.is_regular_file(typeEc)) {
            listing.files.push_back(std::move(full));
        }
    }
    return listing;
}

// The result points into the caller's text, which must outlive it. A path ending in the delimiter
// gives an empty part.
std::string_view LastPart(std::string_view path) {
    size_t slash = path.rfind(kPathDelim);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<ListItem> ListItemsFor(const FolderListing& listing, std::string_view ext) {
    std::vector<ListItem> items;
    for (const std::string& path : listing.files) {
        size_t dot = path.rfind('.');
        // The extension is given without its dot and compared case-sensitively. Files come first
        // in the result, then all subfolders unfiltered, each group in listing order.
        if (dot != std::string::npos && std::string_view(path).substr(dot + 1) == ext) {
            items.push_back({std::string(LastPart(path)), false});
        }
    }
    for (const std::string& path : listing.subDirs) {
        items.push_back({std::string(LastPart(path)), true});
    }
    return items;
}

std::string ChildDir(std::string_view current, std::string_view root, std::string_view name) {
    std::string child(current);
    if (current != root) child += kPathDelim;
    child += name;
    return child;
}

std::string ParentDir(std::string_view current, std::string_view root) {
    if (current == root) return std::string(current);
    size_t slash = current.rfind(kPathDelim);
    std::string parent(slash == std::string_view::npos ? current : current.substr(0, slash));
    // With / as root and delimiter, the parent of /a is cut to an empty string; adding the
    // delimiter gives the root, which is returned whole. At the root itself the path stays put.
    if (parent + kPathDelim == root) return std::string(root);
    return parent;
}

std::string ComposeChosenPath(std::string_view folder, std::string_view root,
                              std::string_view name, std::string_view ext) {
    std::string probe = std::string(folder) + std::string(name);
    size_t dot = probe.rfind('.');
    // The size and emptiness checks come before the indexing, so a name ending in a dot or an
    // empty extension reads nothing out of range.
    bool carries = dot != std::string::npos && dot + 1 < probe.size() && !ext.empty() &&
                   probe[dot + 1] == ext.front();
    std::string base = std::string(folder);
    if (folder != root) base += kPathDelim;
    base += name;
    if (!carries) {
        base += '.';
        base += ext;
    }
    return base;
}

// Replaces the separators that cannot stand in a file name and drops dots, so none is mistaken for
// the start of an extension: "12:30 5.6" becomes "D12_30T56".
std::string DefaultFileNameFrom(std::string_view dateTimeText) {
    std::string name = "D";
    for (char c : dateTimeText) {
        if (c == ':' || c == '/' || c == '\\') {
            name += '_';
        } else if (c == '.') {
            continue;
        } else if (c == ' ') {
            name += 'T';
        } else {
            name += c;
        }
    }
    return name;
}

FileFormTexts FileFormTextsFor(uint8_t language) {
    // Every language code that is not English gets the Russian texts.
    if (IsEnglish(language)) return {"Save File:", "Open File:", "Cancel"};
    return {"Сохранить файл:", "Открыть файл:", "Отмена"};
}

}  // namespace appcore

/*
 * Loads raw bytes into an image and repairs short ones: missing cells start at 0, and settings get
 * defaults only when the file ends before cell 256.
 */
#include "table/core/TabFile.h"

#include <algorithm>

#include "table/core/Settings.h"

namespace tab {

TabImage DecodeTabFile(const uint8_t* data, size_t size) {
    const size_t n = std::min(size, kTabReadLimit);
    TabImage image{};
    for (size_t i = 0; i < std::min<size_t>(n, kCells); ++i) image[i] = data[i];
    // Both cases clear the correction curves, including any cells 264 and up just copied from the
    // file.
    if (n < static_cast<size_t>(kCells) || n == 512)
        std::fill(image.begin() + kIatFirst, image.end(), 0);
    if (n < 257) SetDefaultSettings(image);
    return image;
}

std::string TabFileName(const std::string& path) {
    static const std::string kExt = ".tab";
    if (path.size() >= kExt.size() && path.compare(path.size() - kExt.size(), kExt.size(), kExt) == 0)
        return path;
    return path + kExt;
}

}  // namespace tab

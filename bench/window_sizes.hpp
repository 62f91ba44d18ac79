// The window sizes that a benchmark runs at, as its --sizes option gives them:
// "1920x1080,1024x768".
#pragma once

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct WindowSize {
    int Width = 0, Height = 0;
};

// The sizes in a comma-separated list of WxH, in order; an item that is not two positive whole
// numbers, or an empty list, is an error that names the option.
inline std::vector<WindowSize> ParseSizes(std::string_view list, const std::string& option) {
    std::vector<WindowSize> sizes;
    std::size_t pos = 0;
    while (pos <= list.size()) {
        const std::size_t comma = std::min(list.find(',', pos), list.size());
        const std::string item(list.substr(pos, comma - pos));
        WindowSize size;
        char rest = 0;
        if (std::sscanf(item.c_str(), "%dx%d%c", &size.Width, &size.Height, &rest) != 2 ||
            size.Width <= 0 || size.Height <= 0)
            throw std::runtime_error(option + ": \"" + item +
                                     "\" is not WxH; expected WxH[,WxH...]");
        sizes.push_back(size);
        pos = comma + 1;
    }
    return sizes;
}

// "1920x1080", as the tables and files name a size.
inline std::string SizeName(WindowSize size) {
    return std::to_string(size.Width) + "x" + std::to_string(size.Height);
}
